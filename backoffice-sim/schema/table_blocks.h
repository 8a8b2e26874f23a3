#pragma once

#include "schema/local_schema.h"

// Building blocks of the table definition, shared by the files that hold each area's tables.
//
// Structure versions 1-64 were given by area:
//   1-16   start-up, logins, sessions, shifts, journals (local_schema.cpp)
//   17-39  menu and item lookup (tables_menu.cpp)
//   40-59  stored orders (tables_orders.cpp)
//   60-69  printing (tables_print.cpp)
// A workstation receives only the scripts above the version it has, and databases at version 64
// exist. So from now on every new table or added column takes the next number above the highest
// one in use (70: s_objects.servicepercent, 71: s_discount), whatever its area; numbers are never
// reused or renumbered once shipped. 80-87 are the clients' card, group and balance columns and
// tables (local_schema.cpp); 90-92 the combo and note tables; 93 the deposit payment type;
// 94 the print queue (tables_print.cpp); 95-99 the halls and the hall map (tables_print.cpp).
namespace schema {

inline Column col(const QString& name, ColumnType type, int length = 0, int scale = 0)
{
    Column c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.scale = scale;
    return c;
}
inline Column integer(const QString& name) { return col(name, ColumnType::Integer); }
inline Column bigint(const QString& name) { return col(name, ColumnType::BigInt); }
inline Column real(const QString& name) { return col(name, ColumnType::Double); }
inline Column decimal(const QString& name, int precision, int scale) { return col(name, ColumnType::Decimal, precision, scale); }
inline Column text(const QString& name, int length) { return col(name, ColumnType::Text, length); }
inline Column long_text(const QString& name) { return col(name, ColumnType::LongText); }
inline Column datetime(const QString& name) { return col(name, ColumnType::DateTime); }
inline Column date(const QString& name) { return col(name, ColumnType::Date); }
// 0/1 switches the back office sends; a missing value reads as off.
inline Column flag(const QString& name) { return integer(name).def(QStringLiteral("0")); }

void append_menu_tables(QList<Table>& t);
void append_order_tables(QList<Table>& t);
void append_print_tables(QList<Table>& t);

}  // namespace schema
