/*
 * Finds an order's client in the local tables together with bonus points, price type and the
 * discount scheme valid at a trading point. find_client runs up to four queries in sequence on one
 * QSqlQuery and stops at the first failure with a client_found that carries only the error;
 * database errors are also logged. select_client_for_order is the sales window's entry: a selector
 * stored by set_client_selector takes over entirely, otherwise it falls back to find_client and
 * shows the error itself.
 */
#include "sales/client_lookup.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Empty by default, which keeps select_client_for_order on the local-table lookup.
client_selector installed_selector;

client_found failed(const QString& error)
{
    client_found out;
    out.error = error;
    return out;
}

client_found database_error(const QSqlQuery& q)
{
    const QString error = QStringLiteral("Произошла ошибка при выборе клиента... ") + q.lastError().text();
    add_log(error);
    return failed(error);
}

// Reads by position, so it must follow the column order of client_columns.
client_struct client_of(const QSqlQuery& q)
{
    client_struct c;
    c.client_id = q.value(0).toInt();
    c.client_name = q.value(1).toString();
    c.isgroup = q.value(2).toInt();
    c.parent_id = q.value(3).toInt();
    c.adress = q.value(4).toString();
    c.phone = q.value(5).toString();
    return c;
}

discount_struct discount_of(const QSqlQuery& q)
{
    discount_struct d;
    int i = 0;
    // Each call reads the next column and advances i, so the field order below must match the
    // SELECT list in find_client exactly; inserting a field shifts every later one.
    const auto next = [&] { return q.value(i++); };
    d.discount_id = next().toInt();
    d.name = next().toString();
    d.percentvalue = next().toInt();
    d.usediscountsincafe = next().toInt();
    d.usediscountsinfastfood = next().toInt();
    d.useserviceincafe = next().toInt();
    d.servicepercent = next().toInt();
    d.useserviceinfastfood = next().toInt();
    d.usePositionDiscount = next().toInt();
    d.usecertificates = next().toInt();
    d.certificateid = next().toInt();
    d.useCumulativeDiscount = next().toInt();
    d.sumForCumulativeDiscount = next().toDouble();
    d.usesumdiscount = next().toInt();
    d.sumvalue = next().toDouble();
    d.use_gifts_in_cafe = next().toInt();
    d.use_gifts_in_fastfood = next().toInt();
    d.use_balance_in_fastfood = next().toInt();
    d.use_balance_in_cafe = next().toInt();
    d.certificate_sum = next().toDouble();
    // Only a certificate scheme keeps its certificate; for others the LEFT JOIN may still have
    // matched one through certificateid, so both values are zeroed.
    if (d.usecertificates != 1) {
        d.certificateid = 0;
        d.certificate_sum = 0;
    }
    return d;
}

const QString client_columns = QStringLiteral("SELECT id,name,isgroup,parentid,address,phone FROM s_clients");

}  // namespace

