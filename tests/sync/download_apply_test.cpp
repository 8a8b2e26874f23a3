// Taking over a downloaded table on both engines: insert or update by id, escapes, NULLs, the
// row that fails, replies that are broken in every way we could think of, search copies of
// items and clients. Also the walk over the tables with its reachability count.
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/reference_data.h"
#include "support/db_test_support.h"
#include "sync/download_apply.h"
#include "sync/tdm_sync.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using db_test::exec;
using db_test::log_lines_starting;
using db_test::scalar;

namespace {

const QString d1 = "2026-12-14 10:00:01";
const QString d2 = "2026-12-14 10:00:02";
const QString d3 = "2026-12-14 10:00:03";

// Rows of a table as "id|col|col" texts ordered by id; NULL reads "<null>".
QStringList rows_of(const QSqlDatabase& db, const QString& table, const QString& columns)
{
    QStringList out;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("SELECT " + columns + " FROM " + table + " ORDER BY id")) << table.toStdString();
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        out << fields.join('|');
    }
    return out;
}

class ApplyTable : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // A reference table as a structure script might make it; qty refuses NULL, so a row
        // with an empty qty is one the database refuses on both engines.
        ASSERT_EQ(exec(db(), "CREATE TABLE s_note (id int NOT NULL PRIMARY KEY, name varchar(100), price double, "
                             "qty int NOT NULL DEFAULT 0)"),
                  "");
        ProgramLog::instance().clear();
    }
    bool apply(const QString& table, const QStringList& lines)
    {
        return TDM_SYNC::instance().insertToBase(lines, table, SyncConnections{db(), TDM_BASE::instance().dbLogs(), {}});
    }
    QString date_of(const QString& table) { return get_option(table, "none", db()); }
};

}  // namespace

