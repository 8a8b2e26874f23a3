#pragma once

#include "print/report.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The order queries printed documents (and fiscal receipts) are filled from. Each statement
// takes the order id as its one bound value; the dialect follows the connection.
namespace order_print {

// One row: the header of an order with its client, table, employee, payment and trading point.
QString order_header_query(const QSqlDatabase& con);
// Top-level lines grouped by item, combo contents, note and price, in the order they were added.
// note_in_order appends the line note to the name; no_combo_staff leaves out combo components.
QString order_lines_query(const QSqlDatabase& con, bool note_in_order, bool no_combo_staff);

// A field as people read it: dates in the program's format, numbers without trailing zeros.
QString text_of(const QVariant& v);

// Runs them. false with the database's error text when the query fails; a missing order gives
// an empty row map (header) or no rows (lines) and true.
bool read_order_header(const QSqlDatabase& con, int order_id, QVariantMap& row, QString& error);
bool read_order_lines(const QSqlDatabase& con, int order_id, bool note_in_order, bool no_combo_staff,
                      report::Dataset& rows, QString& error);

// Kitchen tickets. sub: new items (quantity > 0), else refused items (quantity < 0).
QString kitchen_head_query();
QString kitchen_printers_query();
QString kitchen_lines_query(const QSqlDatabase& con, bool sub);      // binds order id, printer id
QString kitchen_line_ids_query(bool sub);                             // binds order id, printer id

// Runs a query with bound values into a dataset.
bool read_rows(const QSqlDatabase& con, const QString& sql, const QVariantList& values, report::Dataset& rows,
               QString& error);

}  // namespace order_print
