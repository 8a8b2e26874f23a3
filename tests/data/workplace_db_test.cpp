#include "workplace_db_test.h"

#include "core/app_state.h"
#include "data/workplace_config.h"

namespace {

// Until the shared schema definition is available: the columns these tests touch.
QStringList tables(bool mysql)
{
    const QString key = mysql ? QStringLiteral("id int NOT NULL PRIMARY KEY") : QStringLiteral("id integer PRIMARY KEY");
    const QString local_key = mysql ? QStringLiteral("id int NOT NULL AUTO_INCREMENT PRIMARY KEY")
                                    : QStringLiteral("id integer PRIMARY KEY AUTOINCREMENT NOT NULL");
    const QString dt = mysql ? QStringLiteral("datetime") : QStringLiteral("datetime");
    QStringList flags_ap;
    for (const char* c : {"useFR", "useservicepercent", "printsubordinfastfood", "printsubord", "printorder",
                          "printorderpay", "zreportonclose", "doNotUseMenuDesign", "askCount", "uselocation",
                          "usechoosetable", "askguestcount", "waitercantakepayment", "useCumulativeSystem",
                          "useChangePrice", "delete_orders", "useTableDesign", "SearchInMenu", "with_gifts",
                          "warn_about_remains", "blockZeroSale", "alwaysUseNote", "useURV", "rememberAboutDiscount",
                          "switchOffCompAfterClose", "cash_can_change_order", "choose_price_type_front",
                          "not_allow_negative_remains_sale", "allowdividepaytype", "menuid", "cashid", "slipid",
                          "cashclientid", "slipclientid", "servicepercent", "warehouseid", "giftpaytype",
                          "old_price_id", "idpointurv", "sell_price_id", "defaultFolderDuringAddClient",
                          "buy_price_id"})
        flags_ap << QString::fromLatin1(c) + QStringLiteral(" int DEFAULT 0");
    for (const char* c : {"pwdexit", "pwdChangePrice", "pwdDivide", "pwdreturn", "pwdStopList", "pwdorderunlock",
                          "pwdReportItogoviyReport", "pwdDiscount", "pwdservicepercent", "pwdclient",
                          "pwdDeleteFromOrder", "pwdrefuse", "pwdReportAktReal", "pwdReportRemains",
                          "pwdReportMaterial"})
        flags_ap << QString::fromLatin1(c) + QStringLiteral(" varchar(255)");
    QStringList rights;
    for (const char* c : {"can_add_client", "can_change_employee", "can_div_order", "can_move_items",
                          "can_object_design", "can_print_label", "can_return", "can_stop_list", "can_unblock_order",
                          "can_add_money", "can_take_money", "view_report_cash", "view_total_report", "view_x_report",
                          "can_change_note", "can_discount", "can_service", "can_view_client", "can_delete_row",
                          "can_refuse_row", "view_akt", "view_refuse_report", "view_remainder_report",
                          "view_material_report", "view_return_report", "view_salon_report"})
        rights << QString::fromLatin1(c) + QStringLiteral(" int DEFAULT 0");
    return {
        "CREATE TABLE s_automated_point (" + key + ", name varchar(255), jTimeStart " + dt + ", jTimeEnd " + dt + ", "
            + flags_ap.join(", ") + ")",
        "CREATE TABLE s_clients (" + key + ", name varchar(255))",
        "CREATE TABLE s_employee (" + key + ", name varchar(255), password varchar(255), mark_deleted int DEFAULT 0, "
            "isuser int DEFAULT 0, isonline int DEFAULT 0, lastaction int)",
        "CREATE TABLE t_employee_interface (" + key + ", employeeid int NOT NULL DEFAULT 0, rollid int NOT NULL DEFAULT 0)",
        "CREATE TABLE t_employee_workplace (" + key + ", employeeid int NOT NULL DEFAULT 0, wpid int NOT NULL DEFAULT 0)",
        "CREATE TABLE s_interfaces (" + key + ", value int DEFAULT 0, name varchar(255))",
        "CREATE TABLE t_employee_front_rights (" + key + ", empid int NOT NULL DEFAULT 0, " + rights.join(", ") + ")",
        "CREATE TABLE s_pointurv (" + key + ", name varchar(255), id_location int DEFAULT 0)",
        "CREATE TABLE t_workplace (" + local_key + ", workplaceid int NOT NULL UNIQUE, login varchar(255), "
            "password varchar(255), isonline int, lastaction int, cashid int, bankid int, typeinoutid int)",
        "CREATE TABLE d_changes (" + local_key + ", dtopen " + dt + ", dtclosed " + dt + ", employeeid int DEFAULT 0, "
            "idautomated_point int DEFAULT 0, idworkplace int DEFAULT 0, closed int DEFAULT 0, idlink int, note text)",
    };
}

void reset_workplace_state()
{
    app_state.wpid = 0;
    app_state.idap = 0;
    app_state.employee_id = 0;
    app_state.no_config = false;
    app_state.sync_thread = nullptr;
    workplace_config = WorkplaceConfig{};
    set_device_driver_maker({});
}

}  // namespace

void WorkplaceDbTest::SetUp()
{
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    reset_workplace_state();
    for (const QString& sql : tables(mysql()))
        run(sql);
}

void WorkplaceDbTest::TearDown()
{
    reset_workplace_state();
    EngineTest::TearDown();
}

void WorkplaceDbTest::run(const QString& sql, const QVariantList& values)
{
    ASSERT_EQ(db_test::exec(db(), sql, values), QString());
}
