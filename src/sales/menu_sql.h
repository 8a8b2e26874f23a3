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

// "?,?,?" for n values.
QString placeholders(int n);

// Item ids are bound in chunks of this many (SQLite limits the number of bound values).
inline constexpr int id_chunk = 500;

}  // namespace menu_sql_text
