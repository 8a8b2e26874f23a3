/*
 * Builds the SQL for an order's bill and kitchen tickets so that MySQL and SQLite return the same
 * text, and reads the results into report::Dataset. concat and group_concat choose the syntax by
 * sql_dialect::is_mysql, and line_name builds the printed name of a bill line from them. read_rows
 * runs any of these queries with positional values. read_order_header and read_order_lines use
 * read_rows for the bill's head and lines.
 */
#include "print/order_print_queries.h"

#include "core/formats.h"
#include "data/sql.h"

#include <QDateTime>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace order_print {
namespace {

// a || b || c on SQLite, CONCAT(a,b,c) on MySQL.
QString concat(const QSqlDatabase& con, const QStringList& parts)
{
    // For parts a and b this gives CONCAT(a,b) on MySQL and (a || b) otherwise.
    return sql_dialect::is_mysql(con) ? QStringLiteral("CONCAT(") + parts.join(',') + ')' : '(' + parts.join(QStringLiteral(" || ")) + ')';
}

QString group_concat(const QSqlDatabase& con, const QString& expr)
{
    // Both forms join with a plain comma, so the text is the same on either engine.
    return sql_dialect::is_mysql(con) ? QStringLiteral("GROUP_CONCAT(") + expr + QStringLiteral(" SEPARATOR ',')")
                                      : QStringLiteral("group_concat(") + expr + QStringLiteral(", ',')");
}

// The printed name of a bill line. Both engines give the same text: components joined by ",",
// the note after " - " only when the line has one.
QString line_name(const QSqlDatabase& con, bool note_in_order, bool no_combo_staff)
{
    const QString n = QStringLiteral("i.name");
    // The components are the child lines whose parentid is this line; with no children
    // group_concat yields NULL, which the CASE below uses to print the bare name.
    const QString components = QStringLiteral("(SELECT ") + group_concat(con, QStringLiteral("ci.name")) +
        QStringLiteral(" FROM t_order c LEFT JOIN s_items ci ON ci.id=c.itemid WHERE c.orderid=t.orderid AND c.parentid=t.id)");
    // COALESCE makes a NULL note count as empty, so " - " is only added when real note text
    // exists.
    const QString named = note_in_order
        ? QStringLiteral("(CASE WHEN COALESCE(t.note,'')='' THEN i.name ELSE ") +
              concat(con, {n, QStringLiteral("' - '"), QStringLiteral("t.note")}) + QStringLiteral(" END)")
        : n;
    if (no_combo_staff)
        return named;
    return QStringLiteral("(CASE WHEN ") + components + QStringLiteral(" IS NULL THEN ") + named + QStringLiteral(" ELSE ") +
           concat(con, {named, QStringLiteral("' ('"), components, QStringLiteral("')'")}) + QStringLiteral(" END)");
}

}  // namespace

QString text_of(const QVariant& v)
{
    // Date-time values get the program's short date and long time form.
    if (v.typeId() == QMetaType::QDateTime)
        return short_date_long_time_text(v.toDateTime());
    if (v.typeId() == QMetaType::Double) {
        // Six decimals with trailing zeros stripped: 2.5 gives "2.500000" and then "2.5"; 3.0
        // loses its point as well and gives "3".
        QString s = QString::number(v.toDouble(), 'f', 6);
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
        return s;
    }
    const QString s = v.toString();
    // Text in exactly the form "yyyy-MM-dd HH:mm:ss" is formatted as a date; any other text is
    // returned unchanged.
    const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? short_date_long_time_text(dt) : s;
}