TEST_P(ApplyTable, NewIdIsInsertedKnownIdIsUpdated)
{
    ASSERT_TRUE(apply("s_note", {"id;name;price;", "1;Чай;;" + d1}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name,price"), QStringList{"1|Чай|<null>"});
    EXPECT_EQ(date_of("s_note"), d1);

    ASSERT_TRUE(apply("s_note", {"id;name;price;", "1;Чай чёрный;12.5;" + d2}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name,price"), QStringList{"1|Чай чёрный|12.5"}) << "updated, not doubled";
    EXPECT_EQ(date_of("s_note"), d2);
    EXPECT_FALSE(log_lines_starting("INSERT INTO `s_note`").isEmpty()) << "the statement is logged";
}

TEST_P(ApplyTable, WrittenRowsAreAnnouncedForWhatIsKeptFromThem)
{
    QStringList announced;
    static QStringList* heard = nullptr;  // the listener stays registered for the rest of the run
    heard = &announced;
    static const bool registered = [] {
        on_reference_data_changed([](const QString& table) {
            if (heard)
                *heard << table;
        });
        return true;
    }();
    ASSERT_TRUE(registered);
    const quint64 before = reference_data_generation({"s_note"});
    ASSERT_TRUE(apply("s_note", {"id;name;price;", "1;Чай;;" + d1, "2;Кофе;;" + d1}));
    EXPECT_EQ(announced, QStringList{"s_note"}) << "once per reply, after its rows were committed";
    EXPECT_GT(reference_data_generation({"s_note"}), before);

    const quint64 applied = reference_data_generation({"s_note"});
    ASSERT_TRUE(apply("s_note", {"id;name;price;"}));  // nothing new
    EXPECT_EQ(reference_data_generation({"s_note"}), applied);
    EXPECT_EQ(announced.size(), 1);
    heard = nullptr;
}

TEST_P(ApplyTable, ValuesAreStoredExactlyAsSent)
{
    ASSERT_TRUE(apply("s_note", {"id;name;", "1;чай<.,>кофе;" + d1, "2;строка<enter>вторая;" + d1,
                                 "3;a\"b'c\\d `e`;" + d1, "4;Robert'); DROP TABLE s_note;--;" + d1}));
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_note WHERE id=1").toString(), "чай;кофе");
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_note WHERE id=2").toString(), "строка\r\nвторая");
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_note WHERE id=3").toString(), "a\"b'c\\d `e`");
    // A raw ";" makes fields too many: the name is the field up to it, and nothing runs.
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_note WHERE id=4").toString(), "Robert')");
    EXPECT_EQ(db_test::count(db(), "s_note"), 4);
    EXPECT_EQ(log_lines_starting("Справочник s_note, строка с id 4: лишних полей 2").size(), 1);
    ASSERT_TRUE(apply("s_note", {"id;name;", "5;Robert'<.,> DROP TABLE s_note<.,>--;" + d2}));
    EXPECT_EQ(scalar(db(), "SELECT name FROM s_note WHERE id=5").toString(), "Robert'; DROP TABLE s_note;--");
}

TEST_P(ApplyTable, FailingRowKeepsEarlierRowsAndStopsTheReply)
{
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "1;a;1;" + d1, "2;b;;" + d2, "3;c;3;" + d3}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name,qty"), QStringList{"1|a|1"});
    EXPECT_EQ(date_of("s_note"), d1) << "the next download starts after the last applied row";
    EXPECT_EQ(log_lines_starting("Ошибка при выполнении запроса на вставку в s_note, строка с id 2: ").size(), 1);

    // The next download brings the refused row and the one after it again.
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "2;b;2;" + d2, "3;c;3;" + d3}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name,qty"), (QStringList{"1|a|1", "2|b|2", "3|c|3"}));
    EXPECT_EQ(date_of("s_note"), d3);
}

TEST_P(ApplyTable, LongReplyFailingLateKeepsEveryRowBeforeTheFailure)
{
    QStringList lines{"id;name;qty;"};
    for (int i = 1; i <= 2500; ++i)
        lines << QStringLiteral("%1;n%1;%2;2026-12-14 10:%3:%4")
                     .arg(i)
                     .arg(i == 2201 ? QString() : QString::number(i))
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(apply("s_note", lines));
    EXPECT_EQ(db_test::count(db(), "s_note"), 2200);
    EXPECT_EQ(scalar(db(), "SELECT max(id) FROM s_note").toInt(), 2200);
    EXPECT_EQ(date_of("s_note"), "2026-12-14 10:36:40") << "the date of row 2200";
}

TEST_P(ApplyTable, RowsWithoutAProperDateAreAppliedAndTheDateNeverMovesBack)
{
    set_option("s_note", d2, db());
    ASSERT_TRUE(apply("s_note", {"id;name;", "1;a;", "2;b;yesterday"}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name"), (QStringList{"1|a", "2|b"}));
    EXPECT_EQ(date_of("s_note"), d2) << "an empty or odd date leaves the starting point";
    ASSERT_TRUE(apply("s_note", {"id;name;", "3;c;" + d1}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,name"), (QStringList{"1|a", "2|b", "3|c"}));
    EXPECT_EQ(date_of("s_note"), d2) << "an older row does not take the date back";
    ASSERT_TRUE(apply("s_note", {"id;name;", "4;d;" + d3}));
    EXPECT_EQ(date_of("s_note"), d3);
}

// The first row that fails ends the reply; the next download brings it again with the rows after
// it, and then it is given up, so the rows behind it arrive.
TEST_P(ApplyTable, RowThatStoppedADownloadIsGivenUpOnTheNext)
{
    const QString d4 = "2026-12-14 10:00:04";
    const QString d5 = "2026-12-14 10:00:05";
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "1;a;1;" + d1, "2;b;;" + d2, "3;c;3;" + d3}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), QStringList{"1|1"}) << "row 3 waits for the next download";
    EXPECT_EQ(date_of("s_note"), d1);

    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "2;b;;" + d2, "3;c;3;" + d3}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "3|3"}));
    EXPECT_EQ(date_of("s_note"), d3);
    EXPECT_EQ(log_lines_starting("Справочник s_note, строка с id 2: строка пропущена").size(), 1);

    // Another bad row later stops that download again, once.
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "4;d;;" + d4, "5;e;5;" + d5}));
    EXPECT_EQ(date_of("s_note"), d3);
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "4;d;;" + d4, "5;e;5;" + d5}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "3|3", "5|5"}));
    EXPECT_EQ(date_of("s_note"), d5);
    // Fixed on the server, the row arrives with its next change.
    const QString d6 = "2026-12-14 10:00:06";
    ASSERT_TRUE(apply("s_note", {"id;name;qty;", "2;b;2;" + d6}));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "2|2", "3|3", "5|5"}));
}

// Rows edited in the same second share their date: the starting point must not reach the date
// of a row that stopped the reply, or the rows after it with that date would never come.
TEST_P(ApplyTable, RowsSharingTheStoppedRowsDateComeAgain)
{
    const QStringList reply{"id;name;qty;", "1;a;1;" + d1, "2;b;2;" + d2, "3;c;;" + d2, "4;d;;" + d2, "5;e;5;" + d2};
    ASSERT_TRUE(apply("s_note", reply));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "2|2"}));
    EXPECT_EQ(date_of("s_note"), d1) << "row 5 of the same second is not here yet";
    // The server sends what came after d1. Both bad rows of that second are given up together;
    // no run stops at the other one.
    QStringList after_d1 = reply;
    after_d1.removeAt(1);
    ASSERT_TRUE(apply("s_note", after_d1));
    EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "2|2", "5|5"}));
    EXPECT_EQ(date_of("s_note"), d2);
}

