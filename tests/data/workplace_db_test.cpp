#include "workplace_db_test.h"

#include "core/app_state.h"
#include "data/workplace_config.h"
#include "schema/local_schema.h"

namespace {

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
    QSqlDatabase main = db();
    ASSERT_EQ(schema::create_local_schema(main, engine()), QString());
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
