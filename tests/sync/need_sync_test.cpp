// The question "which tables changed" against replies the development back office never gives:
// names outside the reference tables are refused, the state of every table goes out as JSON.
#include "backoffice/http_client.h"
#include "backoffice/server_address.h"
#include "backoffice/canned_server.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "support/db_test_support.h"
#include "sync/download_tables.h"
#include "sync/tdm_sync.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

using db_test::exec;
using db_test::log_lines_starting;

namespace {

const QString need_path = "/front/php_local/need_download.php";
const QString delete_path = "/front/php_local/delete_.php";

class NeedSync : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        set_local_setting("proxy_url", server.base_url());
        resolve_server_address();
        ProgramLog::instance().clear();
    }
    SyncConnections conn() const { return SyncConnections{db(), TDM_BASE::instance().dbLogs()}; }
    // The form fields of the one post to the path.
    QMap<QString, QString> posted(const QString& path)
    {
        QMap<QString, QString> out;
        const auto seen = server.seen(path);
        EXPECT_EQ(seen.size(), 1);
        if (seen.isEmpty())
            return out;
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

    QString for_sync = "stale";
    QString for_delete = "stale";
    TDM_SYNC::instance().need_sync(for_sync, for_delete, conn());
    EXPECT_EQ(for_sync, "s_items;s_menu");
    EXPECT_EQ(for_delete, "s_clients;");
    EXPECT_EQ(log_lines_starting("Таблица \"c_base\" не справочник").size(), 1);
    EXPECT_EQ(log_lines_starting("Таблица \"d_order\" не справочник").size(), 1);

    const QMap<QString, QString> fields = posted(need_path);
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
    const Case cases[] = {{"error", 3}, {"1,x", 3}, {"1 OR 1=1", 3}, {"", 3}, {"empty", 3}, {"2,9", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        server.answer(delete_path, c.reply);
        TDM_SYNC::instance().delete_check("s_note;", conn());
        EXPECT_EQ(db_test::count(db(), "s_note"), c.left);
    }
    const auto last = server.seen(delete_path).last();
    EXPECT_TRUE(QString::fromUtf8(last.body).contains("index_array=1%2C2%2C3")) << last.body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, NeedSync, ::testing::Values("sqlite", "mysql"), EngineName());
