/*
 * Builds and sends the back office's share of a payment. plan_certificates and plan_deposit fill a
 * settlement_plan from the order's header, its lines and local tables without contacting the
 * server. check_backoffice_login then makes sure the session is recognised, but only when the plan
 * has something to send. send_settlement posts the certificate sale, the certificate use and the
 * deposit write-off in that order, records each step the server confirmed, and stops at the first
 * refusal; money_moved_text turns that record into the cashier's message. update_t_certificates
 * and update_d_balance run plan, login and send for one half alone.
 */
#include "sales/payment_backoffice.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/money.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "sales/payment_queries.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Every read here goes through the main connection, the one that holds the payment's transaction.
QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// The server's status is the first line of its reply, trimmed: "001\nmore" gives "001".
QString first_line(const QString& reply) { return reply.section(QLatin1Char('\n'), 0, 0).trimmed(); }

QString client_name(int client_id)
{
    QSqlQuery q(main_db());
    // A client id of 0 or below never reaches SQL. A failed query, a missing row and a
    // non-positive id all give an empty name, which quoted_client replaces with the number.
    if (client_id <= 0 || !exec_bound(q, QStringLiteral("SELECT name FROM s_clients WHERE id=?"), {client_id}) || !q.next())
        return {};
    return q.value(0).toString();
}

// The discount scheme lets its clients pay from the deposit: for a printed (waiter's) order the
// hall's flag, for one paid at once the fast-food flag.
bool scheme_allows_deposit(int discount_id, bool printed)
{
    const deposit_scheme scheme = read_deposit_scheme(discount_id);
    return printed ? scheme.in_hall : scheme.in_fast_food;
}

// The payment type stored with the order and the workplace's deposit type (0 when none), in one
// look-up: every payment reads them.
QString stored_payment_types(int order_id, int& stored_type, int& deposit_type)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT d.paymentid,(SELECT p.cumulativeTypePay FROM s_automated_point p WHERE p.id=?) "
                                   "FROM d_order d WHERE d.id=?"),
                    {app_state.idap, order_id}))
        return QStringLiteral("Ошибка при чтении типа оплаты счета... ") + q.lastError().text();
    // With no row for the order, next() fails and both types stay 0. A row whose workplace
    // sub-select finds nothing gives a null, which toInt reads as 0, so no deposit type.
    stored_type = q.next() ? q.value(0).toInt() : 0;
    deposit_type = q.isValid() ? q.value(1).toInt() : 0;
    return {};
}

// What the rows of a mixed payment (and of an earlier prepayment) put on the deposit type.
QString deposit_rows_sum(int order_id, int deposit_type, double& sum)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT sum(sum+sum_client) FROM t_order_price_type WHERE orderid=? and pricetypeid=?"),
                    {order_id, deposit_type}))
        return QStringLiteral("Ошибка при чтении видов оплаты счета... ") + q.lastError().text();
    // sum() over no rows is NULL, read as 0, so an order without rows of the deposit type reports
    // nothing to write off.
    sum = q.next() ? q.value(0).toDouble() : 0;
    return {};
}

// A certificate request; empty text when the back office answered "001", else its answer.
QString post_certificates(const QString& type, const QString& ids, const QString& sale_key)
{
    // The sale key goes in as order_id, so a retried request names the same sale. ids is the
    // ';'-separated list, or one id for "use".
    const QString reply = TDM_HTTP::instance().postQuery(
        endpoints::update_t_certificates, {QStringLiteral("type=") + type, QStringLiteral("t_certificate_id=") + ids,
                            QStringLiteral("order_id=") + sale_key});
    if (first_line(reply) == QLatin1String("001"))
        return {};
    // A silent server gets a fixed text; any other answer is passed to the cashier whole.
    return reply.trimmed().isEmpty() ? QStringLiteral("Бэк-офис не ответил на запрос по сертификату!") : reply;
}

QString post_deposit(const settlement_plan& plan, const QString& sale_key)
{
    const QString reply = TDM_HTTP::instance().postQuery(
        endpoints::set_deposit,
        {QStringLiteral("employee_id=") + QString::number(app_state.employee_id),
         QStringLiteral("client_id=") + QString::number(plan.client_id), QStringLiteral("order_id=0"),
         QStringLiteral("idlink=") + sale_key, QStringLiteral("value=") + general_number(plan.deposit)});
    // The deposit endpoint confirms with "ok" rather than "001".
    if (first_line(reply) == QLatin1String("ok"))
        return {};
    return QStringLiteral("Ошибка при списании баланса у клиента...") + reply.trimmed();
}

