/*
 * Reads a stored order back into the order model, from either the saved or the deferred tables, on
 * the main connection. load_order_header runs one joined query for the header row and copies its
 * columns into the header. It then reads the note in a second query, adds the parent order's
 * number and turns a certificate into a sum discount. load_order_lines runs a grouped query that
 * merges equal top-level rows, builds each line's shown name and loads the parts of deferred
 * combos. It then appends the caller's unsaved lines. Every failure is written to the program log
 * and returned as the cashier's text.
 */
#include "sales/order_reader.h"

#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// The failure's text, logged: the window shows it.
QString logged(const QString& text)
{
    // Returns the same text it logged, so a caller can log and return in one expression.
    add_log(text);
    return text;
}

// The header row with the names and discount scheme it refers to. A reference whose row is gone
// comes back as NULL and so reads as 0.
QString header_sql(const QString& table)
{
    // table is pasted into the statement, so it must be a table name such as header_table gives;
    // the order id is the only bound value. load_order_header reads the columns by these aliases,
    // and an alias it asks for that is not here gives an empty value, which reads as 0.
    return QStringLiteral(
               "SELECT s_clients.id as client_id, s_clients.name as client_name, d_order.idout as id_out,"
               " d_order.printed as printed, d_order.changeid as change_id, d_order.idautomated_point as id_ap,"
               " d_order.parentid as parent_id, d_order.wpid as wp_id, d_order.closed as closed,"
               " d_order.discountpercent as discount_percent, d_order.discountsum as discount_sum,"
               " d_order.servicepercent as service_percent, d_order.servicesum as service_sum,"
               " d_order.guestcount as guest_count, d_order.totalsum as total_sum,"
               " d_order.sumfromclient as sum_from_client, d_order.creationdt as dt,"
               " (CASE WHEN s_objects.name IS NULL THEN 'Нет' ELSE s_objects.name END) as table_name,"
               " s_objects.id as table_id, s_employee.name as emp_name, s_employee.id as emp_id,"
               " s_types_of_payment.name as pay_name, s_types_of_payment.id as pay_id,"
               " d_order.discountid as discountid, s_discount.usePositionDiscount as usePositionDiscount,"
               " (CASE WHEN s_discount.useSumDiscount IS NULL THEN 0 ELSE s_discount.useSumDiscount END) as useSumDiscount,"
               " s_discount.sumvalue as sumvalue, s_discount.usecertificates as usecertificates,"
               " s_certificates.id as certificateid, s_certificates.sum as certificate_sum,"
               " d_order.t_certificate_id as t_certificate_id"
               " FROM ")
        + table
        + QStringLiteral(
               " as d_order"
               " LEFT JOIN s_discount ON d_order.discountid=s_discount.id"
               " LEFT JOIN s_clients ON d_order.clientid=s_clients.id"
               " LEFT JOIN s_objects ON d_order.objectid=s_objects.id"
               " LEFT JOIN s_employee ON d_order.employeeid=s_employee.id"
               " LEFT JOIN s_types_of_payment ON d_order.paymentid=s_types_of_payment.id"
               " LEFT JOIN s_certificates ON s_certificates.id=s_discount.certificateid"
               " WHERE d_order.id=?");
}

