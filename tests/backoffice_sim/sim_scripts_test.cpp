// Structure and data scripts served by the development back office, applied the way the
// workstation applies them.
#include "demo/demo_data.h"
#include "local_db.h"
#include "schema/local_schema.h"
#include "support/backoffice_sim_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

const QString struct_path = QStringLiteral("/front/php_local/actualBaseStruct.php");
const QString changes_path = QStringLiteral("/front/php_local/base_changes.php");

struct Line {
    int version = 0;
    QString sql;
};

// "version;statement" lines as the workstation splits them.
QList<Line> split_lines(const QByteArray& body)
{
    QList<Line> out;
    for (const QString& line : QString::fromUtf8(body).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char(';'));
        out.append({f.value(0).toInt(), f.value(1)});
    }
    return out;
}

class SimScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        client = std::make_unique<SimHttpClient>(sim.base_url(), sim.ca_file());
        const auto r = client->post(QStringLiteral("/login_ajax.php"),
                                    {{"login", "kassa.democafe"}, {"password", "demo123"}, {"chk", "1"}});
        ASSERT_TRUE(r.body.contains("\"type\":\"login\""));
    }
    QByteArray ask(const QString& path, const QString& version, const QString& base_type)
    {
        return client->post(path, {{"version", version}, {"base_type", base_type}}).body;
    }

    BackofficeSim sim;
    std::unique_ptr<SimHttpClient> client;
};

TEST_F(SimScripts, WholeStructureForANewDatabaseEndsWithTheScriptVersion)
{
    for (const char* type : {"sqlite", "mysql"}) {
        SCOPED_TRACE(type);
        const QByteArray body = ask(struct_path, QStringLiteral("-1"), QString::fromLatin1(type));
        EXPECT_FALSE(body.endsWith('\n'));
        const QList<Line> lines = split_lines(body);
        const QList<schema::Script> expected = schema::structure_scripts(QString::fromLatin1(type), -1);
        ASSERT_EQ(lines.size(), expected.size() + 1) << body.toStdString();
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(lines.at(i).version, expected.at(i).version);
            EXPECT_EQ(lines.at(i).sql, expected.at(i).sql);
        }
        EXPECT_EQ(lines.last().version, schema::schema_version());
        EXPECT_EQ(lines.last().sql, QString::number(schema::data_script_version()));
    }
}

TEST_F(SimScripts, OnlyNewerStructureIsSentAndNothingWhenCurrent)
{
    const int latest = schema::schema_version();
    // Versions leave gaps between areas: start after the third script from the end.
    const QList<schema::Script> all = schema::structure_scripts(QStringLiteral("sqlite"), -1);
    ASSERT_GE(all.size(), 3);
    const int after = all.at(all.size() - 3).version - 1;
    const QList<Line> tail = split_lines(ask(struct_path, QString::number(after), QStringLiteral("sqlite")));
    ASSERT_EQ(tail.size(), 4);
    EXPECT_EQ(tail.at(0).version, all.at(all.size() - 3).version);
    EXPECT_EQ(tail.at(2).version, latest);
    EXPECT_EQ(ask(struct_path, QString::number(latest), QStringLiteral("sqlite")), "empty");
    EXPECT_EQ(ask(struct_path, QString::number(latest + 10), QStringLiteral("mysql")), "empty");
    // "mariaDB" is the same dialect as "mysql".
    EXPECT_EQ(ask(struct_path, QStringLiteral("-1"), QStringLiteral("mariaDB")), ask(struct_path, QStringLiteral("-1"), QStringLiteral("mysql")));
}

TEST_F(SimScripts, BadRequestsAndMissingSessionsGetNoScripts)
{
    struct Case {
        const char* version;
        const char* base_type;
        const char* reply;
    } cases[] = {
        {"-1", "oracle", "error"},
        {"-1", "", "error"},
        {"abc", "sqlite", "error"},
        {"", "sqlite", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + "/" + c.base_type);
        EXPECT_EQ(ask(struct_path, QString::fromLatin1(c.version), QString::fromLatin1(c.base_type)), c.reply);
        EXPECT_EQ(ask(changes_path, QString::fromLatin1(c.version), QString::fromLatin1(c.base_type)), c.reply);
    }
    SimHttpClient stranger(sim.base_url(), sim.ca_file());
    EXPECT_EQ(stranger.post(struct_path, {{"version", "-1"}, {"base_type", "sqlite"}}).body, "empty");
    EXPECT_EQ(stranger.post(changes_path, {{"version", "-1"}, {"base_type", "sqlite"}}).body, "empty");
}

