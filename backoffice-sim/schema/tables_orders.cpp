#include "schema/table_blocks.h"

namespace schema {

// Orders, their lines and what is stored with them.
void append_order_tables(QList<Table>& t)
{
    (void)t;
}

}  // namespace schema