TEST_P(ApplyTable, BusyDatabaseGivesUpNoRow)
{
    if (mysql())
        GTEST_SKIP() << "a held write lock is shown on SQLite";
    ASSERT_EQ(exec(db(), "PRAGMA busy_timeout=0"), "");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "apply_locker");
        locker.setDatabaseName(db().databaseName());
        ASSERT_TRUE(locker.open());
        ASSERT_EQ(exec(locker, "BEGIN IMMEDIATE"), "");
        const QStringList reply{"id;name;qty;", "1;a;1;" + d1, "2;b;2;" + d2};
        for (int run = 0; run < 2; ++run) {
            EXPECT_TRUE(apply("s_note", reply));
            EXPECT_EQ(db_test::count(db(), "s_note"), 0);
            EXPECT_EQ(date_of("s_note"), "none");
            EXPECT_EQ(get_option("s_note_stopped_at", "", db()), "") << "a busy database says nothing about the row";
        }
        ASSERT_EQ(exec(locker, "ROLLBACK"), "");
        locker.close();
        ASSERT_TRUE(apply("s_note", reply));
        EXPECT_EQ(rows_of(db(), "s_note", "id,qty"), (QStringList{"1|1", "2|2"}));
        EXPECT_EQ(date_of("s_note"), d2);
    }
    QSqlDatabase::removeDatabase("apply_locker");
}