QString quoted_client(const settlement_plan& plan)
{
    // A client without a name shows as its number: client 42 gives "№42".
    return plan.client_name.isEmpty() ? QStringLiteral("№%1").arg(plan.client_id)
                                      : QLatin1Char('"') + plan.client_name + QLatin1Char('"');
}

}  // namespace

// The back office knows this session. A lapsed one is renewed with the credentials the server
// accepted in this run (else the stored ones) by the login call alone: the login flow of the main
// window would also write options on the main connection, which is inside the payment's
// transaction here (and on SQLite a second connection would wait for that transaction's lock).
bool backoffice_session_ready()
{
    TDM_HTTP& http = TDM_HTTP::instance();
    const ConnectionCheckReply check = http.check_connection();
    // Only not_recognised is worth a login; any other status that is not recognised gives false
    // without trying.
    if (check.status == ConnectionCheckReply::Status::recognised)
        return true;
    if (check.status != ConnectionCheckReply::Status::not_recognised)
        return false;
    QStringList credentials = http.accepted_credentials();
    // Fewer than two accepted credentials in this run falls back to the stored login and password.
    // Either one empty gives up before calling the server.
    if (credentials.size() < 2)
        credentials = {get_local_setting(QStringLiteral("login")), get_local_setting(QStringLiteral("pass"))};
    if (credentials.at(0).isEmpty() || credentials.at(1).isEmpty())
        return false;
    const bool remember = get_local_setting(QStringLiteral("saveLogin")) == QLatin1String("1");
    if (http.log_in(credentials.at(0), credentials.at(1), remember).status != LoginReply::Status::accepted)
        return false;
    // The session is checked again after the login instead of relying on the login's own answer.
    return http.check_connection().status == ConnectionCheckReply::Status::recognised;
}

QString plan_certificates(const order_header_struct& header, const order_table_type& lines, settlement_plan& plan)
{
    // The plan is cleared first, so a reused plan keeps no earlier certificates. Lines with
    // certificate ids 12 and 15 give "12;15;".
    plan.sold_certificates.clear();
    for (const order_table_struct& line : lines)
        if (line.certificate_id > 0)
            plan.sold_certificates += QString::number(line.certificate_id) + QLatin1Char(';');
    plan.used_certificate = 0;
    // A header that pays by certificate but names none is refused before anything is sent.
    if (header.use_certificates == 1) {
        if (header.t_certificate_id <= 0)
            return QStringLiteral("Счет оплачивается сертификатом, но сертификат не выбран!");
        plan.used_certificate = header.t_certificate_id;
    }
    // client_id is copied even without a certificate, for money_moved_text.
    plan.client_id = header.client_id;
    // Read now: once the payment has failed, the connection may be gone.
    if (plan.used_certificate > 0)
        plan.client_name = client_name(header.client_id);
    return {};
}

QString plan_deposit(const order_header_struct& header, settlement_plan& plan)
{
    // The deposit is reset, so every early return below leaves nothing to write off.
    plan.deposit = 0;
    int stored_type = 0;
    int deposit_type = 0;
    if (const QString error = stored_payment_types(plan.order_id, stored_type, deposit_type); !error.isEmpty())
        return error;
    // The deposit is reckoned from the header, so a header whose payment type differs from the
    // stored one is refused. The refusal is also written to the system log.
    if (stored_type != header.payment_id) {
        const QString text = QStringLiteral("Ошибка проверки типа оплаты на роль депозита! Счет № ") +
                             QString::number(plan.order_id) + QStringLiteral(", Тип оплаты входящий ") +
                             QString::number(header.payment_id) + QLatin1Char(',') + QStringLiteral(" Тип оплаты в базе ") +
                             QString::number(stored_type);
        add_action_log(text, log_system);
        return text;
    }
    // A workplace without a deposit type has nothing to write off.
    if (deposit_type <= 0)
        return {};
    double value = 0;
    // A single payment type writes off the whole total_sum only when it is the deposit type.
    // payment_id 0 (mixed) takes sum plus sum_client of the rows of the deposit type.
    if (header.payment_id != 0) {
        if (header.payment_id == deposit_type)
            value = header.total_sum;
    } else if (const QString error = deposit_rows_sum(plan.order_id, deposit_type, value); !error.isEmpty()) {
        return error;
    }
    value = round_money(value);
    // A rounded value of 0 or below needs no client and no scheme, so the checks below apply only
    // to a real write-off.
    if (value <= 0)
        return {};
    if (header.client_id <= 0 || !scheme_allows_deposit(header.discount_id, header.printed == 1))
        return QStringLiteral("Клиент не участвует в депозитной системе...");
    plan.client_id = header.client_id;
    plan.client_name = client_name(header.client_id);
    plan.deposit = value;
    return {};
}

