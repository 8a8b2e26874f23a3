/*
 * Decides whether a client may pay from the deposit and fetches the balance. offer_deposit checks,
 * in this order, the scheme's interface flag, the internet connection and the back office's reply,
 * and stops at the first that fails with the cashier's message. Only a parsable, positive balance
 * makes the offer usable.
 */
#include "sales/client_deposit.h"

#include "backoffice/http_client.h"
#include "core/formats.h"
#include "sales/payment_queries.h"

namespace {

// The scheme lets its clients pay from the deposit in this interface: the hall's flag for the
// waiter, the fast-food flag for fast food and the cash desk.
bool scheme_allows_deposit(int discount_id, InterfaceCode code)
{
    // Any interface besides waiter, fast food and cash desk never allows the deposit.
    const deposit_scheme scheme = read_deposit_scheme(discount_id);
    if (code == InterfaceCode::waiter)
        return scheme.in_hall;
    return (code == InterfaceCode::fast_food || code == InterfaceCode::cashier) && scheme.in_fast_food;
}

}  // namespace

deposit_offer offer_deposit(int client_id, int discount_id, InterfaceCode code, bool mixed_window)
{
    if (!scheme_allows_deposit(discount_id, code))
        return {false, 0, QStringLiteral("Клиент не учавствует в депозитной системе...")};
    TDM_HTTP& http = TDM_HTTP::instance();
    if (!http.check_internet_connection())
        return {false, 0, QStringLiteral("Отсутсвует интернет подключение... ")};
    const QString reply = http.postQuery(QStringLiteral("/front/php_local/get_deposit.php"),
                                         {QStringLiteral("clientid=") + QString::number(client_id)})
                              .trimmed();
    // An empty reply counts as an empty deposit, not as an error.
    if (reply.isEmpty())
        return {false, 0, QStringLiteral("У клиента нет денег на депозите... ")};
    bool number = false;
    // A copy is edited so a decimal comma works: "150,5" reads as 150.5, while reply stays intact
    // for the error text.
    const double balance = QString(reply).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
    if (!number)
        return {false, 0, QStringLiteral("Ошибка при получении суммы депозита клиента...") + reply + QLatin1Char(' ')};
    // A zero or negative balance is still returned; only the mixed window leaves the amount out of
    // the text.
    if (balance <= 0)
        return {false, balance,
                mixed_window ? QStringLiteral("У клиента нет денег на депозите!")
                             : QStringLiteral("У клиента нет денег на депозите! Сумма=") + general_number(balance)};
    return {true, balance, {}};
}
