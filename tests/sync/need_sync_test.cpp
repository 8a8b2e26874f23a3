// Replies the development back office never gives: names outside the reference tables are
// refused, the state of every table goes out as JSON; broken structure lines are skipped one by
// one and refused scripts end up in the action journal.
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "support/canned_server.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "support/db_test_support.h"
#include "sync/download_tables.h"
#include "sync/tdm_sync.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUrlQuery>
#include <gtest/gtest.h>

using db_test::exec;
using db_test::log_lines_starting;

namespace {

// Paths of the back office scripts that the canned server answers; each test answers only the one
// it drives.
const QString need_path = "/front/php_local/need_download.php";
const QString delete_path = "/front/php_local/delete_.php";
const QString structure_path = "/front/php_local/actualBaseStruct.php";
const QString changes_path = "/front/php_local/base_changes.php";

class NeedSync : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The proxy setting is written before the address is resolved, so the sync calls go to the
        // canned server started with the fixture.
        set_local_setting("proxy_url", server.base_url());
        resolve_server_address();
        ProgramLog::instance().clear();
    }
    // The main database and the log database; the third member stays empty.
    SyncConnections conn() const { return SyncConnections{db(), TDM_BASE::instance().dbLogs(), {}}; }
    // The form fields of the one post to the path.
    QMap<QString, QString> posted(const QString& path)
    {
        QMap<QString, QString> out;
        const auto seen = server.seen(path);
        // A test using this expects exactly one post to the path; with none, the map comes back
        // empty after the failed expectation.
        EXPECT_EQ(seen.size(), 1);
        if (seen.isEmpty())
            return out;
        // Form bodies encode spaces as "+", which QUrlQuery does not read as a space, so they are
        // replaced before decoding.
        const QUrlQuery form(QString::fromUtf8(seen.first().body).replace('+', ' '));
        for (const auto& [k, v] : form.queryItems(QUrl::FullyDecoded))
            out.insert(k, v);
        return out;
    }

    CannedServer server;
};

}  // namespace

TEST_P(NeedSync, StateOfEveryTableGoesOutAndOnlyReferenceTablesComeBack)
{
    ASSERT_EQ(exec(db(), "CREATE TABLE s_employee (id int NOT NULL PRIMARY KEY, name varchar(50))"), "");
    ASSERT_EQ(exec(db(), "INSERT INTO s_employee (id,name) VALUES (3,'a'),(4,'b')"), "");
    ASSERT_EQ(exec(db(), "CREATE TABLE s_clients (id int NOT NULL PRIMARY KEY)"), "");
    set_option("s_employee", "2026-12-14 10:00:00", db());
    server.answer(need_path, "s_items;c_base;s_menu*d_order;s_clients;\n");

    // Both outputs start stale to show need_sync overwrites them rather than appends.
    QString for_sync = "stale";
    QString for_delete = "stale";
    TDM_SYNC::instance().need_sync(for_sync, for_delete, conn());
    // The sync list is joined by ";" with no trailing one, and the delete list ends with ";".
    // Names that are not reference tables are dropped and each one is logged once.
    EXPECT_EQ(for_sync, "s_items;s_menu");
    EXPECT_EQ(for_delete, "s_clients;");
    EXPECT_EQ(log_lines_starting("Таблица \"c_base\" не справочник").size(), 1);
    EXPECT_EQ(log_lines_starting("Таблица \"d_order\" не справочник").size(), 1);

    const QMap<QString, QString> fields = posted(need_path);
    // One field goes out per reference table, whether or not it exists. The two rows with ids 3
    // and 4 give hash_sum "7", and a table without a stored option sends dt_edit "0".
    EXPECT_EQ(fields.keys().size(), download_tables::reference_tables().size());
    EXPECT_EQ(fields.value("s_employee"), R"({"dt_edit":"2026-12-14 10:00:00","hash_sum":"7"})");
    EXPECT_EQ(fields.value("s_clients"), R"({"dt_edit":"0","hash_sum":""})") << "a table without rows";
    EXPECT_EQ(fields.value("s_items"), R"({"dt_edit":"0","hash_sum":""})") << "a table not made yet";
}

