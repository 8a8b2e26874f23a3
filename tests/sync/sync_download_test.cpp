// The reference-data download against the development back office, on both engines: a first run
// fills an empty database like the server's, later runs bring only what changed and remove what
// the server deleted; scripts, faults of the server, the reachability count and stock remains.
#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "core/search_text.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/reference_data.h"
#include "data/workplace_config.h"
#include "demo/demo_clients.h"
#include "demo/demo_data.h"
#include "schema/local_schema.h"
#include "sales/menu.h"
#include "support/backoffice_sim_fixture.h"
#include "support/demo_login.h"
#include "support/db_test_support.h"
#include "sync/download_tables.h"
#include "sync/tdm_sync.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using db_test::exec;
using db_test::log_lines_starting;
using db_test::scalar;

namespace {

// One value as text for comparing the server's copy with ours: NULL and "" are one (an empty
// field travels as NULL), numbers compare by value, dates without the ISO "T".
QString norm(const QVariant& v)
{
    // NULL and empty text both map to one marker, because an empty field travels as NULL.
    if (v.isNull())
        return QStringLiteral("<null>");
    // Dates are printed with a space, so an ISO value with "T" and a local one compare equal.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString s = v.toString();
    if (s.isEmpty())
        return QStringLiteral("<null>");
    bool number = false;
    // Text that parses as a number is printed with 15 significant digits, so "1.50" and 1.5 both
    // become "1.5".
    const double d = s.toDouble(&number);
    if (number)
        return QString::number(d, 'g', 15);
    // CRLF is folded to LF so that line endings of stored text do not count as a difference.
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// search_ columns are filled locally with upper-cased copies and are left out of comparisons with
// the server.
bool is_search_copy(const QString& column) { return column.startsWith(QLatin1String("search_")); }

class SyncDownload : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Each test starts its own back-office simulation and logs the demo account into the test
        // database. The program log is then cleared so that log assertions see only this test's
        // runs.
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        ASSERT_EQ(log_in_to_demo(sim, db(), false, true), "");
        ProgramLog::instance().clear();
    }
    void TearDown() override
    {
        // The HTTP client is a shared instance, so its cookies and login are dropped to keep the
        // next test from starting logged in.
        TDM_HTTP::instance().cookie_store().clear();
        TDM_HTTP::instance().forget_login();
        EngineTest::TearDown();
    }
    SyncConnections conn() const
    {
        return SyncConnections{db(), TDM_BASE::instance().dbLogs(), SyncWorkplace::current()};
    }
    void run() { TDM_SYNC::instance().sync(conn()); }

    // Reference tables the server has rows in.
    QStringList server_tables()
    {
        QStringList out;
        for (const QString& t : download_tables::reference_tables()) {
            // A table counts only if it exists on the server and has at least one row. The
            // server's catalogue is queried through sqlite_master.
            const QJsonArray r = sim.sql("SELECT count(*) AS n FROM sqlite_master WHERE type='table' AND name='" + t + "'");
            if (r.at(0).toObject().value("n").toInt() > 0 &&
                sim.sql("SELECT count(*) AS n FROM " + t).at(0).toObject().value("n").toInt() > 0)
                out << t;
        }
        return out;
    }
    // Paths of what arrived, and the type/table field of the download calls.
    QStringList calls(const QString& path, const QString& field)
    {
        QStringList out;
        // Walks every request the simulation recorded, in order, and collects the named field of
        // those sent to path.
        for (const QJsonValue& v : sim.requests())
            if (v.toObject().value("path").toString() == path)
                out << v.toObject().value("fields").toObject().value(field).toString();
        return out;
    }
    QStringList paths()
    {
        QStringList out;
        for (const QJsonValue& v : sim.requests())
            out << v.toObject().value("path").toString();
        return out;
    }
    // Every server row of the table is here with the same values (search copies aside).
    void expect_same_rows(const QString& table)
    {
        SCOPED_TRACE(table.toStdString());
        const QJsonArray theirs = sim.sql("SELECT * FROM " + table + " ORDER BY id");
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec("SELECT * FROM " + table + " ORDER BY id"));
        int n = 0;
        while (q.next()) {
            ASSERT_LT(n, theirs.size()) << "a row the server does not have";
            const QJsonObject row = theirs.at(n++).toObject();
            const QSqlRecord rec = q.record();
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (is_search_copy(it.key()))
                    continue;
                const int i = rec.indexOf(it.key());
                ASSERT_GE(i, 0) << it.key().toStdString();
                EXPECT_EQ(norm(q.value(i)), norm(it.value().toVariant()))
                    << it.key().toStdString() << " of id " << row.value("id").toInt();
            }
        }
        EXPECT_EQ(n, theirs.size());
    }

    BackofficeSim sim;
};

}  // namespace

