/*
 * Reads the shift's dish lines for the two kitchen screens, moves a line between stages, keeps
 * division ticks in the local settings, and picks each row's tone. read_dishes builds one filtered
 * query over d_order and t_order. Before it runs, read_line_extras reads the refusals and combo
 * parts of the whole shift. These are matched to each line by its t_order id, and the times are
 * derived from the caller's clock. move_dish writes only when the line still sits at the stage the
 * screen showed. Every SQL value goes through exec_bound placeholders except the numeric LIMIT.
 */
#include "kitchen/kitchen_dishes.h"

#include "data/local_settings.h"
#include "data/sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace {

// A driver can report a failure with empty text. The fixed fallback keeps every error return
// non-empty, because the callers treat empty text as success.
QString error_of(const QSqlQuery& q)
{
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка базы данных") : text;
}

// Twelve significant digits in 'g' form drop trailing zeros: 2.0 gives "2", 1.5 gives "1.5", and
// -0.5 gives "-0.5".
QString quantity_text(double v) { return QString::number(v, 'g', 12); }

// SQLite keeps the time as text "yyyy-MM-dd HH:mm:ss", MariaDB as DATETIME; both mean the program
// clock's local time. The text is taken apart by hand: a format parse per line costs more than
// the rest of the row.
QDateTime line_time(const QVariant& v)
{
    // A DATETIME column arrives as a QDateTime and is used as it is.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString t = v.toString();
    // Shorter text, including a NULL read as an empty string, gives an invalid time, which
    // set_times then skips.
    if (t.size() < 19)
        return {};
    // Fixed offsets into "yyyy-MM-dd HH:mm:ss". A non-numeric month or day part reads as 0, which
    // leaves the date, and so the whole QDateTime, invalid.
    const auto part = [&t](int from, int length) { return QStringView(t).mid(from, length).toInt(); };
    return QDateTime(QDate(part(0, 4), part(5, 2), part(8, 2)), QTime(part(11, 2), part(14, 2), part(17, 2)));
}

// Builds the marks of an IN list, one per value: 3 gives "?,?,?". It is only called with a
// non-empty division list.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The base of every dish read; its two bound values are the shift and the closed flag, and
// read_dishes appends further conditions after this WHERE. Only top-level lines (parentid=0) with
// a kitchen division and a positive quantity count as dishes, while combo parts and refusals are
// left to read_line_extras.
const QString dishes_sql = QStringLiteral(
    "SELECT d.id,t.id,t.coocked,d.idout,e.name,o.name,t.dt,i.name,i.complex,i.cook_time,t.note,s.name,t.quantity "
    "FROM d_order d JOIN t_order t ON t.orderid=d.id "
    "LEFT JOIN s_employee e ON e.id=d.employeeid "
    "LEFT JOIN s_objects o ON o.id=d.objectid "
    "LEFT JOIN s_items i ON i.id=t.itemid "
    "LEFT JOIN s_subdivision s ON s.id=t.printerid "
    "WHERE d.changeid=? AND d.closed=? AND t.printerid<>0 AND t.quantity>0 AND t.parentid=0");

// What the dish lines carry on other lines of the shift, read in one pass: refusals are lines of
// negative quantity whose coocked is minus the refused line's id (summed by refused line), and
// combo parts are lines whose parentid is the combo line (named in the order they were added).
struct line_extras {
    QHash<int, double> refused;
    QHash<int, QStringList> components;
};

// Reads over the whole shift rather than the filtered stage or divisions, so a line's refusals and
// parts are found wherever they sit.
bool read_line_extras(const QSqlDatabase& db, qint64 change_id, line_extras& extras, QString& error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!exec_bound(q,
                    QStringLiteral("SELECT t.coocked,t.quantity,t.parentid,i.name FROM t_order t "
                                   "JOIN d_order d ON d.id=t.orderid LEFT JOIN s_items i ON i.id=t.itemid "
                                   "WHERE d.changeid=? AND ((t.quantity<0 AND t.coocked<0) "
                                   "OR (t.parentid<>0 AND t.quantity>0)) ORDER BY t.id"),
                    {change_id})) {
        error = error_of(q);
        return false;
    }
    while (q.next()) {
        const double quantity = q.value(1).toDouble();
        if (quantity < 0)
            extras.refused[-q.value(0).toInt()] += quantity;
        else
            extras.components[q.value(2).toInt()] << q.value(3).toString();
    }
    return true;
}