client_found find_client(const QSqlDatabase& db, int client_id, const QString& code, int idap)
{
    QSqlQuery q(db);
    const bool by_id = client_id > 0;
    // The id path reads the row as is; the card path skips groups, deleted and nameless clients
    // and fetches two rows only to notice a card code shared by several clients.
    const bool read = by_id ? exec_bound(q, client_columns + QStringLiteral(" WHERE id=?"), {client_id})
                            : exec_bound(q,
                                         client_columns
                                             + QStringLiteral(" WHERE shtrih=? AND COALESCE(isgroup,0)=0 AND COALESCE(mark_deleted,0)=0"
                                                              " AND name IS NOT NULL ORDER BY id LIMIT 2"),
                                         {code});
    if (!read)
        return database_error(q);
    if (!q.next())
        return failed(by_id ? QStringLiteral("Клиент не найден!")
                            : QStringLiteral("Клиент с кодом карты \"") + code + QStringLiteral("\" не найден!"));
    client_found out;
    out.client = client_of(q);
    if (q.next())
        return failed(QStringLiteral("Код карты \"") + code
                      + QStringLiteral("\" есть у нескольких клиентов! Выберите клиента в списке клиентов."));

    QString error;
    // A failure to read points aborts the lookup, with the database text as the error.
    const std::optional<double> points = client_points(db, out.client.client_id, &error);
    if (!points)
        return failed(error);
    // Example: 12.5 points turn a name into "(12.5) " followed by the name; with no points it
    // stays plain.
    if (*points > 0)
        out.client.client_name = QLatin1Char('(') + QString::number(*points) + QStringLiteral(") ") + out.client.client_name;

    if (!exec_bound(q, QStringLiteral("SELECT pricetypeid FROM s_prices_types_link WHERE clientid=? ORDER BY id LIMIT 1"),
                    {out.client.client_id}))
        return database_error(q);
    // No linked price type leaves 0, which client_price_type replaces by the workplace's price
    // type.
    out.client.price_type_id = q.next() ? q.value(0).toInt() : 0;

    // The group counts only when the client has one: clientid 0 names nobody.
    const int group = out.client.parent_id > 0 ? out.client.parent_id : -1;
    // A scheme qualifies when it is not cumulative, is linked to this client, to everybody (-1) or
    // to the group, and is enabled for trading point idap; the lowest id wins. Without a parent
    // the group parameter repeats -1 and adds nothing.
    if (!exec_bound(q,
                    QStringLiteral(
                        "SELECT d.id,d.name,d.percentvalue,d.usediscountsincafe,d.usediscountsinfastfood,"
                        "d.useserviceincafe,d.servicepercent,d.useserviceinfastfood,d.usePositionDiscount,"
                        "d.usecertificates,d.certificateid,d.useCumulativeDiscount,d.sumForCumulativeDiscount,"
                        "d.usesumdiscount,d.sumvalue,d.usegiftsincafe,d.usegiftsinfastfood,d.usebalanceinfastfood,"
                        "d.usebalanceincafe,c.sum AS certificate_sum"
                        " FROM s_discount AS d LEFT JOIN s_certificates AS c ON c.id=d.certificateid"
                        " WHERE COALESCE(d.useCumulativeDiscount,0)=0"
                        " AND EXISTS (SELECT 1 FROM t_discount_clients AS dc WHERE dc.discountid=d.id"
                        " AND dc.clientid IN (?,-1,?))"
                        " AND EXISTS (SELECT 1 FROM t_discount_ap AS da WHERE da.discountid=d.id AND da.apid=?)"
                        " ORDER BY d.id LIMIT 1"),
                    {out.client.client_id, group, idap}))
        return database_error(q);
    // No matching scheme still counts as found: discount keeps its defaults, with discount_id 0.
    if (q.next())
        out.discount = discount_of(q);
    out.found = true;
    return out;
}

std::optional<double> client_points(const QSqlDatabase& db, int client_id, QString* error)
{
    QSqlQuery q(db);
    // COALESCE gives 0 for a client without rows, so only a database error yields no value.
    if (!exec_bound(q, QStringLiteral("SELECT COALESCE(SUM(points),0) FROM d_balance WHERE clientid=?"), {client_id})) {
        if (error)
            *error = q.lastError().text();
        add_log(QStringLiteral("Ошибка чтения баллов клиента: ") + q.lastError().text());
        return std::nullopt;
    }
    return q.next() ? q.value(0).toDouble() : 0.0;
}

void set_client_selector(client_selector selector) { installed_selector = std::move(selector); }

bool select_client_for_order(client_struct& client, discount_struct& discount, const QString& code, int client_id)
{
    if (installed_selector)
        return installed_selector(client, discount, code, client_id);
    // Without a selector there is no client list, so a call with neither id nor code can only be
    // refused.
    if (client_id <= 0 && code.isEmpty()) {
        show_message(QStringLiteral("Список клиентов на этом рабочем месте пока недоступен. "
                                    "Клиента можно выбрать по коду карты."));
        return false;
    }
    const client_found found = find_client(TDM_BASE::instance().dbConnect(), client_id, code, app_state.idap);
    if (!found.found) {
        show_message(found.error);
        return false;
    }
    // client and discount are written only on success; on any refusal the caller's values stay as
    // they were.
    client = found.client;
    discount = found.discount;
    return true;
}
