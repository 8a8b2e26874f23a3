/*
 * Supplies the demo cafe's printer reference data: two s_printers rows whose sysname is a pdf:
 * folder, and two s_subdivision rows that point the kitchen and bar divisions at them through
 * printerid.
 */
#include "demo/demo_printers.h"

namespace demo {

QList<Row> printer_rows()
{
    return {
        {QStringLiteral("s_printers"), {{"id", 1}, {"sysname", kitchen_printer}, {"name", QStringLiteral("Кухня")}}},
        {QStringLiteral("s_printers"), {{"id", 2}, {"sysname", bar_printer}, {"name", QStringLiteral("Бар")}}},
        {QStringLiteral("s_subdivision"), {{"id", kitchen_division}, {"name", QStringLiteral("Кухня")}, {"printerid", 1}}},
        {QStringLiteral("s_subdivision"), {{"id", bar_division}, {"name", QStringLiteral("Бар")}, {"printerid", 2}}},
    };
}

}  // namespace demo