TEST_P(ApplyTable, BrokenRepliesWriteNothingPastTheBreak)
{
    struct Case {
        const char* what;
        QString table;
        QStringList lines;
        QStringList rows;   // s_note afterwards
        QString date;       // its option afterwards
        bool taken;
    };
    // Counted by the compiler: the row holds a NUL byte.
    static constexpr char garbage_row[] = "\x89\x01garbage<<{;\xff\xfe;;\x00\x7f}]";
    const Case cases[] = {
        {"header cut before its final ;", "s_note", {"id;name", "1;a;" + d1}, {}, "none", false},
        {"column name with a quote", "s_note", {"id;name`;", "1;a;" + d1}, {}, "none", false},
        {"column name with SQL in it", "s_note", {"id;name) VALUES (1,1);--;", "1;a;" + d1}, {}, "none", false},
        {"column the table lacks", "s_note", {"id;colour;", "1;red;" + d1}, {}, "none", false},
        {"table that is no reference table", "c_base", {"id;key_name;key_value;", "1;a;b;" + d1}, {}, "none", false},
        {"no header at all", "s_note", {}, {}, "none", false},
        {"header only", "s_note", {"id;name;"}, {}, "none", true},
        {"empty lines are skipped", "s_note", {"id;name;", "", "1;a;" + d1, "", "2;b;" + d2}, {"1|a", "2|b"}, d2, true},
        {"row with a field short", "s_note", {"id;name;", "1;a;" + d1, "2;" + d2, "3;c;" + d3}, {"1|a"}, d1, true},
        {"row with a field too many", "s_note", {"id;name;", "1;a;" + d1, "2;b;x;" + d2}, {"1|a", "2|b"}, d2, true},
        {"row without its date", "s_note", {"id;name;", "1;a;" + d1, "2;b;"}, {"1|a", "2|b"}, d1, true},
        // A line cut short has no date to go by: rows of the last date may follow it, so the
        // starting point does not move onto that date.
        {"last line cut off", "s_note", {"id;name;", "1;a;" + d1, "2;b"}, {"1|a"}, "none", true},
        {"id not a number", "s_note", {"id;name;", "1;a;" + d1, "x;b;" + d2}, {"1|a"}, d1, true},
        {"empty id", "s_note", {"id;name;", ";b;" + d2}, {}, "none", true},
        {"binary garbage row", "s_note",
         {"id;name;", "1;a;" + d1, QString::fromUtf8(QByteArray(garbage_row, sizeof(garbage_row) - 1))},
         {"1|a"}, "none", true},
        {"huge line", "s_note", {"id;name;", "1;a;" + d1, QString(3 * 1024 * 1024, 'y'), "2;b;" + d2}, {"1|a"}, "none", true},
        {"binary garbage header", "s_note", {QString::fromUtf8(QByteArray("\xff\xfe\x00;\x01;", 6)), "1;a;" + d1},
         {}, "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(exec(db(), "DELETE FROM s_note"), "");
        ASSERT_EQ(exec(db(), "DELETE FROM c_base WHERE key_name IN ('s_note','c_base','s_note_stopped_at')"), "");
        const qint64 options = db_test::count(db(), "c_base");
        EXPECT_EQ(apply(c.table, c.lines), c.taken);
        EXPECT_EQ(rows_of(db(), "s_note", "id,name"), c.rows);
        EXPECT_EQ(date_of("s_note"), c.date);
        const bool stopped = get_option("s_note_stopped_at", "", db()) != "";
        EXPECT_EQ(db_test::count(db(), "c_base"), options + (c.date == "none" ? 0 : 1) + (stopped ? 1 : 0))
            << "nothing else written";
    }
}

TEST_P(ApplyTable, ItemsGetTheirUpperCaseSearchName)
{
    ASSERT_EQ(exec(db(), "CREATE TABLE s_items (id int NOT NULL PRIMARY KEY, parentid int, isgroup int, "
                         "name varchar(255), search_item_name varchar(255), price double)"),
              "");
    ASSERT_TRUE(apply("s_items", {"id;parentid;isgroup;name;price;", "10;0;0;Қазақ шайы әңгіме;150;" + d1,
                                  "11;0;0;Latte macchiato;200;" + d1, "12;0;1;;;" + d2}));
    EXPECT_EQ(rows_of(db(), "s_items", "id,search_item_name"),
              (QStringList{"10|ҚАЗАҚ ШАЙЫ ӘҢГІМЕ", "11|LATTE MACCHIATO", "12|<null>"}));
    // A search name sent by the server is replaced by ours, so both sides compare alike.
    ASSERT_TRUE(apply("s_items", {"id;parentid;isgroup;name;search_item_name;", "10;0;0;Чай;чай;" + d3}));
    EXPECT_EQ(scalar(db(), "SELECT search_item_name FROM s_items WHERE id=10").toString(), "ЧАЙ");
}

TEST_P(ApplyTable, ClientsGetUpperCaseSearchCopies)
{
    ASSERT_EQ(exec(db(), "CREATE TABLE s_clients (id int NOT NULL PRIMARY KEY, name varchar(255), address varchar(255), "
                         "phone varchar(100), search_client_name varchar(255), search_client_phone varchar(100), "
                         "search_client_address varchar(255))"),
              "");
    ASSERT_TRUE(apply("s_clients", {"id;name;address;phone;", "41;Әлия Нұрова;ул. Абая 1;+7 701 ab;" + d1}));
    EXPECT_EQ(rows_of(db(), "s_clients", "id,search_client_name,search_client_address,search_client_phone"),
              QStringList{"41|ӘЛИЯ НҰРОВА|УЛ. АБАЯ 1|+7 701 AB"});
    // Without the phone in the reply its copy is made from what the row holds.
    ASSERT_EQ(exec(db(), "UPDATE s_clients SET phone='x-1', search_client_phone=NULL"), "");
    ASSERT_TRUE(apply("s_clients", {"id;name;", "41;Иван;" + d2}));
    EXPECT_EQ(rows_of(db(), "s_clients", "id,search_client_name,search_client_phone"), QStringList{"41|ИВАН|X-1"});
}

INSTANTIATE_TEST_SUITE_P(Engines, ApplyTable, ::testing::Values("sqlite", "mysql"), EngineName());

TEST(DownloadWalk, FourFailedChecksInARowEndTheWalk)
{
    struct Case {
        const char* what;
        QList<bool> reachable;     // answers of the checks, in order
        QList<bool> taken;         // replies taken, per download, in order
        QStringList downloaded;
    };
    const QStringList tables{"t1", "t2", "t3", "t4", "t5", "t6"};
    const Case cases[] = {
        {"all reachable", {true, true, true, true, true, true}, {true, true, true, true, true, true}, tables},
        {"four failures end it", {false, false, false, false, true, true}, {}, {}},
        {"three failures then a server", {false, false, false, true, true, true}, {true, true, true}, {"t4", "t5", "t6"}},
        {"a taken reply starts the count again",
         {false, false, false, true, false, false},
         {true},
         {"t4"}},
        {"an empty reply does not start it again",
         {false, false, true, false, false, true},
         {false},
         {"t3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramLog::instance().clear();
        int check = 0;
        int download = 0;
        QStringList downloaded;
        download_apply::for_each_reachable(
            tables, [&] { return c.reachable.value(check++, true); },
            [&](const QString& t) {
                downloaded << t;
                return c.taken.value(download++, true);
            });
        EXPECT_EQ(downloaded, c.downloaded);
    }
    EXPECT_EQ(log_lines_starting("Нет интернет подключения, попытка № ").size(), 4) << "each failed check, of the last case";
}
