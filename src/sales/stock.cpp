#include "sales/stock.h"

#include "core/program_log.h"
#include "data/sql.h"
#include "data/workplace_config.h"

#include <QSqlError>
#include <QSqlQuery>

double get_remain_count(const QSqlDatabase& db, int item_id, int warehouseid)
{
    if (warehouseid == 0)
        return 0;
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT quantity FROM temp_remains WHERE item_id=? AND warehouseid=? ORDER BY id"),
                    {item_id, warehouseid})) {
        add_log(QStringLiteral("Ошибка при выборе остатков для товара... ") + q.lastError().text());
        return 0;
    }
    return q.next() ? q.value(0).toDouble() : 0;
}

stock_rules current_stock_rules()
{
    return {workplace_config.warn_about_remains, workplace_config.not_allow_negative_remains_sale};
}

stock_verdict check_stock(const QString& item_name, double new_quantity, double stock, int isservice,
                          const stock_rules& rules, stock_message_style style)
{
    if (rules.warn_about_remains != 1 || isservice == 1 || new_quantity <= stock)
        return {};
    const QString name = style == stock_message_style::menu ? QStringLiteral("\"") + item_name + QStringLiteral("\"")
                                                            : item_name;
    if (rules.not_allow_negative_remains_sale == 1) {
        QString text = name + QStringLiteral(" нехватает на складе!");
        if (style == stock_message_style::menu)
            text += QStringLiteral(" Функцию запрета продажи можно выключить в управленческой части системы, в торговой точке!");
        return {text, {}};
    }
    return {{}, name + QStringLiteral(" выбрали (") + QString::number(new_quantity, 'g', 15)
                    + QStringLiteral(") больше чем есть на складе (") + QString::number(stock, 'g', 15)
                    + QStringLiteral(") ... Хотите продолжить?")};
}

QString stock_shortage_question(const QList<order_line_stock>& lines)
{
    QString names;
    for (const order_line_stock& line : lines)
        if (line.isservice != 1 && line.remain_count <= 0 && line.remain_count < line.count)
            names += QStringLiteral(" \"") + line.item_name + QStringLiteral("\", ");
    if (names.isEmpty())
        return {};
    names.chop(2);  // the last ", "
    return names + QStringLiteral(" нехватает на остатков складе для продажи... Хотите продолжить?");
}
