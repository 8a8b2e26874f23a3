#include "schema/table_blocks.h"

namespace schema {

// Printers and what printing reads.
void append_print_tables(QList<Table>& t)
{
    (void)t;
}

}  // namespace schema
