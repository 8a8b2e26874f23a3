#include "schema/table_blocks.h"

namespace schema {
namespace {

// Order header columns. The deferred orders' table has the same shape so that one set of
// statements serves both.
QList<Column> order_header_columns()
{
    return {
        integer("idout").def("0"),  // number shown to people, counted per shift
        datetime("creationdt"),
        integer("t_certificate_id").def("0"),
        integer("parentid").def("0"),  // the order this one returns or was split from
        integer("changeid").def("0"),
        integer("employeeid").def("0"),
        integer("clientid").def("0"),
        integer("objectid").def("0"),
        integer("discountid").def("0"),
        integer("servicepercent").def("0"),
        integer("discountpercent").def("0"),
        real("discountsum").def("0"),
        real("servicesum").def("0"),
        real("totalsum").def("0"),
        flag("printed"),
        flag("closed"),  // 1 paid
        integer("guestcount").def("0"),
        integer("idautomated_point").def("0"),
        integer("wpid").def("0"),
        long_text("note"),
        text("barcode", 20),
        datetime("dtclose"),
        integer("paymentid").def("0"),  // 0 with a mixed payment (t_order_price_type rows)
        integer("emp_pay").def("0"),
        real("sumfromclient").def("0"),
        integer("request_id").def("0"),  // delivery request the order was made from
        integer("idlink"),         // back-office id of the closed order once uploaded
        integer("idlink_online"),  // back-office id of the open order's last upload
    };
}

// Order line columns. A combo component is a row of the same table whose parentid is the row id
// of its combo line (0 for a line); coocked < 0 marks a refusal of the row -coocked.
QList<Column> order_line_columns()
{
    return {
        datetime("dt"),
        integer("orderid").def("0"),
        integer("parentid").def("0"),
        integer("itemid").def("0"),
        long_text("note"),
        integer("printerid").def("0"),
        flag("complex"),
        real("price").def("0"),
        real("sum").def("0"),
        real("quantity").def("0"),
        real("servicesum").def("0"),
        real("discountsum").def("0"),
        real("salesum").def("0"),
        flag("printed"),
        integer("measure_id").def("0"),
        integer("coocked").def("0"),
        integer("idlink"),
    };
}

}  // namespace

// Orders, their lines and what is stored with them.
void append_order_tables(QList<Table>& t)
{
    // Orders; unsent while idlink (idlink_online for open orders) is empty.
    t.append({QStringLiteral("d_order"), 12, Key::LocalId, order_header_columns()});

    t.append({QStringLiteral("t_order"), 40, Key::LocalId, order_line_columns()});

    // Deferred orders, kept apart until they are saved for real.
    t.append({QStringLiteral("d_order_temp"), 41, Key::LocalId, order_header_columns()});
    t.append({QStringLiteral("t_order_temp"), 42, Key::LocalId, order_line_columns()});

    // One row per payment type of a mixed payment; isgroup 0 cash, 1 card, -1 other.
    t.append({QStringLiteral("t_order_price_type"), 43, Key::LocalId, {
        integer("isgroup").def("0"),
        integer("orderid").def("0"),
        integer("pricetypeid").def("0"),
        real("sum").def("0"),
        real("sum_client").def("0"),
    }});

    // Messages for the manager (sales with a discount, shift events).
    t.append({QStringLiteral("z_manage_msg"), 44, Key::LocalId, {
        integer("workplace_id").def("0"),
        integer("change_id").def("0"),
        text("title_msg", 255),
        long_text("msg"),
        datetime("dt"),
        integer("idlink"),
    }});

    // Fiscal numbers of paid orders as the fiscal device or service returned them.
    t.append({QStringLiteral("d_ofd_numbers"), 45, Key::LocalId, {
        integer("order_id").def("0"),
        text("ofd_number", 100),
        text("cash_type", 50),
    }});
}

}  // namespace schema