QString order_header_query(const QSqlDatabase& con)
{
    // Lists each payment part as name(sum rounded to one decimal), comma-joined; the query uses it
    // only when the order has no single payment type.
    const QString pay_parts = group_concat(
        con, concat(con, {QStringLiteral("pt.name"), QStringLiteral("'('"), QStringLiteral("ROUND(opt.sum,1)"), QStringLiteral("')'")}));
    // Takes one value, the order id. type_pay is 0 when the payment is the point's cash type, 1
    // for its slip type and -1 otherwise. cash is the change (sumfromclient - totalsum), and
    // dt_close2 reads 0 instead of NULL for an open order.
    return QStringLiteral(
        "SELECT d.barcode AS barcode, cl.name AS client_name, cl.id AS client_id, cl.address AS adr, cl.phone AS tel, "
        "cl.info AS client_info, d.idout AS id_out, d.printed AS printed, d.closed AS closed, "
        "d.discountpercent AS discount_percent, d.servicepercent AS service_percent, d.servicesum AS service_sum, "
        "d.guestcount AS guest_count, o.name AS table_name, e.name AS employee_name, d.totalsum AS total_sum, "
        "d.creationdt AS dt_open, d.dtclose AS dt_close, (CASE WHEN d.dtclose IS NULL THEN 0 ELSE d.dtclose END) AS dt_close2, "
        "d.note AS note, (SELECT MAX(f.ofd_number) FROM d_ofd_numbers f WHERE f.order_id=d.id) AS ofd_number, "
        "(CASE WHEN tp.id IS NULL THEN (SELECT ") + pay_parts + QStringLiteral(
        " FROM t_order_price_type opt LEFT JOIN s_types_of_payment pt ON pt.id=opt.pricetypeid WHERE opt.orderid=d.id) "
        "ELSE tp.name END) AS pay_name, "
        "(CASE WHEN d.paymentid<>0 AND d.paymentid=ap.cashid THEN 0 WHEN d.paymentid<>0 AND d.paymentid=ap.slipid THEN 1 "
        "ELSE -1 END) AS type_pay, "
        "ap.nameForPrint AS rest_name, d.sumfromclient AS sum_from_client, d.discountsum AS discount_sum, "
        "(d.totalsum + d.discountsum - d.servicesum) AS clear_sum, (d.sumfromclient - d.totalsum) AS cash, "
        "ap.infostring AS info_string "
        "FROM d_order d LEFT JOIN s_clients cl ON cl.id=d.clientid LEFT JOIN s_objects o ON o.id=d.objectid "
        "LEFT JOIN s_employee e ON e.id=d.employeeid LEFT JOIN s_types_of_payment tp ON tp.id=d.paymentid "
        "LEFT JOIN s_automated_point ap ON ap.id=d.idautomated_point WHERE d.id=?");
}

QString order_lines_query(const QSqlDatabase& con, bool note_in_order, bool no_combo_staff)
{
    // Only top-level lines (parentid 0) are read. Equal item, name, note and price merge into one
    // row with summed amounts, ordered by each group's first line.
    return QStringLiteral("SELECT ") + line_name(con, note_in_order, no_combo_staff) + QStringLiteral(
        " AS item_name, t.price AS price, SUM(t.quantity) AS count, SUM(t.sum) AS summa, SUM(t.salesum) AS salesum_inf, "
        "MAX(sd.name) AS dvs_name, MAX(t.printerid) AS dvs_id, SUM(t.discountsum) AS d_inf, SUM(t.servicesum) AS s_inf, "
        "ROUND(SUM(t.discountsum)/SUM(t.sum)*100) AS disc_p, ROUND(SUM(t.servicesum)/SUM(t.sum)*100) AS serv_p "
        "FROM t_order t LEFT JOIN s_items i ON i.id=t.itemid LEFT JOIN s_subdivision sd ON sd.id=t.printerid "
        "WHERE t.orderid=? AND t.parentid=0 GROUP BY t.itemid, item_name, t.note, t.price ORDER BY MIN(t.id)");
}

QString kitchen_head_query()
{
    // Reads only unprinted lines; grouping by t.printed yields one row, or none when nothing is
    // left to print.
    return QStringLiteral(
        "SELECT MAX(cl.name) AS client_name, MAX(d.idout) AS id_out, MAX(d.guestcount) AS guest_count, "
        "MAX(o.name) AS table_name, MAX(e.name) AS employee_name, MAX(t.dt) AS item_dt "
        "FROM d_order d JOIN t_order t ON t.orderid=d.id AND t.printed=0 LEFT JOIN s_clients cl ON cl.id=d.clientid "
        "LEFT JOIN s_objects o ON o.id=d.objectid LEFT JOIN s_employee e ON e.id=d.employeeid "
        "WHERE d.id=? GROUP BY t.printed");
}

