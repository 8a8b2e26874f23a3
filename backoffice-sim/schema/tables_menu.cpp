#include "schema/table_blocks.h"

namespace schema {

// Menu, items, prices and stock marks the sales window reads.
void append_menu_tables(QList<Table>& t)
{
    (void)t;
}

}  // namespace schema