TEST_P(SyncDownload, FirstRunFillsAnEmptyDatabaseLikeTheServer)
{
    // The database starts without reference tables, so the first run must create them.
    ASSERT_FALSE(db().tables().contains("s_employee"));
    run();

    // base_version keeps its default of "-1" unless the structure scripts ran.
    EXPECT_NE(get_option("base_version", "-1", db()), "-1") << "the server's structure scripts ran";
    const QStringList tables = server_tables();
    ASSERT_TRUE(tables.contains("s_employee") && tables.contains("s_automated_point") && tables.contains("s_interfaces"));
    for (const QString& t : tables) {
        expect_same_rows(t);
        // The option named after each table holds its last edit date, which later runs use to ask
        // only for newer rows.
        EXPECT_NE(get_option(t, "0", db()), "0") << t.toStdString() << ": its edit date is kept";
    }
    EXPECT_EQ(db_test::count(db(), "s_employee"), demo::account().employees.size());
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_employee WHERE id=22").toString(), "Борис Кассир");
    EXPECT_NE(get_option("dt_recieved", "", db()), "");
    // Search copies are ours, upper-cased.
    EXPECT_EQ(scalar(db(), "SELECT search_client_name FROM s_clients WHERE id=41").toString(),
              search_upper(demo::account().cash_client_name));
    ASSERT_TRUE(tables.contains("s_items") && tables.contains("s_menu")) << "the demo menu came down";
    for (const char* t : {"s_combo_groups", "s_combo_items", "s_note"})
        EXPECT_TRUE(tables.contains(t)) << t << ": the combos and prepared notes came down";
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("SELECT name, search_item_name FROM s_items"));
    while (q.next())
        EXPECT_EQ(q.value(1).toString(), search_upper(q.value(0).toString()));
    // No log line may start with the error word.
    EXPECT_TRUE(log_lines_starting("Ошибка").isEmpty()) << log_lines_starting("Ошибка").join('\n').toStdString();
}

TEST_P(SyncDownload, NextRunBringsOnlyWhatChanged)
{
    run();
    ASSERT_TRUE(sim.clear_requests());
    // A second run with nothing changed on the server must call neither the download nor the
    // deletion endpoint.
    run();
    EXPECT_EQ(calls(endpoints::data_to_local, "type"), QStringList()) << "nothing changed, nothing downloaded";
    EXPECT_EQ(calls(endpoints::delete_rows, "table"), QStringList());

    // Changed in the same second as the last download: still seen as newer.
    ASSERT_FALSE(sim.sql("UPDATE s_employee SET name='Борис Новый' WHERE id=22").isEmpty() && !sim.error().isEmpty());
    ASSERT_TRUE(sim.clear_requests());
    run();
    EXPECT_EQ(calls(endpoints::data_to_local, "type"), QStringList{"s_employee"});
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_employee WHERE id=22").toString(), "Борис Новый");
    // The changed row replaced the local one: the employee count is unchanged.
    EXPECT_EQ(db_test::count(db(), "s_employee"), demo::account().employees.size());
}

