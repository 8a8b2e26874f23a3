/*
 * Sets up the schema fixture with no device driver maker, clears the maker again before teardown,
 * and asserts that each statement run succeeds.
 */
#include "workplace_db_test.h"

#include "data/workplace_config.h"

void WorkplaceDbTest::SetUp()
{
    LocalSchemaTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    set_device_driver_maker({});
}

void WorkplaceDbTest::TearDown()
{
    set_device_driver_maker({});
    LocalSchemaTest::TearDown();
}

void WorkplaceDbTest::run(const QString& sql, const QVariantList& values)
{
    ASSERT_EQ(db_test::exec(db(), sql, values), QString());
}
