/*
 * Tests the database watchdog of TDM_BASE on a SQLite file and, when a server is available, on
 * MySQL. A connection that is closed, or killed by the server, must be reopened without any
 * prompt. A database that cannot be opened makes the watchdog ask the lost-connection question
 * again and again, until a reconnect succeeds or the user answers no; a no emits quit_requested
 * and ends the watching. ActingPrompts answers those questions with scripted actions, so a test
 * can restore the database between two questions, and it records all other messages separately.
 * The fixture resets the shared database state before and after each test.
 */
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/local_settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>

using db_test::scalar;

namespace {

// Tests compare whole strings, so this text must match the watchdog's question character for
// character, including the CRLF line ends.
const QString lost_question =
    "Отсутвует подключение к Базе данных!\r\n"
    "Проверьте включен ли компьютер и установлено ли сетевое подключение к компьютеру, на котором установлена база "
    "данных. \r\n"
    "Нажмите \"Да\" чтобы программа попыталась сама установить подключение.\r\n"
    "Нажмите \"Нет\", чтобы закрыть программу.";

// Answers questions from a list of actions, so a test can change the world between two
// questions (the server comes back while the user is reading).
class ActingPrompts final : public Prompts {
public:
    // The object registers itself as the global prompts object for its lifetime. Its destructor
    // sets that to null, so a second instance alive at the same time would be cleared by the first
    // one's destructor.
    explicit ActingPrompts(std::vector<std::function<bool()>> answers) : answers_(std::move(answers)) { set_prompts(this); }
    ~ActingPrompts() override { set_prompts(nullptr); }

    bool show_message(const QString& text, const QString& mode, bool, int, int) override
    {
        // Only mode "dlg" is a yes/no question. Any other mode is recorded as a message and
        // answered false.
        if (mode != "dlg") {
            messages << text;
            return false;
        }
        questions << text;
        // Running out of scripted answers fails the test and answers no.
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        // Answers are used in order, one per question. Each action runs at the moment of asking,
        // so it can change the database before it returns yes or no.
        auto next = answers_.front();
        answers_.erase(answers_.begin());
        return next();
    }
    QString ask_keyboard_input(const QString& initial, bool, const QString&, bool) override { return initial; }
    QString ask_virtual_keyboard(bool) override { return {}; }
    void show_info(const QString&) override {}
    void hide_info() override {}
    void show_hint_popup(const QStringList&) override {}

    QStringList questions;
    QStringList messages;

private:
    std::vector<std::function<bool()>> answers_;
};

class Watchdog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting before and after keeps the singleton connection of one test from carrying into
        // the next.
        reset_db_state();
        set_local_setting("base_type", "sqlite");
        ASSERT_TRUE(TDM_BASE::instance().connectToDB("sqlite"));
    }
    void TearDown() override { reset_db_state(); }

    // The connection drops and the file cannot be opened again until restore() (a folder stands
    // where the database file was).
    void lose_database()
    {
        // Closing first releases the file. Renaming it away and putting a directory of the same
        // name in its place makes every reopen fail until restore() undoes both steps.
        TDM_BASE::instance().dbConnect().close();
        ASSERT_TRUE(QFile::rename(dir_.file("quorelpos_DB"), dir_.file("away")));
        ASSERT_TRUE(QDir(dir_.path()).mkdir("quorelpos_DB"));
    }
    bool restore()
    {
        // Returns true only if both steps succeed, and a scripted answer passes that on as yes.
        return QDir(dir_.path()).rmdir("quorelpos_DB") && QFile::rename(dir_.file("away"), dir_.file("quorelpos_DB"));
    }

    test_env::ProgramDir dir_;
};

}  // namespace

// On a working connection start_watchdog asks nothing, stays active and emits no quit.
TEST_F(Watchdog, HealthyConnectionAsksNothingAndKeepsWatching)
{
    ScriptedPrompts prompts;
    QSignalSpy quit(&TDM_BASE::instance(), &TDM_BASE::quit_requested);
    TDM_BASE::instance().start_watchdog();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(TDM_BASE::instance().watchdog_active());
    EXPECT_EQ(quit.count(), 0);
}

