/*
 * These tests run on both the sqlite and mysql engines. They check how the idap and workplace ids
 * are read from options and written back together with the database name, how the synchronising
 * workplace is chosen, and how the current shift is found. Each test sets app_state, options or
 * local settings directly, calls an identity function and reads the result back from the database
 * or settings. Failures must come back as returned strings, with no prompt shown.
 */
#include "workplace_db_test.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_identity.h"

using db_test::scalar;

using WorkplaceIdentity = WorkplaceDbTest;

TEST_P(WorkplaceIdentity, TradingPointComesFromTheOptionAndStaysWithoutOne)
{
    // No idap option is stored yet, so get_IDAP_WPID must leave the value already in memory.
    app_state.idap = 5;
    get_IDAP_WPID();
    EXPECT_EQ(app_state.idap, 5) << "no option: the id in memory stays";

    set_option("idap", "12");
    get_IDAP_WPID();
    EXPECT_EQ(app_state.idap, 12);
}

TEST_P(WorkplaceIdentity, WriteStoresPointWorkplaceAndDatabaseNameFromTheLocalCopy)
{
    // The login of the t_workplace row for id 4 is what the write must copy into sqlite_base_name,
    // replacing the stale "old".
    run("INSERT INTO t_workplace (workplaceid,login,password) VALUES (?,?,?)", {4, "kassa.cafe", "x"});
    set_local_setting("sqlite_base_name", "old");

    ASSERT_EQ(write_IDAP_WPID(db(), 7, 4), QString());
    EXPECT_EQ(get_option("idap", "none"), "7");
    EXPECT_EQ(get_local_setting("workplace"), "4");
    EXPECT_EQ(get_local_setting("sqlite_base_name"), "kassa.cafe");

    // The next report updates the one option row.
    ASSERT_EQ(write_IDAP_WPID(db(), 8, 4), QString());
    EXPECT_EQ(get_option("idap", "none"), "8");
    // A second write updates the existing row instead of adding one, so exactly one idap row is
    // left in c_base.
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM c_base WHERE key_name='idap'").toInt(), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(WorkplaceIdentity, WriteWithoutLocalCopyEmptiesTheDatabaseName)
{
    // No t_workplace row exists for id 4, so the stored name must be removed rather than kept.
    set_local_setting("sqlite_base_name", "kassa.cafe");
    ASSERT_EQ(write_IDAP_WPID(db(), 7, 4), QString());
    EXPECT_EQ(get_local_setting("sqlite_base_name", "<empty>"), "<empty>");
    EXPECT_EQ(get_local_setting("workplace"), "4");
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(WorkplaceIdentity, WriteFailureIsReturned)
{
    // Dropping c_base makes the first write step fail. The error must name that table, and the
    // workplace setting must stay unwritten.
    run("DROP TABLE c_base");
    const QString error = write_IDAP_WPID(db(), 7, 4);
    EXPECT_TRUE(error.contains("c_base")) << error.toStdString();
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the caller shows it";
    EXPECT_EQ(get_local_setting("workplace", "none"), "none") << "nothing after the failed step";
}

TEST_P(WorkplaceIdentity, FirstWorkplaceRecordsItselfAsTheSynchronisingOne)
{
    app_state.wpid = 0;
    EXPECT_FALSE(is_sync_workplace()) << "a workplace without an id cannot claim the synchronisation";
    EXPECT_EQ(get_option("who_sync", "none"), "none");

    app_state.wpid = 4;
    EXPECT_TRUE(is_sync_workplace());
    EXPECT_EQ(get_option("who_sync", "none"), "4");
    EXPECT_TRUE(is_sync_workplace()) << "asking again";

    // The first claimant, 4, stays in who_sync, and every other id is refused until
    // set_sync_workplace hands the role over.
    app_state.wpid = 9;  // a second workstation on the same database
    EXPECT_FALSE(is_sync_workplace());
    EXPECT_EQ(get_option("who_sync", "none"), "4");

    set_sync_workplace(9);
    EXPECT_TRUE(is_sync_workplace());
    app_state.wpid = 4;
    EXPECT_FALSE(is_sync_workplace());
}

TEST_P(WorkplaceIdentity, CurrentShiftIdlinkAndStatus)
{
    app_state.idap = 7;
    EXPECT_EQ(get_change_id(), 0);
    EXPECT_EQ(get_change_idlink(), 0);
    EXPECT_EQ(get_change_status(), 1) << "no shift counts as closed";

    // Point 7 has a closed shift and then an open one. Its current shift is its highest id, whose
    // NULL idlink reads as 0. Point 8's row must not interfere.
    run("INSERT INTO d_changes (idautomated_point,closed,idlink) VALUES (7,1,41)");
    run("INSERT INTO d_changes (idautomated_point,closed,idlink) VALUES (7,0,NULL)");
    run("INSERT INTO d_changes (idautomated_point,closed,idlink) VALUES (8,1,99)");  // another point
    EXPECT_EQ(get_change_id(), scalar(db(), "SELECT max(id) FROM d_changes WHERE idautomated_point=7").toLongLong());
    EXPECT_EQ(get_change_idlink(), 0) << "not uploaded yet";
    EXPECT_EQ(get_change_status(), 0);

    run("UPDATE d_changes SET closed=1, idlink=55 WHERE idautomated_point=7 AND idlink IS NULL");
    EXPECT_EQ(get_change_idlink(), 55);
    EXPECT_EQ(get_change_status(), 1);

    app_state.idap = 8;
    // With idap set to 8, that point's only shift is current, so its idlink 99 is returned.
    EXPECT_EQ(get_change_idlink(), 99);
}

TEST_P(WorkplaceIdentity, UnreadableShiftAsksToTryAgain)
{
    app_state.idap = 7;
    run("DROP TABLE d_changes");
    // A result of -1 marks an unreadable shift table, apart from 1 for no shift and 0 for an open
    // one. The idlink falls back to 0.
    EXPECT_EQ(get_change_status(), -1);
    EXPECT_EQ(get_change_idlink(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkplaceIdentity, ::testing::Values("sqlite", "mysql"), EngineName());
