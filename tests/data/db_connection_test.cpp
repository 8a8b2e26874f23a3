#include "support/db_test_support.h"

#include "app/connect_window.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "schema/local_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

using db_test::count;
using db_test::exec;
using db_test::file_bytes;
using db_test::scalar;

namespace {

class SqliteStart : public ::testing::Test {
protected:
    // reset_db_state runs on both sides of each test because TDM_BASE is a single process-wide
    // instance whose state would otherwise carry into the next test.
    void SetUp() override { reset_db_state(); }
    void TearDown() override { reset_db_state(); }

    // Only plain files, sorted by name, so every expected listing in the tests must also be
    // written in name order, e.g. {"acme", "acmelog"}.
    QStringList files() const
    {
        QStringList names = QDir(dir_.path()).entryList(QDir::Files, QDir::Name);
        return names;
    }
    // Tests pass a file's own name as its content, so after a rename the bytes still tell which
    // original file it was; an ASSERT failure here only leaves this helper.
    void write(const QString& name, const QByteArray& content) const
    {
        QFile f(dir_.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Program folder for the test; path() is the folder and file(name) a path inside it.
    test_env::ProgramDir dir_;
    ScriptedPrompts prompts_;
};

// Expected question for a damaged main database; the unsent-work tests append their findings to it
// after a blank line.
const QString damaged_question =
    "Файл базы данных поврежден, хотите создать новый? Если нажмете нет, то будет предоставлен выбор для "
    "подключения к другому типу БД.";

// A workstation's database holding work the back office does not have yet (unsent orders, an open
// shift, next to one uploaded order and a closed shift), whose table list then loses its last page.
void write_damaged_database(const QString& path, int unsent_orders, bool open_shift)
{
    // A separately named connection builds the file without touching the connections TDM_BASE
    // manages.
    const QString name = "damaged_source";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        ASSERT_EQ(schema::create_local_schema(db, "sqlite"), QString());
        // The closed shift with idlink 5 and the order with idlink 77 are the uploaded documents,
        // so with no unsent orders and no open shift only the plain question is expected.
        ASSERT_EQ(exec(db, "INSERT INTO d_changes (closed,idlink) VALUES (1,5)"), QString());
        if (open_shift) {
            ASSERT_EQ(exec(db, "INSERT INTO d_changes (closed) VALUES (0)"), QString());
        }
        ASSERT_EQ(exec(db, "INSERT INTO d_order (idout,idlink) VALUES (1,77)"), QString());
        // Unsent orders get idout 2, 3, 4 for a count of 3, which is the number the expected
        // question reports.
        for (int i = 0; i < unsent_orders; ++i)
            ASSERT_EQ(exec(db, "INSERT INTO d_order (idout) VALUES (?)", {i + 2}), QString());
        // Tables made last fill the last pages of the table list: the damage spares the documents.
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(exec(db, QString("CREATE TABLE zz_padding_%1 (id integer PRIMARY KEY, first_text varchar(255), "
                                       "second_text varchar(255), third_text varchar(255))").arg(i)),
                      QString());
        db.close();
    }
    // The inner block has ended, so the last QSqlDatabase handle is gone before the connection
    // name is removed.
    QSqlDatabase::removeDatabase(name);
    db_test::destroy_last_schema_page(path);
}

}  // namespace

TEST_F(SqliteStart, FirstStartOnAnEmptyFolderCreatesDatabaseConfigAndJournal)
{
    // With no stored login, the default file name is expected.
    resolve_base_file_name();
    EXPECT_EQ(app_state.base_file_name, "quorelpos_DB");
    app_state.base_type = "sqlite";
    TFM_CONNECT window;
    // In an empty folder, try_connect must create the database itself and ask nothing.
    ASSERT_TRUE(window.try_connect());

    EXPECT_TRUE(QFile::exists(dir_.file("quorelpos_DB")));
    // "-1" is the base_version written into a config table that had none, as the next test checks.
    EXPECT_EQ(get_option("base_version", "none"), "-1");
    EXPECT_EQ(get_local_setting("base_type"), "sqlite");
    EXPECT_EQ(app_state.base_type, "sqlite");
    EXPECT_EQ(TDM_BASE::instance().logs_file_path(), dir_.file("log")) << "no workplace login stored yet";
    EXPECT_EQ(count(TDM_BASE::instance().dbLogs(), "z_logs"), 0);
    EXPECT_TRUE(prompts_.shown().empty());

    // Exit renames the journal written under the empty login to the database's name.
    TDM_BASE::instance().disconnectDB();
    resolve_base_file_name();
    EXPECT_TRUE(QFile::exists(dir_.file("quorelpos_DBlog")));
    EXPECT_FALSE(QFile::exists(dir_.file("log")));
}

TEST_F(SqliteStart, ConfigTableWithoutVersionGetsOne)
{
    ASSERT_TRUE(TDM_BASE::instance().connectToDB("sqlite"));
    TDM_BASE& base = TDM_BASE::instance();
    // The first call creates the config table. After the rows are deleted and idap is set, the
    // second call must add base_version back and leave idap at "3".
    base.checkConfigTable("", "sqlite");
    ASSERT_EQ(exec(base.dbConnect(), "DELETE FROM c_base"), QString());
    set_option("idap", "3");
    base.checkConfigTable("", "sqlite");
    EXPECT_EQ(get_option("base_version", "none"), "-1");
    EXPECT_EQ(get_option("idap", "none"), "3");
}

TEST_F(SqliteStart, DatabaseFileFollowsTheAccountOfTheStoredLogin)
{
    // One case per situation: the stored login, the files present before, the database name
    // expected afterwards, the full folder listing in name order, and the journal name.
    struct Case {
        const char* login;
        QStringList existing;
        const char* expected_base;
        QStringList expected_files;
        const char* expected_logs;
    };
    const QString def = "quorelpos_DB";
    // The account is the login's part after its first dot, or the whole login if it has none:
    // "wp1.acme.kz" gives "acme.kz". When the default file exists and the account name is free,
    // the database and its journal are renamed to "acme" and "acmelog". With no files at all, the
    // default name stays, but the journal name already follows the account.
    const Case cases[] = {
        {"", {}, "quorelpos_DB", {}, "log"},
        {"", {"log"}, "quorelpos_DB", {"quorelpos_DBlog"}, "log"},
        {"wp1.acme", {"quorelpos_DB", "quorelpos_DBlog"}, "acme", {"acme", "acmelog"}, "acmelog"},
        {"wp1.acme", {}, "quorelpos_DB", {}, "acmelog"},
        {"wp1.acme", {"acme"}, "acme", {"acme"}, "acmelog"},
        {"wp1.acme", {"acme", "log"}, "acme", {"acme", "acmelog"}, "acmelog"},
        // Rename target taken: nothing moves and the default file stays in use.
        {"wp1.acme", {"quorelpos_DB", "acme"}, "quorelpos_DB", {"acme", "quorelpos_DB"}, "acmelog"},
        {"acme", {"quorelpos_DB"}, "acme", {"acme"}, "acmelog"},
        {"wp1.acme.kz", {"quorelpos_DB"}, "acme.kz", {"acme.kz"}, "acme.kzlog"},
        // The write-ahead log moves with its database.
        {"wp1.acme", {"quorelpos_DB", "quorelpos_DB-wal"}, "acme", {"acme", "acme-wal"}, "acmelog"},
        // A login that would leave the program folder is not used as a file name.
        {"wp1.../x", {"quorelpos_DB"}, "quorelpos_DB", {"quorelpos_DB"}, "log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.existing.join(",").toStdString());
        // Clears the folder so each case starts with only its own files.
        for (const QString& f : files())
            QFile::remove(dir_.file(f));
        set_local_setting("sqlite_base_name", c.login);
        for (const QString& f : c.existing)
            write(f, f.toUtf8());

        // The name resolution is the step that renames files, so the listing is read only after
        // it.
        resolve_base_file_name();

        EXPECT_EQ(app_state.base_file_name, c.expected_base);
        EXPECT_EQ(files(), c.expected_files);
        EXPECT_EQ(logs_base_file_name(), c.expected_logs);
        // Content shows which original each file came from.
        if (c.existing.contains(def) && c.expected_files.contains(c.expected_base) && !c.existing.contains(c.expected_base)) {
            EXPECT_EQ(file_bytes(dir_.file(c.expected_base)), def.toUtf8());
        }
    }
}

TEST_F(SqliteStart, DamagedFileAnsweredYesIsMovedAsideAndReplaced)
{
    for (const db_test::Damage damage : {db_test::Damage::garbage_header, db_test::Damage::malformed_first_page}) {
        SCOPED_TRACE(int(damage));
        // Each damage kind needs a fresh start, because the first round leaves a connection open
        // on the new file.
        reset_db_state();
        for (const QString& f : files())
            QFile::remove(dir_.file(f));
        // A fixed clock makes the backup name predictable: the database name, then ".bak", the day
        // and a number.
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(7, 5, 9)));
        db_test::write_damaged_sqlite(dir_.file("quorelpos_DB"), damage);
        const QByteArray damaged = file_bytes(dir_.file("quorelpos_DB"));
        // A log left next to it belongs to the old file and must not be replayed into the new one.
        write("quorelpos_DB-wal", "old log");

        // One yes answers the damaged-file question.
        prompts_.answer_yes();
        app_state.base_file_name = "quorelpos_DB";
        ASSERT_TRUE(TDM_BASE::instance().connectToDB("sqlite"));
        EXPECT_EQ(prompts_.messages().last(),
                  "Файл базы данных поврежден, хотите создать новый? Если нажмете нет, то будет предоставлен выбор для "
                  "подключения к другому типу БД.");

        // Filtering names that end in a digit drops the moved "-wal" file, which shares the same
        // prefix.
        const QStringList moved = QDir(dir_.path()).entryList({"quorelpos_DB.bak14.12.2026*"}, QDir::Files).filter(QRegularExpression("\\d$"));
        ASSERT_EQ(moved.size(), 1) << files().join(", ").toStdString();
        // The suffix after the day must parse as a number from 0 to 99999.
        const QString number = moved.first().mid(QStringLiteral("quorelpos_DB.bak14.12.2026").size());
        bool numeric = false;
        const int n = number.toInt(&numeric);
        EXPECT_TRUE(numeric && n >= 0 && n <= 99999) << number.toStdString();
        EXPECT_EQ(file_bytes(dir_.file(moved.first())), damaged) << "moved, not rewritten";
        // The stale log is renamed along with the backup, to its name plus "-wal", instead of
        // being applied to the new file.
        EXPECT_EQ(file_bytes(dir_.file(moved.first() + "-wal")), "old log") << files().join(", ").toStdString();

        // A fresh config table reports version -1 and the file passes checkIntegrity, so none of
        // the damaged content is in use.
        TDM_BASE::instance().checkConfigTable("", "sqlite");
        EXPECT_EQ(get_option("base_version", "none"), "-1") << "a new empty database is in use";
        EXPECT_TRUE(TDM_BASE::instance().checkIntegrity(TDM_BASE::instance().dbConnect()));
    }
}