TEST_F(Watchdog, ClosedConnectionIsReopenedQuietly)
{
    ScriptedPrompts prompts;
    // The table created before closing must still be there after the quiet reopen. NOW() must
    // return 19 characters, the length of a yyyy-MM-dd hh:mm:ss value.
    ASSERT_EQ(db_test::exec(TDM_BASE::instance().dbConnect(), "CREATE TABLE t (v int)"), QString());
    TDM_BASE::instance().dbConnect().close();
    TDM_BASE::instance().check_database_connection();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(TDM_BASE::instance().dbConnect().isOpen());
    EXPECT_EQ(db_test::count(TDM_BASE::instance().dbConnect(), "t"), 0);
    EXPECT_EQ(scalar(TDM_BASE::instance().dbConnect(), "SELECT NOW()").toString().size(), 19);
}

TEST_F(Watchdog, QuestionRepeatsUntilTheDatabaseIsBack)
{
    lose_database();
    // The first answer is yes while the file is still blocked, so the reconnect fails and its
    // error appears as a message. The second answer restores the file and returns yes, so the
    // reconnect succeeds and no third question follows.
    ActingPrompts prompts({[] { return true; }, [this] { return restore(); }});
    QSignalSpy quit(&TDM_BASE::instance(), &TDM_BASE::quit_requested);
    TDM_BASE::instance().check_database_connection();

    EXPECT_EQ(prompts.questions, QStringList({lost_question, lost_question}));
    ASSERT_EQ(prompts.messages.size(), 1) << "the failed attempt in between is shown";
    EXPECT_TRUE(prompts.messages.first().startsWith("Ошибка при подключении к БД: "));
    EXPECT_TRUE(TDM_BASE::instance().dbConnect().isOpen());
    EXPECT_TRUE(TDM_BASE::instance().watchdog_active());
    EXPECT_EQ(quit.count(), 0);
}

// Answering no emits quit_requested once and leaves the watchdog inactive. restore() then puts the
// file back for the teardown.
TEST_F(Watchdog, AnswerNoEndsTheProgram)
{
    lose_database();
    ActingPrompts prompts({[] { return false; }});
    QSignalSpy quit(&TDM_BASE::instance(), &TDM_BASE::quit_requested);
    TDM_BASE::instance().start_watchdog();
    EXPECT_EQ(prompts.questions, QStringList{lost_question});
    EXPECT_EQ(quit.count(), 1);
    EXPECT_FALSE(TDM_BASE::instance().watchdog_active());
    restore();
}

// While a transaction is open, the check must not reconnect underneath it. The test expects the
// transaction to survive, the watchdog to stay active for a later look, and the rollback to
// succeed.
TEST_F(Watchdog, OpenTransactionIsNeverReconnectedUnderneath)
{
    ScriptedPrompts prompts;
    ASSERT_TRUE(begin_transaction());
    TDM_BASE::instance().check_database_connection();
    EXPECT_TRUE(in_transaction());
    EXPECT_TRUE(TDM_BASE::instance().watchdog_active()) << "looks again later";
    EXPECT_TRUE(rollback_transaction());
    EXPECT_TRUE(prompts.shown().empty());
}

// The server kills the program's session by its CONNECTION_ID. After the check, a different id
// shows that a new connection was opened, and DATABASE() shows it is back on the same test
// database.
TEST(WatchdogMysql, KilledServerConnectionIsRestoredQuietly)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    reset_db_state();
    test_env::ProgramDir dir;
    ScriptedPrompts prompts;
    const QString name = test_env::unique_database_name();
    ASSERT_EQ(db_test::create_mysql_database(s, name), QString());
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_TRUE(base.connectToDB("mysql", s.user, s.port, s.host, name, s.password));
    set_local_setting("base_type", "mysql");

    const qint64 id = scalar(base.dbConnect(), "SELECT CONNECTION_ID()").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(db_test::mysql_admin_exec(s, "KILL CONNECTION " + QString::number(id)), QString());
    base.check_database_connection();

    EXPECT_TRUE(prompts.shown().empty());
    const qint64 new_id = scalar(base.dbConnect(), "SELECT CONNECTION_ID()").toLongLong();
    EXPECT_GT(new_id, 0);
    EXPECT_NE(new_id, id);
    EXPECT_EQ(scalar(base.dbConnect(), "SELECT DATABASE()").toString(), name);
    // The program's state is reset before its database is dropped.
    reset_db_state();
    EXPECT_EQ(db_test::mysql_admin_exec(s, "DROP DATABASE " + name), QString());
}
