#include "schema/table_blocks.h"

namespace schema {

// Printers and what printing reads.
void append_print_tables(QList<Table>& t)
{
    // Printers of the point; sysname is the printer's name on the workstation (a CUPS name, or
    // "pdf:<folder>" for a folder that receives PDF files).
    t.append({QStringLiteral("s_printers"), 60, Key::ServerId, {
        text("sysname", 255),
        text("name", 255),
    }});

    // Kitchen divisions (kitchen, bar...) and the printer of each; order lines keep their
    // division in t_order.printerid.
    t.append({QStringLiteral("s_subdivision"), 61, Key::ServerId, {
        text("name", 255),
        integer("printerid").def("0"),
    }});

    t.append({QStringLiteral("s_types_of_payment"), 62, Key::ServerId, {
        text("name", 255),
    }});

    // Tables and other objects orders are taken on.
    t.append({QStringLiteral("s_objects"), 63, Key::ServerId, {
        text("name", 255),
        // Service charge of orders on this object; negative: the workplace's own percent.
        integer("servicepercent").def("0").added_in(70),
        // The hall (s_location) the object stands in.
        integer("locationid").def("0").added_in(96),
        // Power-relay channel of the object, set in the hall designer on this workstation.
        integer("pos_port").def("0").added_in(97).workstation_only(),
    }});

    // Halls that group the objects.
    t.append({QStringLiteral("s_location"), 95, Key::ServerId, {
        text("name", 255),
    }});

    // The hall map: one row per object placed on it, with its position and size in pixels inside
    // the map (a size of 0 takes the designer's default) and its corner rounding.
    t.append({QStringLiteral("t_object_design"), 98, Key::LocalId, {
        text("name", 255),
        integer("objectid").def("0").unique_key(),
        integer("x").def("0"),
        integer("y").def("0"),
        integer("status").def("0"),
        integer("object_h").def("0"),
        integer("object_w").def("0"),
        integer("object_shape").def("0"),
    }});

    // Open orders sitting on an object (several may share one); emptied when the shift closes.
    t.append({QStringLiteral("t_object_design_link"), 99, Key::LocalId, {
        integer("orderid").def("0"),
        integer("objectid").def("0"),
    }});

    // Accumulated sums of clients per trading point.
    t.append({QStringLiteral("r_client_sum"), 64, Key::ServerId, {
        integer("clientid").def("0"),
        integer("idap").def("0"),
        real("summa").def("0"),
    }});

    // The print queue of a shared database: terminals that cannot print ask the print server
    // (the workstation with print_serv_android "1") for documents of an order. status: 1 kitchen
    // tickets, 2 pre-bill, 3 paid-bill copy, -1 refusal tickets.
    t.append({QStringLiteral("r_print_order"), 94, Key::LocalId, {
        integer("orderid").def("0"),
        integer("status").def("0"),
    }});
}

}  // namespace schema
