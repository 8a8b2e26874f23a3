/*
 * Loads a saved order into a fiscal_receipt and builds the text lines both registrar kinds print.
 * read_fiscal_receipt fills the header and lines through the order_print queries, then classifies
 * the payment. type_pay 0 or 1 maps straight to cash or card; otherwise the order's paymentid
 * decides between mixed (0) and other. Only a mixed order loads its per-type payment rows and the
 * point's cash and slip type ids. The fiscal_text helpers lay out fixed-width lines of line_width
 * characters, cutting long texts and padding with dots.
 */
#include "fiscal/fiscal_receipt.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "print/order_print_queries.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

using order_print::text_of;

// A missing field reads as 0, since an invalid QVariant converts to 0.0.
double fiscal_receipt::number(const char* field) const { return header.value(QString::fromLatin1(field)).toDouble(); }

QString fiscal_receipt::text(const char* field) const { return text_of(header.value(QString::fromLatin1(field))); }

// A row counts unless its type_id equals cash_id or slip_id. With both ids left at 0 (no point row
// found), every row with a nonzero type counts.
double fiscal_receipt::other_sum() const
{
    double sum = 0;
    for (const fiscal_payment_row& row : payments)
        if (row.type_id != cash_id && row.type_id != slip_id)
            sum += row.sum;
    return sum;
}

// Rows are grouped by isgroup rather than by type id, so two cash-kind rows of 500 and 300 give
// 800.
double fiscal_receipt::kind_sum(int isgroup) const
{
    double sum = 0;
    for (const fiscal_payment_row& row : payments)
        if (row.isgroup == isgroup)
            sum += row.sum;
    return sum;
}

namespace {

// Reads the point's slip and cash type ids first, leaving them 0 if app_state.idap has no row. It
// then reads each payment row of the order in insertion order. A row's sum adds sum_client, with
// NULL counted as 0, and the name comes from a left join, so an unknown type gives an empty name.
QString read_payment_rows(const QSqlDatabase& con, fiscal_receipt& r)
{
    QSqlQuery q(con);
    if (!exec_bound(q, QStringLiteral("SELECT slipid,cashid FROM s_automated_point WHERE id=?"), {app_state.idap}))
        return q.lastError().text();
    if (q.next()) {
        r.slip_id = q.value(0).toInt();
        r.cash_id = q.value(1).toInt();
    }
    if (!exec_bound(q,
                    QStringLiteral("SELECT opt.pricetypeid,opt.sum+COALESCE(opt.sum_client,0),opt.isgroup,pt.name "
                                   "FROM t_order_price_type opt LEFT JOIN s_types_of_payment pt ON pt.id=opt.pricetypeid "
                                   "WHERE opt.orderid=? ORDER BY opt.id"),
                    {r.order_id}))
        return q.lastError().text();
    while (q.next())
        r.payments.append({q.value(0).toInt(), q.value(3).toString(), q.value(1).toDouble(), q.value(2).toInt()});
    return {};
}

// If the order has no d_order row, the id is 0, which the caller treats as mixed.
QString payment_id(const QSqlDatabase& con, int order_id, int& id)
{
    QSqlQuery q(con);
    if (!exec_bound(q, QStringLiteral("SELECT paymentid FROM d_order WHERE id=?"), {order_id}))
        return q.lastError().text();
    id = q.next() ? q.value(0).toInt() : 0;
    return {};
}

}  // namespace

QString read_fiscal_receipt(const QSqlDatabase& con, int order_id, fiscal_receipt& r)
{
    // The receipt is reset first so that a reused object carries no rows from an earlier order.
    r = fiscal_receipt{};
    r.order_id = order_id;
    QString error;
    if (!order_print::read_order_header(con, order_id, r.header, error)
        || !order_print::read_order_lines(con, order_id, workplace_config.print_note_in_order,
                                          workplace_config.not_print_combo_staff, r.lines, error))
        return QStringLiteral("Ошибка чтения счета для фискального чека: ") + error;
    // The queries can succeed and still find no order; an empty header is treated as not found.
    if (r.header.isEmpty())
        return QStringLiteral("Счет для фискального чека не найден!");
    const int type_pay = r.header.value(QStringLiteral("type_pay")).toInt();
    // Any type_pay other than 0 or 1 falls through to the paymentid lookup.
    if (type_pay == 0 || type_pay == 1) {
        r.payment = PaymentClass(type_pay);
        return {};
    }
    int paymentid = 0;
    if (error = payment_id(con, order_id, paymentid); !error.isEmpty())
        return QStringLiteral("Ошибка чтения типа оплаты счета: ") + error;
    r.payment = paymentid == 0 ? PaymentClass::mixed : PaymentClass::other;
    if (r.payment == PaymentClass::mixed)
        if (error = read_payment_rows(con, r); !error.isEmpty())
            return QStringLiteral("Ошибка чтения видов оплаты счета: ") + error;
    return {};
}

