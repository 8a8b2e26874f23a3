#include "sales/line_notes.h"

#include "data/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString name_with_notes(const order_table_struct& line)
{
    return line.prot_item_name + QStringLiteral("(") + line.note + QStringLiteral(")");
}

}  // namespace

QString read_prepared_notes(const QSqlDatabase& db, int item_id, bool with_remove, record_set& notes)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A note names an item, the item's group (itemid = the group's id), or every item (0 or -2).
    if (!exec_bound(q,
                    QStringLiteral("SELECT id,name FROM s_note WHERE itemid=? or itemid=0 or itemid=-2 "
                                   "or itemid=(SELECT parentid FROM s_items WHERE id=?) ORDER BY id"),
                    {item_id, item_id}))
        return q.lastError().text();
    notes = record_set_from_query(q);
    if (with_remove)
        notes.rows.prepend({remove_notes_id, QStringLiteral("Убрать примечания")});
    return {};
}

void add_line_note(order_table_struct& line, const QString& note)
{
    line.note = line.note.isEmpty() ? note : line.note + QStringLiteral(", ") + note;
    line.item_name = name_with_notes(line);
}

void clear_line_notes(order_table_struct& line)
{
    line.note.clear();
    line.item_name = line.prot_item_name;
}

void set_manual_note(order_table_struct& line, const QString& text)
{
    // An emptied note leaves the plain name: the screen never shows a note the kitchen won't get.
    if (text.isEmpty()) {
        clear_line_notes(line);
        return;
    }
    line.note = text;
    line.item_name = name_with_notes(line);
}

QString line_note_refusal(const order_table_struct& line)
{
    if (line.status != 0 || line.temp != 0)
        return QStringLiteral("Позиция сохранена, установить примечание невозможно!");
    if (line.complex == 1)
        return QStringLiteral("Нельзя установить примечание к комбо!");
    return {};
}

QString order_note_text(const QString& memo_text)
{
    if (memo_text.trimmed().isEmpty())
        return {};
    QString text = memo_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The memo's last line is the empty one after a final line break: it has no line of its own.
    if (lines.last().isEmpty())
        lines.removeLast();
    QString note;
    for (const QString& line : lines)
        note += line + QStringLiteral("\r\n");
    return note;
}
