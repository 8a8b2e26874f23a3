#pragma once

// A catalogue of 100 000 items, as a large shop would have: names built from Russian and Kazakh
// words, every item with stock, some on the stop list, a price type for a hundred of them, and a
// lunch price in force all day. Every item sits at the top level of the menu (the worst case for
// the window that shows it).
#include "core/search_text.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

namespace large_catalogue {

constexpr int item_count = 100000;
constexpr int point_id = 7;     // trading point of the lunch price
constexpr int warehouse_id = 1;

inline QString item_name(int id)
{
    static const char* const first_words[] = {"Шашлык", "Лагман", "Плов", "Манты", "Қымыз", "Шұбат", "Бауырсақ", "Самса",
                                              "Салат", "Борщ", "Кофе", "Чай", "Сок", "Пирог", "Торт", "Хлеб"};
    static const char* const second_words[] = {"домашний", "острый", "большой", "малый", "қазақша", "фирменный", "с сыром",
                                               "по-узбекски", "из баранины", "куриный", "овощной", "сладкий"};
    return QStringLiteral("%1 %2 №%3")
        .arg(QString::fromUtf8(first_words[id % 16]), QString::fromUtf8(second_words[id % 12]))
        .arg(id);
}

inline bool exec_all(QSqlDatabase& db, const QString& sql, const QList<QVariantList>& rows)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return false;
    for (const QVariantList& r : rows) {
        for (int i = 0; i < r.size(); ++i)
            q.bindValue(i, r[i]);
        if (!q.exec())
            return false;
    }
    return true;
}

// Fills the reference tables of a database that has the local schema.
inline bool fill(QSqlDatabase& db)
{
    if (!db.transaction())
        return false;
    QList<QVariantList> items;
    QList<QVariantList> remains;
    QList<QVariantList> stops;
    for (int id = 1; id <= item_count; ++id) {
        const QString name = item_name(id);
        items << QVariantList{id, name, search_upper(name), 100 + id % 5000, QString::number(id)};
        remains << QVariantList{id, id % 50, warehouse_id};
        if (id % 997 == 0)
            stops << QVariantList{id, id};
    }
    QList<QVariantList> typed;
    for (int id = 1000; id < item_count; id += 1000)
        typed << QVariantList{id, id, 50 + id % 100};
    QSqlQuery q(db);
    const bool ok =
        exec_all(db, QStringLiteral("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted,idout)"
                                    " VALUES (?,0,0,?,?,?,1,0,?)"), items)
        && exec_all(db, QStringLiteral("INSERT INTO temp_remains (item_id,quantity,warehouseid) VALUES (?,?,?)"), remains)
        && exec_all(db, QStringLiteral("INSERT INTO d_stop_list (id,menu_item_id) VALUES (?,?)"), stops)
        && exec_all(db, QStringLiteral("INSERT INTO r_prices_types (id,itemid,pricetypeid,price,dt) VALUES (?,?,1,?,'2026-01-01 00:00:00')"),
                    typed)
        && q.exec(QStringLiteral("INSERT INTO s_time_price (id,name,datebegin,dateend,timestart,timeend,one,two,three,four,five,six,seven)"
                                 " VALUES (1,'Обед','2026-01-01 00:00:00','2026-12-31 23:59:59','00:00:00','23:59:59',1,1,1,1,1,1,1)"))
        && q.exec(QStringLiteral("INSERT INTO t_time_price_ap (id,timepriceid,idautomatedpoint) VALUES (1,1,%1)").arg(point_id))
        && q.exec(QStringLiteral("INSERT INTO t_time_price_items (id,timepriceid,itemid,price) VALUES (1,1,5,90)"));
    return ok ? db.commit() : (db.rollback(), false);
}

}  // namespace large_catalogue