TEST_P(SyncDownload, ClientBalancesCardsAndSchemesComeDownAndFollowTheServer)
{
    run();
    for (const char* t : {"d_balance", "s_discount", "t_discount_clients", "t_discount_ap", "s_prices_types_link"}) {
        EXPECT_GT(db_test::count(db(), t), 0) << t;
        expect_same_rows(t);
    }
    EXPECT_EQ(scalar(db(), "SELECT shtrih FROM s_clients WHERE id=42").toString(), "7700001");

    sim.sql("UPDATE d_balance SET points=150 WHERE clientid=42");
    ASSERT_TRUE(sim.clear_requests());
    run();
    EXPECT_EQ(calls(endpoints::data_to_local, "type"), QStringList{"d_balance"});
    // A sum of 150 shows that the updated balance row replaced the old one instead of adding to
    // it.
    EXPECT_EQ(scalar(db(), "SELECT SUM(points) FROM d_balance WHERE clientid=42").toDouble(), 150);
}

TEST_P(SyncDownload, RowsDeletedThereDisappearHereBeforeTheDownloads)
{
    run();
    sim.sql("DELETE FROM s_interfaces WHERE id=214");
    sim.sql("DELETE FROM s_clients WHERE id=41");
    // This is an update, not a deletion, so it must arrive through the download and not through
    // the deletion check.
    sim.sql("UPDATE s_employee SET isuser=0 WHERE id=21");
    ASSERT_TRUE(sim.clear_requests());
    // The generation counter of s_clients is read before the run, so the deletion must raise it
    // like any other change.
    const quint64 clients_before = reference_data_generation({"s_clients"});
    run();

    // What was kept in memory from the deleted rows is stale: a deletion is a change too.
    EXPECT_GT(reference_data_generation({"s_clients"}), clients_before);

    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM s_interfaces WHERE id=214").toInt(), 0);
    EXPECT_EQ(db_test::count(db(), "s_interfaces"), demo::account().interfaces.size() - 1);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM s_clients WHERE id=41").toInt(), 0);
    EXPECT_EQ(db_test::count(db(), "s_clients"), demo::demo_clients().size()) << "the regular clients stay";
    EXPECT_EQ(scalar(db(), "SELECT isuser FROM s_employee WHERE id=21").toInt(), 0);
    const QStringList checked = calls(endpoints::delete_rows, "table");
    // Compared as sets: the deletion endpoint is asked exactly about these two tables, in any
    // order or number of calls.
    EXPECT_EQ(QSet<QString>(checked.begin(), checked.end()), (QSet<QString>{"s_interfaces", "s_clients"}));
    const QStringList order = paths();
    ASSERT_TRUE(order.contains(endpoints::data_to_local));
    // The last deletion call comes before the first download call.
    EXPECT_LT(order.lastIndexOf(endpoints::delete_rows), order.indexOf(endpoints::data_to_local))
        << "deletions first";
}

TEST_P(SyncDownload, FourFailedReachabilityChecksEndTheDownloads)
{
    // Only the reachability endpoint fails. Structure scripts do not depend on it, but every table
    // download does.
    ASSERT_TRUE(sim.set_error_status(500, endpoints::inet_status));
    run();
    EXPECT_TRUE(db().tables().contains("s_employee")) << "structure needs no reachability check";
    EXPECT_EQ(calls(endpoints::data_to_local, "type"), QStringList());
    // Four attempts are logged before the downloads end, and dt_recieved stays unset.
    EXPECT_EQ(log_lines_starting("Нет интернет подключения, попытка № ").size(), 4);
    EXPECT_EQ(db_test::count(db(), "s_employee"), 0);
    EXPECT_EQ(get_option("dt_recieved", "none", db()), "none");
}