TEST_F(SimScripts, DataScriptsAreServedByVersionAndDialect)
{
    // The demo store starts with its stop list and its hall map, right after what the structure
    // includes, one version each.
    const int first = schema::data_script_version() + 1;
    const QList<demo::DataScript> demo_scripts = demo::workstation_scripts();
    ASSERT_EQ(demo_scripts.size(), 13);  // one stop-list row, twelve placed tables
    QStringList sqlite;
    QStringList mysql;
    for (int i = 0; i < demo_scripts.size(); ++i) {
        sqlite << QString::number(first + i) + ';' + demo_scripts.at(i).sqlite;
        mysql << QString::number(first + i) + ';' + demo_scripts.at(i).mysql;
    }
    EXPECT_EQ(ask(changes_path, QStringLiteral("-1"), QStringLiteral("sqlite")), sqlite.join('\n').toUtf8());
    EXPECT_EQ(ask(changes_path, QStringLiteral("-1"), QStringLiteral("mysql")), mysql.join('\n').toUtf8());
    const int last = first + int(demo_scripts.size()) - 1;
    const QString demo = QString::number(last);
    EXPECT_EQ(ask(changes_path, demo, QStringLiteral("sqlite")), "empty");

    ASSERT_TRUE(sim.add_data_script(last + 7, QStringLiteral("UPDATE s_employee SET isonline=0"),
                                    QStringLiteral("UPDATE `s_employee` SET `isonline`=0")));
    ASSERT_TRUE(sim.add_data_script(last + 5, QStringLiteral("0")));
    const QString v5 = QString::number(last + 5);
    const QString v7 = QString::number(last + 7);
    EXPECT_EQ(ask(changes_path, demo, QStringLiteral("sqlite")), (v5 + ";0\n" + v7 + ";UPDATE s_employee SET isonline=0").toUtf8());
    EXPECT_EQ(ask(changes_path, v5, QStringLiteral("mysql")), (v7 + ";UPDATE `s_employee` SET `isonline`=0").toUtf8());
    EXPECT_EQ(ask(changes_path, v7, QStringLiteral("sqlite")), "empty");
    // A statement the workstation would cut at ";" or at a line break is refused up front.
    EXPECT_FALSE(sim.add_data_script(8, QStringLiteral("UPDATE a SET b=1; DELETE FROM c")));
    EXPECT_FALSE(sim.add_data_script(9, QStringLiteral("UPDATE a\nSET b=1")));
}

class SimScriptsOnEngine : public OnEachEngine {};

// The served structure, run statement by statement as the workstation runs it, builds exactly the
// tables the definition describes.
TEST_P(SimScriptsOnEngine, ServedStructureBuildsTheDefinedTables)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    SimHttpClient client(sim.base_url(), sim.ca_file());
    ASSERT_TRUE(client.post(QStringLiteral("/login_ajax.php"), {{"login", "bar.democafe"}, {"password", "demo123"}, {"chk", "0"}})
                    .body.contains("\"type\":\"login\""));
    const QList<Line> lines =
        split_lines(client.post(struct_path, {{"version", "-1"}, {"base_type", engine()}}).body);
    ASSERT_GT(lines.size(), 1);
    QSqlQuery q(db_.db());
    // A CREATE carries every column, so the ALTER of a column added later fails as a duplicate
    // on a new database, which the workstation counts as applied.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const bool ok = q.exec(lines.at(i).sql);
        const bool duplicate = lines.at(i).sql.startsWith(QLatin1String("ALTER"))
                               && q.lastError().text().contains(QLatin1String("duplicate"), Qt::CaseInsensitive);
        ASSERT_TRUE(ok || duplicate) << lines.at(i).sql.toStdString() << "\n" << q.lastError().text().toStdString();
    }
    for (const schema::Table& t : schema::local_tables()) {
        QStringList expected{QStringLiteral("id")};
        for (const schema::Column& c : t.columns)
            expected << c.name;
        EXPECT_EQ(db_.columns(t.name).join(QLatin1Char(',')).toLower(), expected.join(QLatin1Char(',')).toLower()) << t.name.toStdString();
    }
    // Run a second time: every CREATE fails as "already exists" and every ALTER as a duplicate
    // column, which the workstation counts as applied.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_FALSE(q.exec(lines.at(i).sql));
        const bool alter = lines.at(i).sql.startsWith(QLatin1String("ALTER"));
        EXPECT_TRUE(q.lastError().text().contains(alter ? QLatin1String("duplicate") : QLatin1String("already exists"),
                                                  Qt::CaseInsensitive))
            << q.lastError().text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SimScriptsOnEngine, ::testing::Values("sqlite", "mysql"), EngineParamName());

}  // namespace
