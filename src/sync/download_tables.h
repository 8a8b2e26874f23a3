#pragma once

#include <QString>
#include <QStringList>

// The reference tables the back office owns, in the order their state is reported to it. Both
// sides use this list: the workstation takes over only these tables, the development back office
// serves only these.
namespace download_tables {

inline const QStringList& reference_tables()
{
    static const QStringList names{
        QStringLiteral("s_automated_point"), QStringLiteral("s_clients"), QStringLiteral("s_employee"),
        QStringLiteral("t_employee_interface"), QStringLiteral("t_employee_workplace"), QStringLiteral("s_interfaces"),
        QStringLiteral("s_items"), QStringLiteral("s_objects"), QStringLiteral("s_location"),
        QStringLiteral("s_printers"), QStringLiteral("s_subdivision"), QStringLiteral("s_types_of_payment"),
        QStringLiteral("s_menu"), QStringLiteral("t_menu_items"), QStringLiteral("s_note"),
        QStringLiteral("s_discount"), QStringLiteral("t_discount_clients"), QStringLiteral("t_discount_ap"),
        QStringLiteral("t_discount_items"), QStringLiteral("s_combo_groups"), QStringLiteral("s_combo_items"),
        QStringLiteral("s_certificates"), QStringLiteral("r_prices_types"), QStringLiteral("s_prices_types"),
        QStringLiteral("s_prices_types_link"), QStringLiteral("s_time_price"), QStringLiteral("t_time_price_ap"),
        QStringLiteral("t_time_price_items"), QStringLiteral("s_shtrih"), QStringLiteral("s_type_inout"),
        QStringLiteral("d_balance"), QStringLiteral("s_items_plu"), QStringLiteral("s_warehouse"),
        QStringLiteral("s_giftlevels"), QStringLiteral("s_gifts"), QStringLiteral("s_pointurv"),
        QStringLiteral("s_tarifs"), QStringLiteral("t_tarifs"), QStringLiteral("t_object_tarif"),
        QStringLiteral("s_units_of_measurement"), QStringLiteral("s_request_status"),
        QStringLiteral("t_employee_item_service"), QStringLiteral("t_employee_front_rights"),
        QStringLiteral("r_client_sum"), QStringLiteral("s_pictures"), QStringLiteral("t_discount_time"),
        QStringLiteral("chat"), QStringLiteral("s_email_report"), QStringLiteral("df_request"),
        QStringLiteral("tf_request"),
    };
    return names;
}

// Exact, case-sensitive: the name is used as it stands in SQL, so only the listed spelling passes.
inline bool is_reference_table(const QString& name) { return reference_tables().contains(name); }

}  // namespace download_tables
