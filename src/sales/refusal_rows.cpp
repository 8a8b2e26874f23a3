#include "sales/refusal_rows.h"

#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/order_store.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace {

constexpr double tiny = quantity_noise;

bool same_price(double a, double b) { return std::fabs(a - b) < 0.0005; }

struct stored_row {
    int id = 0;
    double quantity = 0;
    double price = 0;
    QString note;
    int measure_id = 0;
    int coocked = 0;
    int complex = 0;
};

bool same_line(const stored_row& r, const order_table_struct& line)
{
    // A note read as NULL and one stored empty are the same note to the cashier.
    return r.complex == (line.complex == 1 ? 1 : 0) && same_price(r.price, line.price) && r.note == line.note
        && r.measure_id == line.measure_id;
}

QString logged(const QString& text)
{
    add_log(text);
    return text;
}

}  // namespace

refusable_rows read_refusable_rows(int order_id, const order_table_struct& line)
{
    refusable_rows result;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (!exec_bound(q,
                    QStringLiteral("SELECT id,quantity,price,note,measure_id,coocked,complex FROM t_order "
                                   "WHERE orderid=? and parentid=0 and itemid=? ORDER BY id"),
                    {order_id, line.item_id})) {
        result.error = logged(QStringLiteral("Ошибка при чтении позиций счета для отказа! ") + q.lastError().text());
        return result;
    }
    QList<stored_row> all;
    while (q.next()) {
        stored_row r;
        r.id = q.value(0).toInt();
        r.quantity = q.value(1).toDouble();
        r.price = q.value(2).toDouble();
        r.note = q.value(3).toString();
        r.measure_id = q.value(4).toInt();
        r.coocked = q.value(5).toInt();
        r.complex = q.value(6).toInt() == 1 ? 1 : 0;
        all << r;
    }
    // A combo line is one row (its components make it unique); other lines are every row of the
    // same item, price, note and unit, refusals included.
    auto in_line = [&](const stored_row& r) {
        if (line.complex == 1)
            return r.id == line.pos_id || r.coocked == -line.pos_id;
        return same_line(r, line);
    };
    for (const stored_row& r : all) {
        if (!in_line(r))
            continue;
        result.total += r.quantity;
        if (r.quantity <= 0)
            continue;
        double left = r.quantity;
        for (const stored_row& back : all)
            if (back.coocked == -r.id)
                left += back.quantity;
        if (left > tiny)
            result.rows << refusable_row{r.id, left};
    }
    return result;
}

QList<refusable_row> split_refusal(const QList<refusable_row>& rows, double q)
{
    QList<refusable_row> shares;
    double rest = q;
    for (auto it = rows.crbegin(); it != rows.crend() && rest > tiny; ++it) {
        const double share = std::min(it->left, rest);
        shares << refusable_row{it->row_id, share};
        rest -= share;
    }
    if (rest > tiny)
        return {};
    return shares;
}

refusal_line_set refusal_lines(const order_table_struct& line, const QList<refusable_row>& shares)
{
    refusal_line_set result;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    for (const refusable_row& share : shares) {
        order_table_struct r;
        r.pos_id = share.row_id;
        r.item_id = line.item_id;
        r.division_id = line.division_id;
        r.item_name = line.item_name;
        r.prot_item_name = line.prot_item_name;
        r.price = line.price;
        r.complex = line.complex;
        r.note = line.note;
        r.measure_id = line.measure_id;
        r.weight = line.weight;
        r.isservice = line.isservice;
        r.count = -share.left;
        r.status = 0;
        r.printed = 0;  // the refusal ticket prints it
        r.coocked = -share.row_id;
        if (line.complex == 1) {
            if (!exec_bound(q,
                            QStringLiteral("SELECT t.itemid as item_id,t.price as price,t.sum as sum,t.quantity as count,"
                                           "t.printerid,t.note,t.measure_id FROM t_order as t WHERE t.parentid=?"),
                            {share.row_id})) {
                result.error = logged(QStringLiteral("Ошибка при чтении состава комбо для отказа! ") + q.lastError().text());
                result.lines.clear();
                return result;
            }
            while (q.next()) {
                complex_array c;
                c.item_id = q.value(0).toInt();
                // The stored price as it is: cutting it to a whole number would change the sums.
                c.price = q.value(1).toDouble();
                c.division_id = q.value(4).toInt();
                c.note = q.value(5).toString();
                c.measure_id = q.value(6).toInt();
                c.count = -share.left;
                r.complex_array << c;
            }
        }
        result.lines << r;
    }
    return result;
}

order_write write_refusal(const order_header_struct& stored_header, const order_table_type& refusal)
{
    if (const TransactionStep begun = begin_transaction(); !begun)
        return {0, begun.error};
    const order_write written = TDM_WORK_BASE::instance().update_to_base(stored_header, refusal, OrderTables::saved, 1);
    if (written.id == 0)
        return written;
    // A failed COMMIT has rolled back already.
    if (const TransactionStep committed = commit_transaction(); !committed)
        return {0, committed.error};
    return written;
}