// Top-level rows merged by item, price, note, unit and composition (a combo line's components
// joined by name), in the order the first of each was added. Columns outside the grouping are
// aggregated so that both engines accept the statement in their strict modes.
QString lines_sql(const QString& table)
{
    // Binds two values, both the order id: the first for the components subquery, the second for
    // the top-level rows. A row with components gets its own t3.id, so it is never merged with
    // another row. Plain rows have NULL there and merge when item, price, note and unit match.
    return QStringLiteral(
               "SELECT MIN(t_order.id) as pos_id, MAX(s_items.name) as item_name, MAX(t3.name) as complex_name,"
               " MAX(sm.name) as measure_name, s_items.id as item_id, t_order.itemid as stored_item_id,"
               " SUM(t_order.quantity) as count, t_order.price as price,"
               " SUM(t_order.quantity*t_order.price) as sum, SUM(t_order.servicesum) as service_sum,"
               " SUM(t_order.discountsum) as discount_sum, MIN(t_order.printerid) as printer_id,"
               " SUM(t_order.salesum) as sale_sum, t_order.note as note, MAX(s_items.weight) as weight,"
               " t_order.measure_id as measure_id, MAX(s_items.complex) as complex,"
               " MAX(CASE WHEN t_order.coocked IS NULL THEN 0 ELSE t_order.coocked END) as coocked"
               " FROM ")
        + table
        + QStringLiteral(
               " as t_order"
               " LEFT JOIN s_items ON s_items.id=t_order.itemid"
               " LEFT JOIN s_units_of_measurement as sm ON sm.id=t_order.measure_id"
               " LEFT JOIN (SELECT t.parentid as id, GROUP_CONCAT(i.name) as name FROM ")
        + table
        + QStringLiteral(
               " as t LEFT JOIN s_items as i ON i.id=t.itemid"
               " WHERE t.orderid=? and t.parentid<>0 GROUP BY t.parentid) as t3 ON t3.id=t_order.id"
               " WHERE t_order.orderid=? and t_order.parentid=0"
               " GROUP BY s_items.id, t_order.itemid, t_order.price, t_order.note, t_order.measure_id, t3.id"
               " ORDER BY MIN(t_order.id)");
}

// The creation time as the sales window shows it; an unreadable value is shown as stored.
QString created_text(const QVariant& value)
{
    // A value the driver already typed as a date-time converts directly; otherwise the text form
    // is parsed before giving up.
    QDateTime t = value.toDateTime();
    if (!t.isValid())
        t = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : value.toString();
}

// The parent order's number goes on its own line after the note. Reading an order that was
// saved with it already there adds nothing, so that saving and reading it again does not make
// the note grow.
QString note_with_parent(const QString& note, int parent_id)
{
    if (parent_id == 0)
        return note;
    // Example: parent 42 and note "Стол" give "Стол\r\n42". Reading that note again finds it
    // already ends with "\r\n42" and leaves it as it is. An empty note, or a note of exactly "42",
    // gives "42".
    const QString number = QString::number(parent_id);
    if (note.isEmpty() || note == number)
        return number;
    const QString line = QStringLiteral("\r\n") + number;
    return note.endsWith(line) ? note : note + line;
}

// Spaces on both sides, so consecutive parts come out with two spaces between them and one at the
// end.
QString bracketed(const QString& text) { return QStringLiteral(" (") + text + QStringLiteral(") "); }

}  // namespace