QString kitchen_printers_query()
{
    // Lists each printer that unprinted lines route to through their subdivision, skipping lines
    // flagged complex.
    return QStringLiteral(
        "SELECT DISTINCT p.id AS prn_id, p.sysname AS prnsys_name, p.name AS prn_name FROM t_order t "
        "JOIN s_subdivision sd ON sd.id=t.printerid JOIN s_printers p ON p.id=sd.printerid "
        "WHERE t.orderid=? AND t.printed=0 AND (t.complex IS NULL OR t.complex=0) ORDER BY p.id");
}

QString kitchen_lines_query(const QSqlDatabase& con, bool sub)
{
    // A child line is printed as "Item (Parent)" when its parent line's item is found.
    const QString with_parent = concat(con, {QStringLiteral("i.name"), QStringLiteral("' ('"), QStringLiteral("pi.name"),
                                             QStringLiteral("')'")});
    // The notes follow the name as the sales window shows them: "Суп(без лука, острый)".
    const QString note = concat(con, {QStringLiteral("'('"), QStringLiteral("t.note"), QStringLiteral("')'")});
    // Takes the order id, then the printer id. sub true selects positive quantities, false selects
    // negative ones and adds the printed column; items flagged complex are left out.
    return QStringLiteral("SELECT (CASE WHEN t.parentid<>0 AND pi.name IS NOT NULL THEN ") + with_parent +
           QStringLiteral(" ELSE i.name END) AS item_name, MAX(t.price) AS price, SUM(t.quantity) AS count, "
                          "MAX(sd.name) AS dvs_name, sd.id AS dvs_id, MAX(t.dt) AS dt, "
                          "(CASE WHEN COALESCE(t.note,'')='' THEN '' ELSE ") + note + QStringLiteral(" END) AS note") +
           (sub ? QString() : QStringLiteral(", MAX(t.printed) AS printed")) +
           QStringLiteral(" FROM t_order t JOIN s_items i ON i.id=t.itemid JOIN s_subdivision sd ON sd.id=t.printerid "
                          "LEFT JOIN t_order pt ON pt.id=t.parentid LEFT JOIN s_items pi ON pi.id=pt.itemid "
                          "WHERE t.orderid=? AND t.printed=0 AND (i.complex IS NULL OR i.complex=0) AND sd.printerid=? AND t.quantity") +
           (sub ? QStringLiteral(">0") : QStringLiteral("<0")) +
           QStringLiteral(" GROUP BY sd.id, t.itemid, t.parentid, t.note, item_name ORDER BY sd.id, MIN(t.id)");
}

QString kitchen_line_ids_query(bool sub)
{
    // Applies the same order, printer and quantity filters as the lines query, but returns single
    // line ids and keeps complex items.
    return QStringLiteral("SELECT t.id FROM t_order t JOIN s_subdivision sd ON sd.id=t.printerid "
                          "WHERE t.orderid=? AND t.printed=0 AND sd.printerid=? AND t.quantity") +
           (sub ? QStringLiteral(">0") : QStringLiteral("<0"));
}

bool read_rows(const QSqlDatabase& con, const QString& sql, const QVariantList& values, report::Dataset& rows,
               QString& error)
{
    QSqlQuery q(con);
    // The rows are read in one pass, so no backward scrolling is needed.
    q.setForwardOnly(true);
    // On failure the trimmed database error is returned and rows are left as they were.
    if (!exec_bound(q, sql, values)) {
        error = q.lastError().text().trimmed();
        return false;
    }
    rows = report::Dataset::from_query(q);
    return true;
}

bool read_order_header(const QSqlDatabase& con, int order_id, QVariantMap& row, QString& error)
{
    report::Dataset d;
    if (!read_rows(con, order_header_query(con), {order_id}, d, error))
        return false;
    // The map is cleared only after the query succeeds; an unknown order id leaves it empty and
    // still returns true.
    row.clear();
    if (!d.rows.isEmpty())
        for (int c = 0; c < d.columns.size(); ++c)
            row.insert(d.columns.at(c), d.rows.first().at(c));
    return true;
}

bool read_order_lines(const QSqlDatabase& con, int order_id, bool note_in_order, bool no_combo_staff,
                      report::Dataset& rows, QString& error)
{
    return read_rows(con, order_lines_query(con, note_in_order, no_combo_staff), {order_id}, rows, error);
}

}  // namespace order_print