TEST_P(SyncDownload, ServerFaultsLeaveTheDatabaseSound)
{
    struct Case {
        const char* what;
        QString path;
        int status;          // 0: malformed body with 200
        bool tables_made;
        bool rows_taken;
    };
    // For each fault, tables_made says whether the structure scripts still created tables, and
    // rows_taken says whether any reference rows arrived. A status of 0 means a 200 reply with a
    // malformed body.
    const Case cases[] = {
        {"structure refused", endpoints::actual_base_struct, 500, false, false},
        {"structure garbage", endpoints::actual_base_struct, 0, false, false},
        {"table list refused", endpoints::need_download, 500, true, false},
        {"table list garbage", endpoints::need_download, 0, true, false},
        {"table download refused", endpoints::data_to_local, 503, true, false},
        {"table download garbage", endpoints::data_to_local, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database each time: drop what the previous case made.
        for (const QString& t : db().tables()) {
            // Every table except c_base and SQLite's internal ones is dropped. c_base keeps only
            // account_id so the demo login still holds, and base_version is reset to "-1" so the
            // structure scripts run again.
            if (t != "c_base" && !t.startsWith("sqlite_")) {
                ASSERT_EQ(exec(db(), "DROP TABLE " + t), "");
            }
        }
        ASSERT_EQ(exec(db(), "DELETE FROM c_base WHERE key_name<>'account_id'"), "");
        set_option("base_version", "-1", db());
        ASSERT_TRUE(sim.clear_faults());
        ASSERT_TRUE(c.status ? sim.set_error_status(c.status, c.path) : sim.set_malformed(c.path));
        run();
        EXPECT_EQ(db().tables().contains("s_employee"), c.tables_made);
        if (c.tables_made) {
            EXPECT_EQ(db_test::count(db(), "s_employee") > 0, c.rows_taken);
        }
        // In every fault case, no table's edit date is recorded, so the next clean run asks for
        // everything again.
        EXPECT_EQ(get_option("s_employee", "none", db()), "none");
    }
    // Deletion check answered "error": nothing is removed.
    ASSERT_TRUE(sim.clear_faults());
    // A clean run first fills the database. Then the server deletes a row, but the deletion check
    // fails, and the local row must stay.
    run();
    sim.sql("DELETE FROM s_interfaces WHERE id=214");
    ASSERT_TRUE(sim.set_error_status(500, endpoints::delete_rows));
    run();
    EXPECT_EQ(db_test::count(db(), "s_interfaces"), demo::account().interfaces.size());
}

TEST_P(SyncDownload, DataScriptsRunInOrderAndRefusedOnesAreSkipped)
{
    // Above the demo's own scripts (its stop list and hall map).
    const int v = schema::data_script_version() + int(demo::workstation_scripts().size());
    const QString attached = dir_.file("stolen.db");
    ASSERT_TRUE(sim.add_data_script(v + 1, "INSERT INTO c_base (key_name,key_value) VALUES ('from_script','5')"));
    // The refused ATTACH sits between two allowed scripts. The third still runs, and the recorded
    // version goes past the refused one, so it is not retried.
    ASSERT_TRUE(sim.add_data_script(v + 2, "ATTACH DATABASE '" + attached + "' AS stolen"));
    ASSERT_TRUE(sim.add_data_script(v + 3, "UPDATE c_base SET key_value='7' WHERE key_name='from_script'"));
    run();
    EXPECT_EQ(get_option("from_script", "", db()), "7");
    EXPECT_EQ(get_option("base_script_version", "", db()), QString::number(v + 3));
    // No file was created at the attach path.
    EXPECT_FALSE(QFile::exists(attached));
    EXPECT_EQ(log_lines_starting(QString("Скрипт версии %1 (base_script_version) не выполнен: недопустимо в скрипте: ATTACH")
                                     .arg(v + 2))
                  .size(),
              1);
}

// The demo's stop list is a table of the workstation's own; it arrives as a data script, once,
// and the menu then offers the dish as stopped.
TEST_P(SyncDownload, DemoStopListReachesTheMenu)
{
    run();
    menu_context ctx;
    ctx.db = db();
    ctx.base_type = engine();
    ctx.menu_id = 1;
    ctx.idap = demo::account().point_id;
    menu_store_type rows;
    // Reads the "Шашлыки" folder (1002) of menu 1 for the demo point. The lambda returns -1 for a
    // name that is not in the folder.
    ASSERT_TRUE(menu_sql(ctx, rows, 1002)) << "the folder \"Шашлыки\" of the demo menu";
    const auto stopped = [&rows](const QString& name) {
        for (const menu_struct& r : rows)
            if (r.name == name)
                return r.in_stop_list;
        return -1;
    };
    EXPECT_EQ(stopped("Шашлык из говядины"), 1);
    EXPECT_EQ(stopped("Шашлык"), 0);
    EXPECT_TRUE(is_in_stop_list(ctx, 105));

    // Taken off the list at the workstation, it stays off: the script ran once.
    ASSERT_EQ(exec(db(), "DELETE FROM d_stop_list"), "");
    run();
    EXPECT_FALSE(is_in_stop_list(ctx, 105));
    // A reset of the script versions brings it back, and once more adds no second row.
    set_option("base_script_version", "-1", db());
    run();
    EXPECT_TRUE(is_in_stop_list(ctx, 105));
    set_option("base_script_version", "-1", db());
    run();
    EXPECT_EQ(db_test::count(db(), "d_stop_list"), 1);
}

// The demo's halls and tables come down with the reference data and its hall map as data
// scripts; the relay channel of a table is set at the workstation, and a download keeps it.
TEST_P(SyncDownload, DemoHallMapArrivesAndTheRelayChannelStaysLocal)
{
    run();
    EXPECT_EQ(db_test::count(db(), "s_location"), 2);
    EXPECT_EQ(db_test::count(db(), "s_objects"), 12);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM t_object_design p JOIN s_objects o ON o.id=p.objectid").toInt(), 12);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM s_objects WHERE locationid=2").toInt(), 5);

    // pos_port is changed on both sides. The server's name arrives, but the local value 7 is kept
    // instead of the server's 3.
    ASSERT_EQ(exec(db(), "UPDATE s_objects SET pos_port=7 WHERE id=101"), "");
    sim.sql("UPDATE s_objects SET name='Стол у окна', pos_port=3 WHERE id=101");
    ASSERT_EQ(sim.error(), "");
    run();
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_objects WHERE id=101").toString(), "Стол у окна");
    EXPECT_EQ(scalar(db(), "SELECT pos_port FROM s_objects WHERE id=101").toInt(), 7);
}