TEST_P(NeedSync, DeletionReplyThatIsNoIdListDeletesNothing)
{
    ASSERT_EQ(exec(db(), "CREATE TABLE s_note (id int NOT NULL PRIMARY KEY)"), "");
    ASSERT_EQ(exec(db(), "INSERT INTO s_note (id) VALUES (1),(2),(3)"), "");
    struct Case {
        QByteArray reply;
        qint64 left;
    };
    // Only a proper id list deletes. For "2,9" row 2 goes and the missing id 9 is ignored, leaving
    // 2 of 3.
    const Case cases[] = {{"error", 3}, {"1,x", 3}, {"1 OR 1=1", 3}, {"", 3}, {"empty", 3}, {"2,9", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        server.answer(delete_path, c.reply);
        TDM_SYNC::instance().delete_check("s_note;", conn());
        EXPECT_EQ(db_test::count(db(), "s_note"), c.left);
    }
    const auto last = server.seen(delete_path).last();
    // The last post was made before its deletion, so it still lists every local id, with the comma
    // URL-encoded.
    EXPECT_TRUE(QString::fromUtf8(last.body).contains("index_array=1%2C2%2C3")) << last.body.toStdString();
}

TEST_P(NeedSync, EveryStructureLineRunsOnItsOwn)
{
    server.answer(structure_path, "1;CREATE TABLE s_a (id int)\n"
                                  "no separator here\n"
                                  "x;CREATE TABLE s_x (id int)\n"
                                  "3;CREATE TABLE s_c (id int)\n"
                                  "4;ATTACH DATABASE 'other.db' AS other\n"
                                  "5;CREATE TABLE s_e (id int)\n"
                                  "5;0");
    // Each line runs alone, so a refused line does not stop the ones after it. The version ends at
    // the last line's 5.
    TDM_SYNC::instance().baseStructure(conn());
    const QStringList tables = db().tables();
    EXPECT_TRUE(tables.contains("s_a") && tables.contains("s_c") && tables.contains("s_e")) << tables.join(',').toStdString();
    EXPECT_FALSE(tables.contains("s_x")) << "a line whose version is no number does not run";
    EXPECT_EQ(get_option("base_version", "", db()), "5");
    // Lines in the log count from zero: the line without a separator is 1 and the line with
    // version "x" is 2.
    EXPECT_EQ(log_lines_starting("Структура базы данных: строка 1 не принята: ").size(), 1);
    EXPECT_EQ(log_lines_starting("Структура базы данных: строка 2 не принята: ").size(), 1);
}

TEST_P(NeedSync, RefusedScriptGoesToTheActionJournalWithItsVersion)
{
    server.answer(changes_path, "6;UPDATE c_base SET key_value=key_value WHERE 1=0\n7;PRAGMA writable_schema=1");
    TDM_SYNC::instance().baseScripts(conn());
    EXPECT_EQ(get_option("base_script_version", "", db()), "7") << "refused for good: not fetched again next run";
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    // The journal lives in the log database, not the main one.
    ASSERT_TRUE(q.exec("SELECT front_descr, type, userid FROM z_logs"));
    ASSERT_TRUE(q.next()) << "nothing in the journal";
    EXPECT_EQ(q.value(0).toString(),
              "Скрипт версии 7 (base_script_version) не выполнен: недопустимо в скрипте: PRAGMA. PRAGMA writable_schema=1");
    EXPECT_EQ(q.value(1).toInt(), 0) << "a system entry";
    EXPECT_EQ(q.value(2).toInt(), 0) << "no employee did it";
    EXPECT_FALSE(q.next()) << "only the refused script is journalled";
}

INSTANTIATE_TEST_SUITE_P(Engines, NeedSync, ::testing::Values("sqlite", "mysql"), EngineName());
