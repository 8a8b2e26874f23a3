#include "sales/order_payment.h"

#include "core/money.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/fiscal_receipts.h"
#include "sales/order_store.h"
#include "sales/payment_backoffice.h"
#include "sales/payment_queries.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// The order as stored before this payment. On MySQL its row stays locked until the transaction
// ends, so two cash desks cannot both pay it.
struct stored_order {
    bool found = false;
    bool closed = false;
    double handed_over_before = 0;  // an earlier prepayment
};

stored_order read_stored_order(int order_id)
{
    QSqlDatabase db = main_db();
    QSqlQuery q(db);
    stored_order order;
    if (exec_bound(q, QStringLiteral("SELECT closed,sumfromclient FROM d_order WHERE id=?") + sql_dialect::lock_for_update(db),
                   {order_id})
        && q.next()) {
        order.found = true;
        order.closed = q.value(0).toInt() == 1;
        order.handed_over_before = q.value(1).toDouble();
    }
    return order;
}

// Inside the transaction: saves a new order (its id goes into order) or makes sure a stored one
// may still be paid (prepaid: what an earlier prepayment took). Empty text, else why.
QString take_order(order_header_struct& order, const order_table_type& lines, bool new_order, double& prepaid)
{
    prepaid = 0;
    if (new_order) {
        const order_write saved = TDM_WORK_BASE::instance().save_to_base(order, lines);
        order.id = saved.id;
        if (saved.id != 0)
            return {};
        return saved.error.isEmpty() ? QStringLiteral("Счет не сохранен!") : saved.error;
    }
    const stored_order stored = order.id > 0 ? read_stored_order(order.id) : stored_order{};
    if (!stored.found)
        return QStringLiteral("Счет не найден в базе! Оплатить можно только сохраненный счет.");
    if (stored.closed)
        return QStringLiteral("Счет оплачен!");
    prepaid = stored.handed_over_before;
    return {};
}

// The payment window adds an earlier prepayment to what is handed over now, except for a mixed
// payment, whose split adds up to exactly what was handed over in this payment.
double handed_over_now(const order_header_struct& header, double prepaid)
{
    if (prepaid <= 0)
        return header.sum_from_client;
    double split = 0;
    for (const pay_type_sum& pay : header.payTypes)
        split += pay.sum_pay;
    const bool mixed_window = header.payment_id == 0 && std::abs(split - header.sum_from_client) < 0.005;
    return mixed_window ? header.sum_from_client : header.sum_from_client - prepaid;
}

// Ends a failed attempt: the transaction is rolled back (where the failing step has not done so
// already) and what the back office did all the same is journaled.
payment_result failed(QString error, const QString& money_moved = {}, const QString& key = {})
{
    if (in_transaction())
        if (const TransactionStep undone = rollback_transaction(); !undone)
            error += QStringLiteral("\r\n") + undone.error;
    if (!money_moved.isEmpty()) {
        const QString entry = money_moved + QStringLiteral(" Ключ продажи: ") + key + QStringLiteral(". Причина: ") + error;
        add_action_log(entry, log_pay);
        add_log(entry);
    }
    payment_result result;
    result.error = error;
    result.money_moved = money_moved;
    return result;
}

payment_result pay(const order_header_struct& header, const order_table_type& lines, sale_key& key, bool new_order)
{
    order_header_struct paid = header;
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    if (const TransactionStep begun = begin_transaction(); !begun)
        return failed(begun.error);

    double prepaid = 0;
    if (const QString error = take_order(paid, lines, new_order, prepaid); !error.isEmpty())
        return failed(error);
    // The back office knows the order by its id and creation time; a retry keeps the first
    // attempt's name, which it has seen already.
    if (key.text.isEmpty())
        key.text = order_link(paid.id, main_db());
    if (key.text.isEmpty())
        return failed(QStringLiteral("Не удалось прочитать сохраненный счет для оплаты!"));

    if (const QString error = store.pay_order(paid, 1); !error.isEmpty())
        return failed(error);
    paid.closed = 1;
    const double handed_over = handed_over_now(paid, prepaid);
    paid.sum_from_client = 0;
    if (const QString error = store.check_sum(paid.id); !error.isEmpty())
        return failed(error);

    settlement_plan plan;
    plan.order_id = paid.id;
    if (const QString error = plan_certificates(paid, lines, plan); !error.isEmpty())
        return failed(error);
    if (const QString error = plan_deposit(paid, plan); !error.isEmpty())
        return failed(error);
    if (const QString error = check_backoffice_login(plan); !error.isEmpty())
        return failed(error);
    if (const QString error = fiscal_receipts().check_ready(paid.id); !error.isEmpty())
        return failed(error);

    // From here on the back office may have moved money: a failure says what.
    const settlement_sent sent = send_settlement(plan, key.text);
    if (!sent.error.isEmpty())
        return failed(sent.error, money_moved_text(plan, sent), key.text);
    const fiscal_check_result receipt = fiscal_receipts().print_fiscal_check(paid.id, QStringLiteral("sale"), key.text);
    if (!receipt.printed)
        return failed(receipt.text.isEmpty() ? QStringLiteral("Фискальный чек не напечатан!") : receipt.text,
                      money_moved_text(plan, sent), key.text);
    if (const TransactionStep committed = commit_transaction(); !committed)
        return failed(committed.error, money_moved_text(plan, sent), key.text);
    fiscal_receipts().sale_saved(key.text);

    payment_result result;
    result.paid = true;
    result.header = paid;
    result.handed_over = handed_over;
    result.change = std::max(0.0, round_money(handed_over - header.total_sum));
    result.notice = receipt.text;
    return result;
}

}  // namespace

payment_result pay_new_order(const order_header_struct& header, const order_table_type& lines, sale_key& key)
{
    return pay(header, lines, key, true);
}

payment_result pay_saved_order(const order_header_struct& header, const order_table_type& lines, sale_key& key)
{
    return pay(header, lines, key, false);
}