// A row our database refuses stops that run's reply, as it always did; the next run gives it up,
// so it never keeps the table's later changes from arriving.
TEST_P(SyncDownload, OneBadRowInAThousandHoldsBackNoLaterChange)
{
    run();
    // Two units of one name: our unique index refuses the second, the server has none.
    ASSERT_EQ(exec(db(), "CREATE UNIQUE INDEX u_unit_name ON s_units_of_measurement (name)"), "");
    // The recursive query adds ids 1001 to 2000 named "ед i". For i = 500 the name is "ед 499", so
    // id 1500 repeats the name of id 1499.
    sim.sql("INSERT INTO s_units_of_measurement (id,name) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
            "WHERE i<1000) SELECT 1000+i, CASE WHEN i=500 THEN 'ед 499' ELSE 'ед ' || i END FROM n");
    ASSERT_EQ(sim.sql("SELECT count(*) AS n FROM s_units_of_measurement WHERE id>1000").at(0).toObject().value("n").toInt(), 1000);
    const auto units = [this] { return scalar(db(), "SELECT count(*) FROM s_units_of_measurement WHERE id>1000").toInt(); };

    run();
    // Ids 1001 to 1499 arrived (499 rows) before id 1500 failed and ended the reply.
    EXPECT_EQ(units(), 499) << "the first failure ends this run's reply";
    EXPECT_EQ(log_lines_starting("Ошибка при выполнении запроса на вставку в s_units_of_measurement, строка с id 1500: ").size(), 1);

    run();
    // 999 rows are every new id except 1500, which is now skipped and logged once.
    EXPECT_EQ(units(), 999) << "the next run gives the row up and takes the rest";
    EXPECT_EQ(log_lines_starting("Справочник s_units_of_measurement, строка с id 1500: строка пропущена").size(), 1);

    sim.sql("UPDATE s_units_of_measurement SET name='ящик' WHERE id=1800");
    sim.sql("INSERT INTO s_units_of_measurement (id,name) VALUES (2001,'упаковка')");
    ASSERT_TRUE(sim.clear_requests());
    run();
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_units_of_measurement WHERE id=1800").toString(), "ящик");
    // 999 plus id 2001 gives 1000. The change to id 1800 also arrived, and only this table was
    // downloaded.
    EXPECT_EQ(units(), 1000);
    EXPECT_EQ(calls(endpoints::data_to_local, "type"), QStringList{"s_units_of_measurement"});
}