TEST_F(SqliteStart, DamagedFileAnsweredNoStaysWhereItIs)
{
    db_test::write_damaged_sqlite(dir_.file("quorelpos_DB"), db_test::Damage::malformed_first_page);
    const QByteArray damaged = file_bytes(dir_.file("quorelpos_DB"));
    prompts_.answer_no();
    app_state.base_type = "sqlite";
    TFM_CONNECT window;
    // Answering no makes try_connect fail; all_answers_used shows that the question was actually
    // asked.
    EXPECT_FALSE(window.try_connect());
    EXPECT_TRUE(prompts_.all_answers_used());
    // Only the untouched file remains: no backup was made and no journal or log files were
    // created.
    EXPECT_EQ(files(), QStringList{"quorelpos_DB"});
    EXPECT_EQ(file_bytes(dir_.file("quorelpos_DB")), damaged);
    EXPECT_EQ(get_local_setting("base_type"), "") << "a failed connect stores nothing";
}

TEST_F(SqliteStart, DamagedFileWithUnsentWorkIsMovedOnlyAfterASecondYes)
{
    // Each case gives the unsent orders and open shift stored in the file, the queued answers, the
    // questions expected in order, and whether the file must end up moved aside.
    struct Case {
        const char* what;
        int unsent_orders;
        bool open_shift;
        QList<bool> answers;
        QStringList questions;
        bool moved;
    };
    const QString orders_found = "В файле есть счета, не отправленные в облако: 3.";
    const QString shift_found = "В файле есть незакрытая смена.";
    const QString kept = " только в старом файле базы данных и в новую базу не попадут. Файл не будет удален: он "
                         "будет переименован и сохранен в папке программы.\r\nВсе равно создать новую базу данных?";
    // With 3 unsent orders and an open shift, the first question lists both findings. A yes leads
    // to a second question that names what stays behind, and a no there keeps the file, so
    // connectToDB returns false. With nothing unsent, one yes is enough.
    const Case cases[] = {
        {"unsent orders and an open shift, second answer no", 3, true, {true, false},
         {damaged_question + "\r\n\r\n" + orders_found + "\r\n" + shift_found,
          "Счета, не отправленные в облако (3), и незакрытая смена останутся" + kept},
         false},
        {"unsent orders, both answers yes", 3, false, {true, true},
         {damaged_question + "\r\n\r\n" + orders_found, "Счета, не отправленные в облако (3), останутся" + kept},
         true},
        {"unsent orders, first answer no", 3, false, {false}, {damaged_question + "\r\n\r\n" + orders_found}, false},
        {"only an open shift, both answers yes", 0, true, {true, true},
         {damaged_question + "\r\n\r\n" + shift_found, "Незакрытая смена останется" + kept}, true},
        {"everything uploaded: one question", 0, false, {true}, {damaged_question}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_db_state();
        for (const QString& f : files())
            QFile::remove(dir_.file(f));
        write_damaged_database(dir_.file("quorelpos_DB"), c.unsent_orders, c.open_shift);
        const QByteArray damaged = file_bytes(dir_.file("quorelpos_DB"));
        // prompts_ keeps the messages of earlier cases, so only those added from here on are
        // compared.
        const qsizetype asked_before = prompts_.messages().size();
        // Answers are queued in the order the questions are expected.
        for (const bool yes : c.answers)
            yes ? prompts_.answer_yes() : prompts_.answer_no();

        app_state.base_file_name = "quorelpos_DB";
        EXPECT_EQ(TDM_BASE::instance().connectToDB("sqlite"), c.moved);
        EXPECT_EQ(prompts_.messages().mid(asked_before), c.questions);
        // No answer may be left over, e.g. the first-no case queues exactly one answer for its one
        // question.
        EXPECT_TRUE(prompts_.all_answers_used());

        const QStringList moved = QDir(dir_.path()).entryList({"quorelpos_DB.bak*"}, QDir::Files);
        if (c.moved) {
            ASSERT_EQ(moved.size(), 1) << files().join(", ").toStdString();
            EXPECT_EQ(file_bytes(dir_.file(moved.first())), damaged) << "moved aside, never deleted";
            // An empty sqlite_master shows the connection now uses a brand-new file rather than
            // the damaged one.
            EXPECT_EQ(count(TDM_BASE::instance().dbConnect(), "sqlite_master"), 0) << "a new empty database";
        } else {
            EXPECT_TRUE(moved.isEmpty()) << files().join(", ").toStdString();
            EXPECT_EQ(file_bytes(dir_.file("quorelpos_DB")), damaged) << "left as it was";
        }
    }
}

TEST_F(SqliteStart, FileThatCannotBeOpenedIsReported)
{
    QDir(dir_.path()).mkdir("quorelpos_DB");  // a folder where the file should be
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("sqlite"));
    // The error is reported once, and the length check requires some driver text after the prefix.
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages().first().startsWith("Ошибка при подключении к БД: "));
    EXPECT_GT(prompts_.messages().first().size(), QStringLiteral("Ошибка при подключении к БД: ").size());
}