void set_times(dish_row& r, const QDateTime& now)
{
    // A line without a valid time keeps 0 elapsed and limit minutes and an empty start time.
    if (!r.dt.isValid())
        return;
    // Worked case: a line added at 10:00:00 with now at 10:07:30 gives 7.5 minutes, so elapsed is
    // 7. With a 20-minute norm the limit is lround(12.5) = 13; with a 5-minute norm it is
    // lround(-2.5) = -3, which is late.
    const double minutes = double(r.dt.secsTo(now)) / 60.0;
    r.elapsed_minutes = int(std::floor(minutes));
    r.limit_minutes = int(std::lround(r.cook_time - minutes));
    r.start_time = r.dt.toString(QStringLiteral("HH:mm"));
}

}  // namespace

// The ordered and refused columns stay empty unless a refusal is recorded; the total column always
// shows a number.
QString dish_row::ordered_text() const { return has_refusal() ? quantity_text(ordered) : QString(); }
QString dish_row::refused_text() const { return has_refusal() ? quantity_text(refused) : QString(); }
QString dish_row::total_text() const { return quantity_text(total); }

QString order_group_text(const QString& idout, const QString& emp_name, const QString& object_name)
{
    const QString none = QStringLiteral("Нет");
    return QStringLiteral("СЧЕТ № ") + idout + QStringLiteral("; Сотр: ") + (emp_name.isEmpty() ? none : emp_name)
           + QStringLiteral("; Стол: ") + (object_name.isEmpty() ? none : object_name);
}

QString read_dishes(const QSqlDatabase& db, const dish_query& query, const QDateTime& now, dish_rows& rows)
{
    QString sql = dishes_sql;
    // Bound in the order the placeholders appear: shift, closed flag (1 for the paid orders), then
    // the stage if there is one, then the division ids.
    QVariantList values{query.change_id, query.closed_orders ? 1 : 0};
    // A new line may hold NULL or 0 in coocked, so stage_new matches both instead of binding 0.
    // any_stage adds no stage condition.
    if (query.stage == stage_new) {
        sql += QStringLiteral(" AND (t.coocked IS NULL OR t.coocked=0)");
    } else if (query.stage != any_stage) {
        sql += QStringLiteral(" AND t.coocked=?");
        values << query.stage;
    }
    if (!query.division_ids.isEmpty()) {
        sql += QStringLiteral(" AND t.printerid IN (") + placeholders(query.division_ids.size()) + QLatin1Char(')');
        for (int id : query.division_ids)
            values << id;
    }
    // Newest line first, so a row limit keeps the newest lines.
    sql += QStringLiteral(" ORDER BY t.id DESC");
    if (query.row_limit > 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(query.row_limit);

    QString error;
    line_extras extras;
    // The extras are read first. A failure of either query returns its error before the caller's
    // rows are touched.
    if (!read_line_extras(db, query.change_id, extras, error))
        return error;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!exec_bound(q, sql, values))
        return error_of(q);
    // Rows fill a local list that replaces the caller's list only after a successful read.
    dish_rows read;
    while (q.next()) {
        dish_row r;
        r.order_id = q.value(0).toInt();
        r.tid = q.value(1).toInt();
        r.coocked = q.value(2).toInt();
        r.emp_name = q.value(4).toString();
        r.object_name = q.value(5).toString();
        // order_idout holds the whole group header text, not the bare order number.
        r.order_idout = order_group_text(q.value(3).toString(), r.emp_name, r.object_name);
        r.dt = line_time(q.value(6));
        r.item_name = q.value(7).toString();
        // A combo (complex 1) gets its parts' names in brackets on a new line. A combo without
        // parts gets empty brackets.
        if (q.value(8).toInt() == 1)
            r.item_name += QStringLiteral(": \n(") + extras.components.value(r.tid).join(QLatin1Char(',')) + QLatin1Char(')');
        r.cook_time = q.value(9).toInt();
        r.item_note = q.value(10).toString();
        r.div_name = q.value(11).toString();
        r.ordered = q.value(12).toDouble();
        r.refused = extras.refused.value(r.tid);
        // Refusals are negative, so ordered 3 with refused -1 leaves a total of 2.
        r.total = r.ordered + r.refused;
        set_times(r, now);
        read.append(r);
    }
    rows = std::move(read);
    return {};
}

