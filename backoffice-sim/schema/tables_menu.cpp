#include "schema/table_blocks.h"

namespace schema {

// Menu, items, prices and stock marks the sales window reads.
void append_menu_tables(QList<Table>& t)
{
    // The item catalogue: groups and items in one tree (parentid). search_item_name is the
    // upper-cased copy of name that name searches compare with; idout is the item code typed at
    // the till and printed on scale labels, plu the item card's scale code.
    t.append({QStringLiteral("s_items"), 17, Key::ServerId, {
        integer("parentid").def("0"),
        flag("isgroup"),
        text("name", 255),
        text("search_item_name", 255),
        real("price").def("0"),
        integer("i_printer").def("0"),
        flag("weight"),
        flag("complex"),
        flag("isservice"),
        flag("i_useInMenu"),
        flag("mark_deleted"),
        text("articul", 100),
        text("mainShtrih", 100),
        integer("plu").def("0"),
        text("idout", 50),
        long_text("description"),
        integer("cook_time").def("0"),
        integer("measurement").def("0"),
        real("critical_min").def("0"),
    }});

    // Menus designed in the back office; a workplace with a menu sells only its rows.
    t.append({QStringLiteral("s_menu"), 18, Key::ServerId, {
        text("name", 255),
    }});

    // Rows of a menu: its own tree (parentid points at another row of the same menu), its own
    // name, price and kitchen printer for each item.
    t.append({QStringLiteral("t_menu_items"), 19, Key::ServerId, {
        integer("menuid").def("0"),
        integer("parentid").def("0"),
        integer("itemid").def("0"),
        flag("isgroup"),
        text("name", 255),
        real("price").def("0"),
        integer("printer").def("0"),
    }});

    // Items that are gift certificates, with their nominal.
    t.append({QStringLiteral("s_certificates"), 20, Key::ServerId, {
        integer("itemid").def("0"),
        text("name", 255),
        real("sum").def("0"),
    }});

    // Items that ran out, put on the list at this workplace; one row per item.
    t.append({QStringLiteral("d_stop_list"), 21, Key::LocalId, {
        integer("employeeid").def("0"),
        integer("apid").def("0"),
        integer("menu_item_id").required().unique_key(),
    }});

    // Time-of-day prices: a period of dates, a time window of the day ("HH:MM:SS") and the week
    // days (one = Monday ... seven = Sunday) on which the prices of t_time_price_items apply.
    t.append({QStringLiteral("s_time_price"), 22, Key::ServerId, {
        text("name", 255),
        datetime("datebegin"),
        datetime("dateend"),
        text("timestart", 8),
        text("timeend", 8),
        flag("one"),
        flag("two"),
        flag("three"),
        flag("four"),
        flag("five"),
        flag("six"),
        flag("seven"),
    }});

    // The trading points a time-of-day price applies to.
    t.append({QStringLiteral("t_time_price_ap"), 23, Key::ServerId, {
        integer("timepriceid").def("0"),
        integer("idautomatedpoint").def("0"),
    }});

    t.append({QStringLiteral("t_time_price_items"), 24, Key::ServerId, {
        integer("timepriceid").def("0"),
        integer("itemid").def("0"),
        real("price").def("0"),
    }});

    // Price types (wholesale, staff ...) and their dated prices per item.
    t.append({QStringLiteral("s_prices_types"), 25, Key::ServerId, {
        text("name", 255),
    }});

    t.append({QStringLiteral("r_prices_types"), 26, Key::ServerId, {
        integer("itemid").def("0"),
        integer("pricetypeid").def("0"),
        real("price").def("0"),
        datetime("dt"),
    }});

    // Extra barcodes of an item. A row without a barcode is a unit of measurement the item is
    // sold in, with its own price.
    t.append({QStringLiteral("s_shtrih"), 27, Key::ServerId, {
        integer("itemid").def("0"),
        text("shtrih", 100),
        integer("measureid").def("0"),
        real("price").def("0"),
    }});

    t.append({QStringLiteral("s_units_of_measurement"), 28, Key::ServerId, {
        text("name", 100),
    }});

    // Scale PLU numbers: the row id is the PLU number of the item.
    t.append({QStringLiteral("s_items_plu"), 29, Key::ServerId, {
        integer("item_id").def("0"),
    }});

    // Service and discount percentages a discount scheme sets for an item or a whole group.
    t.append({QStringLiteral("t_discount_items"), 30, Key::ServerId, {
        integer("discountid").def("0"),
        integer("itemid").def("0"),
        integer("servicepercent").def("0"),
        integer("discountpercent").def("0"),
    }});

    // Discount schemes: percent, fixed sum or certificate, and where each applies. Added after
    // version 64 shipped, so it takes a number above it.
    t.append({QStringLiteral("s_discount"), 71, Key::ServerId, {
        text("name", 255),
        integer("percentvalue").def("0"),
        flag("usediscountsincafe"),
        flag("usediscountsinfastfood"),
        flag("useserviceincafe"),
        integer("servicepercent").def("0"),
        flag("useserviceinfastfood"),
        flag("usePositionDiscount"),
        flag("usecertificates"),
        integer("certificateid").def("0"),
        flag("useCumulativeDiscount"),
        real("sumForCumulativeDiscount").def("0"),
        flag("usesumdiscount"),
        real("sumvalue").def("0"),
        flag("usegiftsincafe"),
        flag("usegiftsinfastfood"),
        flag("usebalanceinfastfood"),
        flag("usebalanceincafe"),
        flag("useCumulativeSystemInFastFood"),
        flag("useCumulativeSystemInCafe"),
    }});

    // Combo items: an item flagged complex is sold as picks from its groups. Each group asks for
    // mincount to maxcount picks, adds its surcharge (price) to every pick and may name a default
    // pick (an s_combo_items id). Added after 87 was taken, at 90 and up.
    t.append({QStringLiteral("s_combo_groups"), 90, Key::ServerId, {
        integer("itemid").def("0"),
        text("name", 255),
        real("price").def("0"),
        integer("mincount").def("0"),
        integer("maxcount").def("0"),
        integer("defaultitem").def("0"),
    }});

    // What a combo group offers: an item at its price inside the combo, cooked by a kitchen division.
    t.append({QStringLiteral("s_combo_items"), 91, Key::ServerId, {
        integer("idcombogroup").def("0"),
        integer("itemid").def("0"),
        real("price").def("0"),
        integer("printer").def("0"),
    }});

    // Prepared notes for the kitchen: for one item (itemid = the item), for the items of a group
    // (itemid = the group) or for every item (itemid 0 or -2).
    t.append({QStringLiteral("s_note"), 92, Key::ServerId, {
        text("name", 255),
        integer("itemid").def("0"),
    }});
}

}  // namespace schema