order_header_read load_order_header(int order_id, order_header_struct& header, OrderTables tables,
                                    order_header_texts* texts)
{
    // Picks the header table for the requested kind (saved or deferred); the same name is used
    // below for the note query.
    const QString table = header_table(tables);
    QSqlQuery q(main_db());
    // A query error gives found false with the logged text, and the header is left untouched.
    if (!exec_bound(q, header_sql(table), {order_id}))
        return {false, logged(QStringLiteral("Ошибка при загрузке шапки счета! ") + q.lastError().text())};
    // No row gives found false with an empty error, so the caller can tell a missing order from a
    // failed read.
    if (!q.next())
        return {};

    // Only the fields assigned below, the note and the payments are replaced; any other field of
    // the header keeps the caller's value.
    header.id = order_id;
    header.parent_id = q.value(QStringLiteral("parent_id")).toInt();
    header.change_id = q.value(QStringLiteral("change_id")).toInt();
    header.employee_id = q.value(QStringLiteral("emp_id")).toInt();
    header.payment_id = q.value(QStringLiteral("pay_id")).toInt();
    header.discount_id = q.value(QStringLiteral("discountid")).toInt();
    header.idap = q.value(QStringLiteral("id_ap")).toInt();
    header.wpid = q.value(QStringLiteral("wp_id")).toInt();
    header.client_id = q.value(QStringLiteral("client_id")).toInt();
    header.object_id = q.value(QStringLiteral("table_id")).toInt();
    header.guest_count = q.value(QStringLiteral("guest_count")).toInt();
    header.printed = q.value(QStringLiteral("printed")).toInt();
    header.closed = q.value(QStringLiteral("closed")).toInt();
    header.service_percent = q.value(QStringLiteral("service_percent")).toInt();
    header.discount_percent = q.value(QStringLiteral("discount_percent")).toInt();
    header.service_sum = q.value(QStringLiteral("service_sum")).toDouble();
    header.discount_sum = q.value(QStringLiteral("discount_sum")).toDouble();
    header.total_sum = q.value(QStringLiteral("total_sum")).toDouble();
    header.sum_from_client = q.value(QStringLiteral("sum_from_client")).toDouble();
    header.use_position_discount = q.value(QStringLiteral("usePositionDiscount")).toInt();
    header.use_sum_discount = q.value(QStringLiteral("useSumDiscount")).toInt();
    header.sum_value = q.value(QStringLiteral("sumvalue")).toDouble();
    header.use_certificates = q.value(QStringLiteral("usecertificates")).toInt();
    header.certificate_id = q.value(QStringLiteral("certificateid")).toInt();
    header.certificate_sum = q.value(QStringLiteral("certificate_sum")).toDouble();
    header.t_certificate_id = q.value(QStringLiteral("t_certificate_id")).toInt();
    // The payment list is emptied here and not read from the database.
    header.payTypes.clear();

    if (texts) {
        texts->id_out = q.value(QStringLiteral("id_out")).toInt();
        texts->created = created_text(q.value(QStringLiteral("dt")));
        texts->client_name = q.value(QStringLiteral("client_name")).toString();
        texts->table_name = q.value(QStringLiteral("table_name")).toString();
        texts->employee_name = q.value(QStringLiteral("emp_name")).toString();
        texts->payment_name = q.value(QStringLiteral("pay_name")).toString();
    }

    // From here the order counts as found; a failed note read only fills in error.
    order_header_read read{true, {}};
    QSqlQuery n(main_db());
    // The note is read separately from the same table. If this read fails, the note is cleared and
    // found stays true.
    if (!exec_bound(n, QStringLiteral("SELECT note FROM ") + table + QStringLiteral(" WHERE id=?"), {order_id})) {
        read.error = logged(QStringLiteral("Ошибка при загрузке примечания к чеку! ") + n.lastError().text());
        header.note.clear();
    } else {
        // No row here (the order gone between the two queries) gives an empty note.
        header.note = n.next() ? n.value(0).toString() : QString();
    }
    // Runs even after a failed note read, so a child order's note then holds just the parent's
    // number.
    header.note = note_with_parent(header.note, header.parent_id);

    // A certificate works as a fixed discount of its nominal.
    if (header.use_certificates == 1 && header.t_certificate_id > 0) {
        // Example: a certificate of nominal 500 sets sum_value to 500 and turns the sum discount
        // on, whatever the discount scheme's own sumvalue was.
        header.sum_value = header.certificate_sum;
        header.use_sum_discount = 1;
    }
    return read;
}

namespace {

// The parts of a deferred combo row, in the order they were added. Empty text, else why not.
QString read_components(int combo_row_id, complex_array_type& out)
{
    // Reads t_order_temp only, so it applies to deferred orders; rows are ordered by id, which
    // keeps the order they were added in.
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT t.itemid, t.printerid, t.quantity, t.price, t.sum, t.servicesum, t.discountsum, "
                                   "t.salesum, t.note, t.measure_id, i.name FROM t_order_temp t "
                                   "LEFT JOIN s_items i ON i.id=t.itemid WHERE t.parentid=? ORDER BY t.id"),
                    {combo_row_id}))
        return logged(QStringLiteral("Ошибка при загрузке позиций счета! ") + q.lastError().text());
    // out is emptied only after the query succeeded, so a failed query leaves it as it was.
    out.clear();
    while (q.next()) {
        complex_array part;
        part.item_id = q.value(0).toInt();
        part.division_id = q.value(1).toInt();
        part.count = q.value(2).toDouble();
        part.price = q.value(3).toDouble();
        part.sum = q.value(4).toDouble();
        part.service_sum = q.value(5).toDouble();
        part.discount_sum = q.value(6).toDouble();
        part.sale_sum = q.value(7).toDouble();
        part.note = q.value(8).toString();
        part.measure_id = q.value(9).toInt();
        part.item_name = q.value(10).toString();
        part.prot_item_name = part.item_name;
        out.append(part);
    }
    return {};
}

}  // namespace