dish_move_result move_dish(const QSqlDatabase& db, int tid, int shown_stage, int new_stage)
{
    // The condition is the stage the cook saw: of two screens tapping the same dish, the second
    // finds it moved and writes nothing.
    const QString at_shown = shown_stage == stage_new ? QStringLiteral("(coocked IS NULL OR coocked=0)")
                                                      : QStringLiteral("coocked=?");
    // Bound in placeholder order: the new stage for SET, then the line id, then the shown stage,
    // but only when the condition has a mark for it.
    QVariantList values{new_stage, tid};
    if (shown_stage != stage_new)
        values << shown_stage;
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("UPDATE t_order SET coocked=? WHERE id=? AND ") + at_shown, values))
        return {dish_move::failed, error_of(q)};
    // If no row changed, the line had already left the shown stage or no longer exists. This is
    // reported as moved_elsewhere, not as an error.
    return {q.numRowsAffected() > 0 ? dish_move::moved : dish_move::moved_elsewhere, {}};
}

QString division_setting_key(int division_id, bool personal, int employee_id)
{
    // Gives the shared key cook_division_5, or cook_division_5_12 when the key is personal to
    // employee 12.
    QString key = QStringLiteral("cook_division_") + QString::number(division_id);
    if (personal)
        key += QLatin1Char('_') + QString::number(employee_id);
    return key;
}

QString read_divisions(const QSqlDatabase& db, bool personal, int employee_id, QList<kitchen_division>& divisions)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT id,name FROM s_subdivision ORDER BY name,id")))
        return error_of(q);
    QList<kitchen_division> read;
    while (q.next()) {
        kitchen_division d;
        d.id = q.value(0).toInt();
        d.name = q.value(1).toString();
        // A division is ticked only when its stored value is its own id as text. The "0" written
        // by set_division_ticked, or any other value, reads as unticked.
        d.ticked = get_local_setting(division_setting_key(d.id, personal, employee_id)) == QString::number(d.id);
        read.append(d);
    }
    divisions = std::move(read);
    return {};
}

void set_division_ticked(int division_id, bool ticked, bool personal, int employee_id)
{
    set_local_setting(division_setting_key(division_id, personal, employee_id),
                      ticked ? QString::number(division_id) : QStringLiteral("0"));
}

QList<int> ticked_division_ids(const QList<kitchen_division>& divisions)
{
    QList<int> ids;
    for (const kitchen_division& d : divisions)
        if (d.ticked)
            ids << d.id;
    return ids;
}

dish_tone cook_tone(const dish_row& row, bool stages, int shown_stage)
{
    // With stages on, the finished and handed lists are muted before any timing is looked at.
    if (stages && (shown_stage == stage_finished || shown_stage == stage_handed))
        return dish_tone::muted;
    if (row.cook_time == 0)
        return dish_tone::muted;
    if (row.limit_minutes < 0)
        return dish_tone::late;
    // A limit of 0 to 5 minutes is due; 6 or more is plain.
    return row.limit_minutes <= 5 ? dish_tone::due : dish_tone::plain;
}

dish_tone ready_tone(const dish_row& row)
{
    // Any stage past new wins over timing; the rules are checked from the strongest down.
    if (row.coocked > 0)
        return dish_tone::started;
    if (row.limit_minutes < 0)
        return dish_tone::overdue;
    if (row.limit_minutes <= 5)
        return dish_tone::urgent;
    // Due once the rounded half norm reaches the minutes left. A 20-minute norm becomes due at 10
    // minutes left, and a 15-minute norm at lround(7.5) = 8 minutes left.
    return std::lround(row.cook_time / 2.0) >= row.limit_minutes ? dish_tone::due : dish_tone::plain;
}