TEST_F(SqliteStart, DamagedJournalIsMovedAsideAndRecreatedWithoutAsking)
{
    // The login "wp1.acme" makes the journal file "acmelog".
    set_local_setting("sqlite_base_name", "wp1.acme");
    for (const db_test::Damage damage : {db_test::Damage::garbage_header, db_test::Damage::malformed_first_page}) {
        SCOPED_TRACE(int(damage));
        for (const QString& f : files())
            QFile::remove(dir_.file(f));
        // The fixed clock makes the backup "acmelog.corrupted_" plus the day and a number.
        set_fixed_time(QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
        db_test::write_damaged_sqlite(dir_.file("acmelog"), damage);
        const QByteArray damaged = file_bytes(dir_.file("acmelog"));

        // Opening the journal succeeds despite the damage: the file is moved aside and a new,
        // empty one is opened.
        ASSERT_TRUE(TDM_BASE::instance().connectToLogsDb());
        const QStringList moved = QDir(dir_.path()).entryList({"acmelog.corrupted_01.05.2026*"}, QDir::Files).filter(QRegularExpression("\\d$"));
        ASSERT_EQ(moved.size(), 1) << files().join(", ").toStdString();
        EXPECT_EQ(file_bytes(dir_.file(moved.first())), damaged);
        EXPECT_EQ(count(TDM_BASE::instance().dbLogs(), "z_logs"), 0);
        TDM_BASE::instance().disconnectDB();
    }
    // Neither damage kind may show a prompt in "dlg" mode.
    for (const auto& s : prompts_.shown())
        EXPECT_NE(s.mode, "dlg") << "nothing is asked: " << s.text.toStdString();
}

TEST_F(SqliteStart, JournalFailingIntegrityCheckIsReplaced)
{
    // Damage deep inside the file: opening works, only the integrity check notices.
    {
        ASSERT_TRUE(TDM_BASE::instance().connectToLogsDb());
        QSqlDatabase logs = TDM_BASE::instance().dbLogs();
        // 400 long rows make the file larger than 20 pages of 4096 bytes, so data can be
        // overwritten well away from the header.
        for (int i = 0; i < 400; ++i)
            add_action_log(QString("строка %1 ").arg(i).repeated(20), 1);
        ASSERT_EQ(count(logs, "z_logs"), 400);
        TDM_BASE::instance().disconnectDB();
    }
    const QString path = dir_.file("log");
    // An empty "-wal" means every row is in the main file, so the overwrite below hits real data.
    EXPECT_EQ(QFileInfo(path + "-wal").size(), 0) << "a clean close leaves an empty log";
    QFile f(path);
    ASSERT_GT(f.size(), 20 * 4096);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Overwrites bytes 40960 to 53247, pages 10 to 12, with a fixed filler byte while the header
    // stays readable.
    ASSERT_TRUE(f.seek(10 * 4096));
    f.write(QByteArray(4096 * 3, char(0x5A)));
    f.close();

    ASSERT_TRUE(TDM_BASE::instance().connectToLogsDb());
    // The reopened journal is empty and exactly one "log.corrupted_" backup exists, so the
    // integrity check replaced the file.
    EXPECT_EQ(count(TDM_BASE::instance().dbLogs(), "z_logs"), 0);
    EXPECT_EQ(QDir(dir_.path()).entryList({"log.corrupted_*"}, QDir::Files).filter(QRegularExpression("\\d$")).size(), 1);
}

TEST_F(SqliteStart, NowIsTheProgramClockOnEveryConnection)
{
    // Each connection kind (main, journal, and an extra one from ConnectSync) must take NOW() and
    // UNIX_TIMESTAMP() from the program clock, not from the system.
    set_fixed_time(QDateTime(QDate(2027, 1, 9), QTime(23, 59, 58)));
    TDM_BASE& base = TDM_BASE::instance();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(base.connectToDB("sqlite"));
        ASSERT_TRUE(base.connectToLogsDb());
        QSqlDatabase other = base.ConnectSync();
        ASSERT_TRUE(other.isOpen());
        // Connections are compared by value here; the connection name in the message shows which
        // one failed.
        for (const QSqlDatabase& db : {base.dbConnect(), base.dbLogs(), other}) {
            EXPECT_EQ(scalar(db, "SELECT NOW()").toString(), "2027-01-09 23:59:58") << db.connectionName().toStdString();
            EXPECT_EQ(scalar(db, "SELECT UNIX_TIMESTAMP()").toLongLong(), current_time().toSecsSinceEpoch())
                << db.connectionName().toStdString();
        }
        TDM_BASE::release_connection(other);
        base.disconnectDB();  // the function is registered again on the next open
    }
    // With the fixed time cleared and an offset of -3600 s, NOW() must be the wall clock one hour
    // back, within 5 seconds.
    set_fixed_time(QDateTime());
    set_time_offset(-3600);
    ASSERT_TRUE(base.connectToDB("sqlite"));
    const QDateTime now = QDateTime::fromString(scalar(base.dbConnect(), "SELECT NOW()").toString(), "yyyy-MM-dd HH:mm:ss");
    set_time_offset(0);
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime().addSecs(-3600))), 5);
}