// The absolute value is taken first, so a return's negative amount is sent as positive;
// round_whole then makes it whole units.
double device_amount(double stored) { return round_whole(std::abs(stored)); }

namespace fiscal_text {

// Cuts every line_width (32) characters: a 70-character text gives pieces of 32, 32 and 6, and an
// empty text gives no pieces.
QStringList pieces(const QString& text)
{
    QStringList out;
    for (qsizetype at = 0; at < text.size(); at += line_width)
        out << text.mid(at, line_width);
    return out;
}

// room is negative when left and right together exceed the line, and clamp then gives no dots.
// With a 10-character left, a 6-character right and max_dots 12, room is 16 but only 12 dots are
// used, so the line is 28 wide.
QString dotted(const QString& left, const QString& right, int max_dots)
{
    const qsizetype room = line_width - left.size() - right.size();
    return left + QString(std::clamp<qsizetype>(room, 0, max_dots), u'.') + right;
}

// Numbering starts at 1. Count and sum are printed as absolute values, so return lines print
// positive, while the price keeps its sign.
QStringList item_lines(const report::Dataset& lines, int max_dots)
{
    QStringList out;
    for (int i = 0; i < lines.rows.size(); ++i) {
        out << pieces(QString::number(i + 1) + QStringLiteral(") ") + text_of(lines.value(i, QStringLiteral("item_name"))));
        const QString left = text_of(std::abs(lines.value(i, QStringLiteral("count")).toDouble())) + QStringLiteral(" x ")
                             + text_of(lines.value(i, QStringLiteral("price")).toDouble());
        out << dotted(left, text_of(std::abs(lines.value(i, QStringLiteral("summa")).toDouble())), max_dots);
    }
    return out;
}

// Each section appears only when its percent is above 0: a piece line, then a "1 x sum" line
// dotted to the same sum.
QStringList service_discount_lines(const fiscal_receipt& r, int max_dots)
{
    QStringList out;
    if (r.number("service_percent") > 0) {
        out << pieces(QStringLiteral("Обслуживание, ") + r.text("service_percent") + u'%');
        out << dotted(QStringLiteral("1 x ") + r.text("service_sum"), r.text("service_sum"), max_dots);
    }
    if (r.number("discount_percent") > 0) {
        out << pieces(QStringLiteral("Скидка, ") + r.text("discount_percent") + u'%');
        out << dotted(QStringLiteral("1 x ") + r.text("discount_sum"), r.text("discount_sum"), max_dots);
    }
    return out;
}

// The date is taken when the slip is built, not from the order.
QStringList slip_head()
{
    const QString rule = QStringLiteral("--------------");
    return {QStringLiteral("Дата: ") + short_date_long_time_text(current_time()), rule, QStringLiteral("Товар"),
            QStringLiteral("Цена*Кол-во=Сумма"), rule};
}

QStringList slip_totals(const fiscal_receipt& r)
{
    QStringList out{QStringLiteral("ВСЕГО: ") + r.text("clear_sum")};
    if (r.number("service_percent") > 0)
        out << QStringLiteral("Обслуживание: ") + r.text("service_percent") + QStringLiteral("%:") + r.text("service_sum");
    if (r.number("discount_percent") > 0)
        out << QStringLiteral("Скидка: ") + r.text("discount_percent") + QStringLiteral("%:") + r.text("discount_sum");
    return out;
}

QStringList receipt_head(const fiscal_receipt& r)
{
    return {QStringLiteral("СФОРМИРОВАНО QUORELPOS"),
            QStringLiteral("Чек №") + r.text("id_out") + u' ' + r.text("dt_open"), r.text("info_string")};
}

}  // namespace fiscal_text