TEST_P(SyncDownload, RemainsOfTheWarehouseArriveAndUpdate)
{
    run();  // brings temp_remains
    workplace_config.warehouseid = 3;
    // Row 3 has an empty item id and is stored as item 0. Row 4 belongs to warehouse 8 and is not
    // taken.
    sim.sql("INSERT INTO sim_remains (id,item_id,quantity,warehouseid,parentid,dt) VALUES "
            "(1,15,2.5,3,14,'2026-12-14 09:00:00'), (2,16,1,3,14,'2026-12-14 09:00:00'), "
            "(3,'',4,3,0,'2026-12-14 09:00:00'), (4,15,9,8,14,'2026-12-14 09:00:00')");
    TDM_SYNC::instance().remains_update(conn());
    QSqlQuery q(db());
    auto rows = [&] {
        QStringList out;
        EXPECT_TRUE(q.exec("SELECT item_id, quantity, warehouseid, parentid FROM temp_remains ORDER BY item_id"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), norm(q.value(1)), q.value(2).toString(),
                                                      q.value(3).toString());
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{"0|4|3|0", "15|2.5|3|14", "16|1|3|14"})) << "an empty item id is item 0";
    EXPECT_EQ(get_option("temp_remains_dt", "", db()), "2026-12-14 09:00:00");
    // temp_remains_id is 3, the highest id taken for warehouse 3; row 4 of the other warehouse
    // does not count. temp_remains_dt is the latest date among the rows taken.
    EXPECT_EQ(get_option("temp_remains_id", "", db()), "3");
    EXPECT_EQ(get_option("is_remains_actual", "", db()), "1");

    // Only what came after the last record; a known item is updated, not added.
    sim.sql("INSERT INTO sim_remains (id,item_id,quantity,warehouseid,parentid,dt) VALUES (5,15,7,3,14,'2026-12-14 10:00:00')");
    ASSERT_TRUE(sim.clear_requests());
    TDM_SYNC::instance().remains_update(conn());
    EXPECT_EQ(rows(), (QStringList{"0|4|3|0", "15|7|3|14", "16|1|3|14"}));
    EXPECT_EQ(get_option("temp_remains_id", "", db()), "5");
    // The second request passes the last id taken, 3, so the server returns only newer rows, and
    // item 15 is updated in place.
    EXPECT_EQ(calls(endpoints::remains_report_data, "rid"), QStringList{"3"});
}

// The run asks for the warehouse it was started with: the window thread may reload the
// configuration meanwhile.
TEST_P(SyncDownload, RemainsAreAskedForTheWarehouseTheRunStartedWith)
{
    workplace_config.warehouseid = 3;
    // The connections capture warehouse 3 before the configuration changes to 8. The request must
    // still ask for 3.
    SyncConnections c = conn();
    workplace_config.warehouseid = 8;
    ASSERT_TRUE(sim.clear_requests());
    TDM_SYNC::instance().remains_update(c);
    EXPECT_EQ(calls(endpoints::remains_report_data, "warehouseid"), QStringList{"3"});
}