TEST_F(SqliteStart, WritersWaitForEachOtherAndUseTheWriteAheadLog)
{
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_TRUE(base.connectToDB("sqlite"));
    // The main database expects WAL mode, synchronous 2 and a 5000 ms busy timeout.
    EXPECT_EQ(scalar(base.dbConnect(), "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(scalar(base.dbConnect(), "PRAGMA synchronous").toInt(), 2) << "FULL";
    EXPECT_EQ(scalar(base.dbConnect(), "PRAGMA busy_timeout").toInt(), 5000);
    // The journal never tears either, but waits for the disk at its checkpoints only.
    ASSERT_TRUE(base.connectToLogsDb());
    QSqlDatabase thread_logs = base.ConnectSyncLogs();
    // Both the journal connection and the per-thread journal connection from ConnectSyncLogs
    // expect WAL mode with synchronous 1.
    for (const QSqlDatabase& logs : {base.dbLogs(), thread_logs}) {
        EXPECT_EQ(scalar(logs, "PRAGMA journal_mode").toString(), "wal");
        EXPECT_EQ(scalar(logs, "PRAGMA synchronous").toInt(), 1) << "NORMAL";
    }
    TDM_BASE::release_connection(thread_logs);
    ASSERT_EQ(exec(base.dbConnect(), "CREATE TABLE t (v int)"), QString());
    ASSERT_EQ(exec(base.dbConnect(), "INSERT INTO t VALUES (1)"), QString());

    // The transaction holds the write lock from its start: a read before the first write cannot
    // make the write fail when another connection commits in between.
    QSqlDatabase other = base.ConnectSync();
    // The other connection's 200 ms timeout makes its blocked insert fail quickly instead of
    // waiting the 5 s default.
    ASSERT_EQ(exec(other, "PRAGMA busy_timeout=200"), QString());
    ASSERT_TRUE(begin_transaction());
    // This read comes before the transaction's first write. The other connection must still be
    // blocked, because the lock is taken when the transaction begins.
    EXPECT_EQ(count(base.dbConnect(), "t"), 1);
    EXPECT_NE(exec(other, "INSERT INTO t VALUES (2)"), QString()) << "the other writer waits, then gives up";
    EXPECT_EQ(exec(base.dbConnect(), "INSERT INTO t VALUES (3)"), QString());
    ASSERT_TRUE(commit_transaction());
    EXPECT_EQ(exec(other, "INSERT INTO t VALUES (4)"), QString());
    // "1,3,4": the blocked 2 never went in, and 4 went in once the commit released the lock.
    EXPECT_EQ(scalar(base.dbConnect(), "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)").toString(), "1,3,4");
    TDM_BASE::release_connection(other);
}

TEST_F(SqliteStart, JournalRowsLoseTheirQuotes)
{
    set_fixed_time(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    ASSERT_TRUE(TDM_BASE::instance().connectToLogsDb());
    app_state.employee_id = 17;
    // Double quotes are removed from the text while single quotes stay, as the expected stored
    // text shows.
    add_action_log("Счет \"12\" оплачен '100'", 7);
    QSqlQuery q(TDM_BASE::instance().dbLogs());
    // dt comes from the fixed clock, userid from app_state.employee_id, and type from the second
    // argument.
    ASSERT_TRUE(q.exec("SELECT dt, front_descr, userid, type FROM z_logs"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2026-02-03 04:05:06");
    EXPECT_EQ(q.value(1).toString(), "Счет 12 оплачен '100'");
    EXPECT_EQ(q.value(2).toInt(), 17);
    EXPECT_EQ(q.value(3).toInt(), 7);
    EXPECT_FALSE(q.next());
    // An empty program log shows the insert raised no error.
    EXPECT_TRUE(ProgramLog::instance().lines().isEmpty());
}

TEST_F(SqliteStart, JournalWriteWithoutTheLogsDatabaseGoesToTheProgramLog)
{
    // A journal that was never opened and one that was opened and then closed must behave the same
    // way.
    for (bool ever_opened : {false, true}) {
        SCOPED_TRACE(ever_opened);
        ProgramLog::instance().clear();
        if (ever_opened) {
            ASSERT_TRUE(TDM_BASE::instance().connectToLogsDb());
            TDM_BASE::instance().disconnectDB();
        }
        add_action_log("Вход в интерфейс \"Кассир\"", 15);
        // Each failed write leaves exactly one program-log line that quotes the INSERT statement.
        const QStringList lines = db_test::log_lines_starting("Ошибка при добавлении в журнал действий... ");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains("INSERT INTO z_logs (dt,front_descr,userid,type)")) << lines.first().toStdString();
        EXPECT_TRUE(prompts_.messages().isEmpty()) << "the journal never bothers the user";
    }
}

// ---------------------------------------------------------------------------------------------

class MysqlConnect : public ::testing::Test {
protected:
    void SetUp() override { reset_db_state(); }
    // Databases named by fresh_name are dropped only when a test stored server_; tests that never
    // reach a server have nothing to drop.
    void TearDown() override
    {
        reset_db_state();
        if (server_) {
            for (const QString& name : created_)
                EXPECT_EQ(db_test::mysql_admin_exec(*server_, "DROP DATABASE IF EXISTS " + name), QString());
        }
    }
    // The name is recorded before any database exists, so teardown covers a test that fails
    // midway; DROP ... IF EXISTS also covers a name that was never created.
    QString fresh_name()
    {
        created_ << test_env::unique_database_name();
        return created_.last();
    }

    test_env::ProgramDir dir_;
    ScriptedPrompts prompts_;
    // Set by each test that creates databases, so TearDown knows which server to clean.
    std::optional<test_env::MysqlServer> server_;
    QStringList created_;
};

TEST_F(MysqlConnect, UnknownDatabaseAnsweredYesIsCreated)
{
    // REQUIRE_MYSQL_OR_SKIP binds s to the test server; storing it lets TearDown drop the new
    // database.
    REQUIRE_MYSQL_OR_SKIP(s);
    server_ = s;
    const QString name = fresh_name();
    prompts_.answer_yes();
    ASSERT_TRUE(TDM_BASE::instance().connectToDB("mysql", s.user, s.port, s.host, name, s.password));
    EXPECT_EQ(prompts_.messages(), QStringList{"База " + name + " не найдена! Хотите создать?"});
    EXPECT_TRUE(db_test::mysql_database_exists(s, name));
    EXPECT_EQ(scalar(TDM_BASE::instance().dbConnect(), "SELECT DATABASE()").toString(), name);
    // The created database must use the utf8mb3_bin collation.
    EXPECT_EQ(scalar(TDM_BASE::instance().dbConnect(),
                     "SELECT DEFAULT_COLLATION_NAME FROM INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME=?", {name})
                  .toString(),
              "utf8mb3_bin");
    EXPECT_EQ(app_state.base_type, "mysql");
}

TEST_F(MysqlConnect, UnknownDatabaseAnsweredNoIsNotCreated)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    server_ = s;
    const QString name = fresh_name();
    prompts_.answer_no();
    // "mariaDB" goes through the same path, and a no leaves the server without the database.
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("mariaDB", s.user, s.port, s.host, name, s.password));
    EXPECT_TRUE(prompts_.all_answers_used());
    EXPECT_EQ(prompts_.messages().size(), 1);
    EXPECT_FALSE(db_test::mysql_database_exists(s, name));
}

TEST_F(MysqlConnect, DatabaseNameThatIsNotAPlainIdentifierIsRefused)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    server_ = s;
    // Appending "; DROP" to a fresh name fails is_plain_identifier. After the yes, creation is
    // refused, so two messages appear: the not-found question and the refusal.
    const QString name = "x_" + fresh_name().mid(3) + "; DROP";
    prompts_.answer_yes();
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("mysql", s.user, s.port, s.host, name, s.password));
    ASSERT_EQ(prompts_.messages().size(), 2);
    EXPECT_TRUE(prompts_.messages()[1].startsWith("Ошибка при создании БД: недопустимое имя базы данных"));
    EXPECT_FALSE(db_test::mysql_database_exists(s, name));

    // Letters, digits and underscore pass. A hyphen, space, backtick, semicolon, Cyrillic letters,
    // the empty name and a 65-character name are all refused.
    EXPECT_TRUE(is_plain_identifier("quorelpos_2"));
    for (const char* bad : {"", "a-b", "a b", "a`b", "база", "a;b"})
        EXPECT_FALSE(is_plain_identifier(bad)) << bad;
    EXPECT_FALSE(is_plain_identifier(QString(65, 'a')));
}

TEST_F(MysqlConnect, WrongPasswordIsShownWithoutThePassword)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    const QString wrong = "Wrong-Pass-4711";
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("mysql", s.user, s.port, s.host, "quorelpos", wrong));
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages().first().startsWith("Ошибка при подключении к БД: "));
    EXPECT_TRUE(prompts_.messages().first().contains("Access denied"));
    // Neither the shown messages nor the program log may contain the password that was tried.
    for (const QString& line : prompts_.messages() + ProgramLog::instance().lines())
        EXPECT_FALSE(line.contains(wrong)) << line.toStdString();
}

TEST_F(MysqlConnect, BadPortOrTypeIsRefusedBeforeConnecting)
{
    // Port "33o6" holds a letter and "oracle" is no supported type. Both fail before any server is
    // reached, so this test needs no MySQL skip.
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("mysql", "root", "33o6", "127.0.0.1", "quorelpos", ""));
    EXPECT_FALSE(TDM_BASE::instance().connectToDB("oracle"));
    ASSERT_EQ(prompts_.messages().size(), 2);
    for (const QString& m : prompts_.messages())
        EXPECT_TRUE(m.startsWith("Ошибка при подключении к БД: ")) << m.toStdString();
}
