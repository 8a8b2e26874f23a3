/*
 * Turns a delivery request's items into new order lines. It uses the current menu context's
 * connection and menu: with a menu, price and printer come from the menu's row; without one, they
 * come from the item card. Each item costs one query, and an item that is not found or fails keeps
 * the placeholder name, so every requested item still yields one line.
 */
#include "sales/order_request.h"

#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "sales/menu.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Both forms select the same aliases that request_lines reads by name. The menu form binds menu id
// and item id; the card form binds only the item id and requires the item to be usable in the
// menu.
QString item_sql(bool with_menu)
{
    if (!with_menu)
        return QStringLiteral(
            "SELECT si.id as pos_id,si.id as item_id,si.isgroup as isgroup,si.name as item_name,si.price as price,"
            "si.i_printer as division_id,si.weight as weight,si.complex as complex,si.isservice as isservice"
            " FROM s_items as si WHERE si.i_useInMenu=1 and si.id=? and si.mark_deleted=0"
            " ORDER BY si.isgroup DESC,si.name");
    return QStringLiteral(
        "SELECT tmi.id as pos_id,tmi.itemid as item_id,si.name as item_name,tmi.price as price,"
        "tmi.printer as division_id,si.weight as weight,si.complex as complex,si.isservice as isservice"
        " FROM t_menu_items as tmi LEFT JOIN s_items as si ON si.id=tmi.itemid"
        " WHERE tmi.menuid=? and tmi.itemid=? and si.mark_deleted=0 ORDER BY tmi.isgroup DESC,tmi.name");
}

}  // namespace

order_table_type request_lines(const request_items& items)
{
    const menu_context ctx = current_menu_context();
    const bool with_menu = ctx.menu_id != 0;
    QSqlQuery q(ctx.db);
    order_table_type lines;
    for (const request_item& item : items) {
        order_table_struct line;
        line.count = item.quantity;
        line.item_name = line.prot_item_name = QStringLiteral("НОМЕНКЛАТУРА НЕ НАЙДЕНА!");
        // The bound values must match the chosen statement: two with a menu, one without.
        const QVariantList values = with_menu ? QVariantList{ctx.menu_id, item.itemid} : QVariantList{item.itemid};
        if (!exec_bound(q, item_sql(with_menu), values))
            add_log(QStringLiteral("Ошибка выполнения запроса при выборе цены! ") + q.lastError().text());
        else if (q.next()) {
            line.item_id = q.value(QStringLiteral("item_id")).toInt();
            line.item_name = line.prot_item_name = q.value(QStringLiteral("item_name")).toString();
            line.division_id = q.value(QStringLiteral("division_id")).toInt();
            line.price = q.value(QStringLiteral("price")).toDouble();
            line.weight = q.value(QStringLiteral("weight")).toInt();
            line.isservice = q.value(QStringLiteral("isservice")).toInt();
        }
        // Computed even for an item that is not found; its price stays at the line's default, so
        // the sum follows it.
        line.sum = line.count * line.price;
        lines << line;
    }
    return lines;
}

QString request_note_text(int request_id, const QString& note)
{
    return QStringLiteral("Заявка № ") + QString::number(request_id) + QStringLiteral("\r\n") + note;
}