TEST_P(SyncDownload, RunsOnItsOwnThreadWithItsOwnConnection)
{
    bool opened = false;
    QThread* worker = QThread::create([&] {
        {
            // The worker opens its own sync connection and passes no log database and no
            // workplace. The inner block ends the connection handle before DisconnectSync releases
            // it.
            const QSqlDatabase own = TDM_BASE::instance().ConnectSync();
            opened = own.isOpen();
            if (opened)
                TDM_SYNC::instance().sync(SyncConnections{own, {}, {}});
        }
        TDM_BASE::instance().DisconnectSync();
    });
    worker->start();
    // Waiting in 20 ms steps while processing events keeps the main thread's event loop turning
    // until the worker ends.
    while (!worker->wait(20))
        QCoreApplication::processEvents();
    delete worker;
    ASSERT_TRUE(opened);
    EXPECT_EQ(db_test::count(db(), "s_employee"), demo::account().employees.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, SyncDownload, ::testing::Values("sqlite", "mysql"), EngineName());

// Scripts alone, without a server.
class ExecScript : public EngineTest {};

TEST_P(ExecScript, VersionIsRecordedWhenTheScriptTookOrWasAlreadyThere)
{
    ASSERT_EQ(exec(db(), "CREATE TABLE s_note (id int NOT NULL PRIMARY KEY, name varchar(50))"), "");
    struct Case {
        const char* what;
        QString text;
        bool recorded;
    };
    const Case cases[] = {
        {"nothing to run", "0", true},
        {"a statement that runs", "ALTER TABLE s_note ADD COLUMN price double", true},
        {"table already there", "CREATE TABLE s_note (id int NOT NULL PRIMARY KEY)", true},
        {"column already there", "ALTER TABLE s_note ADD COLUMN price double", true},
        {"another failure", "UPDATE s_missing SET a=1", false},
        {"a statement refused for good", "PRAGMA writable_schema=1", true},
    };
    // Versions run from 11 to 16, one for each case. base_version is reset to "1" before each, so
    // a case that is not recorded leaves "1".
    int version = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_option("base_version", "1", db());
        const SyncConnections conn{db(), TDM_BASE::instance().dbLogs(), {}};
        // The result is true when the version was recorded. "0" means there is nothing to run;
        // failures that the table or column already exists count as taken; a statement refused by
        // the filter is recorded so it is not tried again. Any other failure is not recorded.
        EXPECT_EQ(TDM_SYNC::instance().ExecBaseScript(c.text, QString::number(++version), "base_version", conn), c.recorded);
        EXPECT_EQ(get_option("base_version", "", db()), c.recorded ? QString::number(version) : QString("1"));
    }
    // The column was added by the second case.
    EXPECT_TRUE(db().record("s_note").contains("price"));
}

TEST_P(ExecScript, ClosedConnectionIsToldToTheUser)
{
    // A default-constructed QSqlDatabase is a closed connection.
    QSqlDatabase closed;
    QSignalSpy told(&TDM_SYNC::instance(), &TDM_SYNC::error_found);
    EXPECT_FALSE(TDM_SYNC::instance().ExecBaseScript("UPDATE s_note SET a=1", "3", "base_version",
                                                     SyncConnections{closed, {}, {}}));
    ASSERT_EQ(told.size(), 1);
    // The failure is reported through the error_found signal, not through a dialog. The test
    // database's base_version keeps its "-1", because nothing ran against it.
    EXPECT_EQ(told[0][0].toString(), "Ошибка при подключние в потоке на выполнения скриптов базы...");
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the run's owner shows it, not the run";
    EXPECT_EQ(get_option("base_version", "", db()), "-1");
}

INSTANTIATE_TEST_SUITE_P(Engines, ExecScript, ::testing::Values("sqlite", "mysql"), EngineName());