QString check_backoffice_login(const settlement_plan& plan)
{
    // A plan with nothing to send never contacts the server. Otherwise the refusal names the first
    // thing the plan needs, in the order sale, use, deposit.
    if (!plan.sends_anything() || backoffice_session_ready())
        return {};
    if (!plan.sold_certificates.isEmpty())
        return QStringLiteral("Невозможно продать сертификат без подключения к интернету!");
    if (plan.used_certificate > 0)
        return QStringLiteral("Невозможно оплатить счет, который использует сертификат без подключения к интернету!");
    return QStringLiteral("Для списания депозита у клиента нужен интернет..");
}

settlement_sent send_settlement(const settlement_plan& plan, const QString& sale_key)
{
    settlement_sent sent;
    // The order is fixed: sale, then use, then deposit. A flag is set only after its request is
    // confirmed, so on error sent tells exactly which steps already took effect.
    if (!plan.sold_certificates.isEmpty()) {
        sent.error = post_certificates(QStringLiteral("sale"), plan.sold_certificates, sale_key);
        if (!sent.error.isEmpty())
            return sent;
        sent.certificates_sold = true;
    }
    if (plan.used_certificate > 0) {
        sent.error = post_certificates(QStringLiteral("use"), QString::number(plan.used_certificate), sale_key);
        if (!sent.error.isEmpty())
            return sent;
        sent.certificate_used = true;
    }
    if (plan.deposit > 0) {
        sent.error = post_deposit(plan, sale_key);
        if (!sent.error.isEmpty())
            return sent;
        sent.deposit_written_off = plan.deposit;
    }
    return sent;
}

QString money_moved_text(const settlement_plan& plan, const settlement_sent& sent)
{
    // When nothing was confirmed the failed payment needs no extra message.
    if (!sent.moved_money())
        return {};
    QStringList done;
    if (sent.certificates_sold) {
        // SkipEmptyParts drops the empty piece after the trailing ';': "12;15;" lists "№12, №15".
        QStringList ids = plan.sold_certificates.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        done << QStringLiteral("проданы сертификаты №") + ids.join(QStringLiteral(", №"));
    }
    if (sent.certificate_used)
        done << QStringLiteral("списан сертификат №%1 клиента ").arg(plan.used_certificate) + quoted_client(plan);
    if (sent.deposit_written_off > 0)
        done << QStringLiteral("с депозита клиента ") + quoted_client(plan) + QStringLiteral(" списано ") +
                    general_number(sent.deposit_written_off);
    return QStringLiteral("Оплата не прошла, но бэк-офис уже провел: ") + done.join(QStringLiteral("; ")) +
           QStringLiteral(". Повторная оплата этого счета не проведет это второй раз.");
}

QString update_t_certificates(const order_header_struct& header, const order_table_type& lines, int order_id,
                              const QString& sale_key)
{
    settlement_plan plan;
    plan.order_id = order_id;
    if (QString error = plan_certificates(header, lines, plan); !error.isEmpty())
        return error;
    if (QString error = check_backoffice_login(plan); !error.isEmpty())
        return error;
    // Only the error is returned; what send_settlement confirmed before a refusal is not reported
    // by this call.
    return send_settlement(plan, sale_key).error;
}

QString update_d_balance(const order_header_struct& header, const QString& sale_key)
{
    settlement_plan plan;
    // The deposit half takes the order's id from the header itself.
    plan.order_id = header.id;
    if (QString error = plan_deposit(header, plan); !error.isEmpty())
        return error;
    if (QString error = check_backoffice_login(plan); !error.isEmpty())
        return error;
    return send_settlement(plan, sale_key).error;
}