QString load_order_lines(int order_id, const order_table_type& keep, OrderTables tables, order_table_type& out)
{
    QSqlQuery q(main_db());
    // The same order id fills both placeholders of lines_sql.
    if (!exec_bound(q, lines_sql(line_table(tables)), {order_id, order_id}))
        return logged(QStringLiteral("Ошибка при загрузке позиций счета! ") + q.lastError().text());
    const bool deferred = tables == OrderTables::deferred;
    order_table_type lines;
    while (q.next()) {
        order_table_struct line;
        line.pos_id = q.value(QStringLiteral("pos_id")).toInt();
        line.item_id = q.value(QStringLiteral("item_id")).toInt();
        line.count = q.value(QStringLiteral("count")).toDouble();
        line.price = q.value(QStringLiteral("price")).toDouble();
        line.division_id = q.value(QStringLiteral("printer_id")).toInt();
        line.sum = q.value(QStringLiteral("sum")).toDouble();
        line.service_sum = q.value(QStringLiteral("service_sum")).toDouble();
        line.discount_sum = q.value(QStringLiteral("discount_sum")).toDouble();
        line.sale_sum = q.value(QStringLiteral("sale_sum")).toDouble();
        line.note = q.value(QStringLiteral("note")).toString();
        line.weight = q.value(QStringLiteral("weight")).toInt();
        line.measure_id = q.value(QStringLiteral("measure_id")).toInt();
        line.coocked = q.value(QStringLiteral("coocked")).toInt();
        line.complex = q.value(QStringLiteral("complex")).toInt();

        const QString name = q.value(QStringLiteral("item_name")).toString();
        const QString composition = q.value(QStringLiteral("complex_name")).toString();
        const QString unit = q.value(QStringLiteral("measure_name")).toString();
        line.prot_item_name = name;
        line.item_name = name;
        // Example: name "Burger", composition "Bun,Patty", note "no onion", unit "pcs" give
        // "Burger (Bun,Patty)  (no onion)  (pcs) ". prot_item_name keeps the bare name.
        if (!composition.isEmpty())
            line.item_name += bracketed(composition);
        if (!line.note.isEmpty())
            line.item_name += bracketed(line.note);
        if (!unit.isEmpty())
            line.item_name += bracketed(unit);

        // The flags tell a later save whether a line is already stored (saved order) or must be
        // written again (deferred order).
        line.status = deferred ? 0 : 1;
        line.temp = deferred ? 1 : 0;
        line.temp_status = deferred ? 1 : -1;
        // A deferred order is written again as a whole when it is billed: its combos need their
        // parts. A combo row is never merged with another, so pos_id is its own row.
        if (deferred && line.complex == 1) {
            // pos_id is MIN(id) of the group; a combo's group holds just its own row, so this is
            // the combo row's id. A failure here abandons the whole load, and out stays unchanged.
            const QString error = read_components(line.pos_id, line.complex_array);
            if (!error.isEmpty())
                return error;
        }
        lines.append(line);
    }

    // The window's unsaved lines survive the reload whole (components and printer included) and
    // stay new: saving sends them once more as new lines.
    for (order_table_struct line : keep) {
        line.status = 0;
        line.temp = 0;
        line.temp_status = 0;
        lines.append(line);
    }
    // out is assigned only here, so every early return above leaves the caller's lines as they
    // were.
    out = lines;
    return {};
}
