#include "sales_fixture.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"
#include "sales/customer_display.h"
#include "schema/local_schema.h"

#include <QSqlQuery>

void SalesFixture::SetUp()
{
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    QSqlDatabase main = db();
    ASSERT_EQ(schema::create_local_schema(main, engine()), QString());
    ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
    run("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_useInMenu,mark_deleted,idout) "
        "VALUES (9001,0,0,'Пакет','ПАКЕТ',0,1,0,'9001')");

    workplace_config = WorkplaceConfig{};
    workplace_config.no_menu = true;
    workplace_config.cash_client_id = demo::account().cash_client_id;
    app_state.idap = demo::account().point_id;
    app_state.wpid = demo::account().workplaces.at(0).id;
    app_state.employee_id = 21;
    app_state.employee_name = "Анна Администратор";
    app_state.interface_code = 4;
    CustomerDisplay::instance().reset();
    ASSERT_TRUE(open_change());
}

void SalesFixture::TearDown()
{
    workplace_config = WorkplaceConfig{};
    app_state.employee_id = 0;
    app_state.employee_name.clear();
    app_state.interface_code = 0;
    app_state.idap = app_state.wpid = 0;
    EngineTest::TearDown();
}

void SalesFixture::run(const QString& sql, const QVariantList& values)
{
    ASSERT_EQ(db_test::exec(db(), sql, values), QString());
}

menu_struct SalesFixture::menu_row(int item_id) const
{
    const menu_context ctx = current_menu_context();
    for (int folder = 0; folder <= 7; ++folder) {  // the demo's folders
        menu_store_type rows;
        menu_sql(ctx, rows, folder);
        for (const menu_struct& r : rows)
            if (r.item_id == item_id && r.isgroup == 0)
                return r;
    }
    ADD_FAILURE() << "no menu row for item " << item_id;
    return {};
}

QStringList SalesFixture::journal() const
{
    QStringList lines;
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    q.exec("SELECT front_descr, type FROM z_logs ORDER BY id");
    while (q.next())
        lines << q.value(0).toString() + "|" + q.value(1).toString();
    return lines;
}
