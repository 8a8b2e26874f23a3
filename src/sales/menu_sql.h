#pragma once

#include "sales/menu.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Pieces of SQL the menu files share: "now" as the program's clock gives it (bound, never the
// database's own clock, so tests can fix the time) and the dialect differences.
namespace menu_sql_text {

// current_time() as "yyyy-MM-dd HH:mm:ss".
QString now_text();
// "col <= now" that reads stored dates whatever their text form (SQLite keeps them as text).
QString not_after_now(const menu_context& ctx, const QString& column);
QString not_before_now(const menu_context& ctx, const QString& column);

// Runs the statement on ctx.db, forward only; false with the error in q.lastError().
bool run(const menu_context& ctx, QSqlQuery& q, const QString& sql, const QVariantList& values = {});

// The column of the item a menu row stands for: the menu position's item, or the catalogue row.
QString item_column(const menu_context& ctx);
// Join of the time-of-day prices of the time price id (current_time_price_id), nothing for 0;
// its value is appended to values. price_column is then the price in force: the timed price of
// the item where it has one, else the menu position's (or the catalogue's) own price. Every way
// of finding an item prices it through these two.
QString time_price_join(const menu_context& ctx, int time_price_id, QVariantList& values);
QString price_column(const menu_context& ctx, int time_price_id);

// "?,?,?" for n values.
QString placeholders(int n);

// Item ids are bound in chunks of this many (SQLite limits the number of bound values).
inline constexpr int id_chunk = 500;

}  // namespace menu_sql_text
