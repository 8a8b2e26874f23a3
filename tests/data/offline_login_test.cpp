/*
 * Tests the offline login copy kept in t_workplace, once on SQLite and once on MySQL.
 * save_offline_pass writes one row per workplace holding a hash of the password and records the
 * workplace in local settings. offline_auth checks a login and password against that row, sets
 * app_state.wpid on success and answers "ok" or a message such as wrong_password or first_start.
 * check_offline_login does the same check but reports the workplace instead of touching app_state.
 * A plain-text copy is compared exactly and, once matched, replaced by its hash.
 */
#include "workplace_db_test.h"

#include "core/app_state.h"
#include "core/password_hash.h"
#include "core/program_log.h"
#include "data/local_settings.h"
#include "data/offline_login.h"
#include "data/workplace_identity.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>

using db_test::count;
using db_test::scalar;

namespace {

// first_start is the answer when no row matches the login or the copy cannot be read;
// wrong_password is the answer when the row exists but the password does not match.
const QString first_start = QStringLiteral("Для первого запуска программы необходимо подключение к интернету!");
const QString wrong_password = QStringLiteral("Неверный логин или пароль!");
const QString password = QStringLiteral("Sekret-Пароль-42");

}  // namespace

using OfflineLogin = WorkplaceDbTest;

TEST_P(OfflineLogin, SaveKeepsOnlyAHashOfThePassword)
{
    app_state.wpid = 4;
    // The three numbers go to typeinoutid, bankid and cashid in that order, the reverse of the
    // column order checked below; the workplace id comes from app_state.wpid.
    save_offline_pass(db(), "kassa.cafe", 3, 2, 1, password);

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("SELECT workplaceid,login,password,cashid,bankid,typeinoutid FROM t_workplace"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(1).toString(), "kassa.cafe");
    EXPECT_EQ(q.value(3).toInt(), 1) << "cash desk";
    EXPECT_EQ(q.value(4).toInt(), 2) << "bank";
    EXPECT_EQ(q.value(5).toInt(), 3) << "type of cash movement";
    const QString stored = q.value(2).toString();
    EXPECT_TRUE(workplace_password_matches(password, stored));
    // Every column is searched, not just password, so the text cannot sit in login or any other
    // field.
    for (int i = 0; i < q.record().count(); ++i)
        EXPECT_FALSE(q.value(i).toString().contains(password)) << "column " << i;
    EXPECT_FALSE(q.next()) << "one row";
    EXPECT_EQ(get_local_setting("workplace"), "4");
    // The program log must not carry the password either.
    EXPECT_TRUE(ProgramLog::instance().lines().filter(password).isEmpty()) << "never logged";

    // Only the SQLite engine has files on disk to search; the MySQL run skips this.
    if (!mysql()) {
        // Nothing in the file (or its write-ahead log) holds the text either.
        const QByteArray text = password.toUtf8();
        EXPECT_FALSE(db_test::file_bytes(db().databaseName()).contains(text));
        EXPECT_FALSE(db_test::file_bytes(db().databaseName() + "-wal").contains(text));
    }
}

TEST_P(OfflineLogin, SaveAgainUpdatesTheOneRow)
{
    app_state.wpid = 4;
    save_offline_pass(db(), "kassa.cafe", 3, 2, 1, "old-password");
    // The workplace id is still 4, so the row is updated in place and the old hash stops working.
    save_offline_pass(db(), "bar.cafe", 6, 5, 9, "new-password");
    EXPECT_EQ(count(db(), "t_workplace"), 1);
    EXPECT_EQ(scalar(db(), "SELECT login FROM t_workplace WHERE workplaceid=4").toString(), "bar.cafe");
    EXPECT_EQ(scalar(db(), "SELECT cashid FROM t_workplace WHERE workplaceid=4").toInt(), 9);
    EXPECT_EQ(scalar(db(), "SELECT typeinoutid FROM t_workplace WHERE workplaceid=4").toInt(), 6);
    EXPECT_EQ(offline_auth("bar.cafe", "new-password"), "ok");
    EXPECT_EQ(offline_auth("bar.cafe", "old-password"), wrong_password);
}

TEST_P(OfflineLogin, SaveCreatesTheMissingTable)
{
    run("DROP TABLE t_workplace");
    app_state.wpid = 4;
    save_offline_pass(db(), "kassa.cafe", 3, 2, 1, password);
    EXPECT_EQ(count(db(), "t_workplace"), 1);
    EXPECT_EQ(get_local_setting("workplace"), "4");
    // Clearing wpid shows that a successful offline_auth restores it from the row.
    app_state.wpid = 0;
    EXPECT_EQ(offline_auth("kassa.cafe", password), "ok");
    EXPECT_EQ(app_state.wpid, 4);

    // The table made here enforces one row per workplace.
    EXPECT_NE(db_test::exec(db(), "INSERT INTO t_workplace (workplaceid,login) VALUES (4,'x')"), QString());
}

TEST_P(OfflineLogin, OtherSaveErrorsLeaveNoTrace)
{
    // A table of that name that is not the one we know: the statement fails for another reason.
    run("DROP TABLE t_workplace");
    // The table exists but lacks the password and id columns the save needs, so the statement
    // fails for a reason other than a missing table and no table is created.
    run("CREATE TABLE t_workplace (" + id_column() + ", workplaceid int, login varchar(255))");
    app_state.wpid = 4;
    save_offline_pass(db(), "kassa.cafe", 3, 2, 1, password);
    EXPECT_EQ(count(db(), "t_workplace"), 0);
    EXPECT_EQ(get_local_setting("workplace", "none"), "none");
    EXPECT_FALSE(db_test::log_lines_starting("Не удалось сохранить данные для локальной авторизации").isEmpty());
    // The failure goes only to the log; no prompt is shown.
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// One row of the table below: the login and password typed, and the answer offline_auth must give.
struct OfflineCase {
    const char* login;
    const char* password;
    QString expected;
};

TEST_P(OfflineLogin, OfflineAuthAgainstTheLocalCopy)
{
    app_state.wpid = 4;
    save_offline_pass(db(), "kassa.cafe", 0, 0, 0, "Secret7");
    app_state.wpid = 9;
    save_offline_pass(db(), "bar.cafe", 0, 0, 0, "other");

    // A login with no row gets first_start, not wrong_password; so does the quoted login, which is
    // matched as literal text and finds no row.
    const OfflineCase cases[] = {
        {"kassa.cafe", "Secret7", "ok"},
        {"kassa.cafe", "secret7", wrong_password},   // letter case matters
        {"kassa.cafe", "SECRET7", wrong_password},
        {"kassa.cafe", "other", wrong_password},     // another workplace's password
        {"kassa.cafe", "", wrong_password},
        {"nobody.cafe", "Secret7", first_start},
        {"kassa.cafe\" OR \"1\"=\"1", "Secret7", first_start},
    };
    QSignalSpy identity_failed(&WorkplaceNotifier::instance(), &WorkplaceNotifier::identity_failed);
    for (const OfflineCase& c : cases) {
        // Each case starts with no workplace, so a success shows as wpid becoming 4.
        app_state.wpid = 0;
        identity_failed.clear();
        EXPECT_EQ(offline_auth(c.login, c.password), c.expected) << c.login << " / " << c.password;
        const bool ok = c.expected == QLatin1String("ok");
        EXPECT_EQ(app_state.wpid, ok ? 4 : 0) << c.login << " / " << c.password;
        // identity_failed is expected exactly once per accepted login and never on a refusal.
        EXPECT_EQ(identity_failed.count(), ok ? 1 : 0) << c.login << " / " << c.password;
    }
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

// A background thread checks the copy and writes it for the workplace it was told, without
// touching app_state (the window thread's).
TEST_P(OfflineLogin, CheckAndCopyForAGivenWorkplaceLeaveAppStateAlone)
{
    app_state.wpid = 9;
    // This overload takes the workplace id as its second argument, so the row is written for 4
    // while app_state.wpid stays 9.
    save_offline_pass(db(), 4, "kassa.cafe", 3, 2, 1, "Secret7");
    QSignalSpy identity_failed(&WorkplaceNotifier::instance(), &WorkplaceNotifier::identity_failed);
    const OfflineCheck ok = check_offline_login(db(), "kassa.cafe", "Secret7");
    EXPECT_EQ(ok.answer, "ok");
    EXPECT_EQ(ok.wpid, 4);
    // A refusal reports wpid 0; neither call changes app_state or emits identity_failed.
    const OfflineCheck refused = check_offline_login(db(), "kassa.cafe", "other");
    EXPECT_EQ(refused.answer, wrong_password);
    EXPECT_EQ(refused.wpid, 0);
    EXPECT_EQ(app_state.wpid, 9);
    EXPECT_EQ(identity_failed.count(), 0);
    app_state.wpid = 0;
}

TEST_P(OfflineLogin, CopyInTheClearFromAnEarlierVersionIsAcceptedOnceAndHashed)
{
    // The copy as an earlier version of the program (or an older workstation sharing the
    // database) wrote it: the password itself.
    run("INSERT INTO t_workplace (workplaceid,login,password) VALUES (4,'kassa.cafe','Secret7')");
    // Reads the stored copy afresh on each call.
    const auto stored = [this] { return scalar(db(), "SELECT password FROM t_workplace WHERE workplaceid=4").toString(); };

    // Compared exactly, as before; a refusal leaves the copy as it was.
    for (const char* wrong : {"secret7", "Secret7 ", ""}) {
        EXPECT_EQ(offline_auth("kassa.cafe", wrong), wrong_password) << wrong;
        EXPECT_EQ(stored(), "Secret7") << wrong;
    }
    EXPECT_EQ(app_state.wpid, 0);

    EXPECT_EQ(offline_auth("kassa.cafe", "Secret7"), "ok");
    EXPECT_EQ(app_state.wpid, 4);
    // On the accepted login the plain text is overwritten with a hash at once, still in the single
    // row.
    EXPECT_TRUE(is_workplace_password_hash(stored())) << "the text is replaced at once";
    EXPECT_TRUE(workplace_password_matches("Secret7", stored()));
    EXPECT_EQ(count(db(), "t_workplace"), 1);

    // From now on the hash alone lets the workplace in.
    app_state.wpid = 0;
    EXPECT_EQ(offline_auth("kassa.cafe", "Secret7"), "ok");
    EXPECT_EQ(app_state.wpid, 4);
    EXPECT_EQ(offline_auth("kassa.cafe", "secret7"), wrong_password);
    EXPECT_TRUE(prompts_.messages().isEmpty());
}

TEST_P(OfflineLogin, EmptyCopyLetsNobodyIn)
{
    run("INSERT INTO t_workplace (workplaceid,login,password) VALUES (4,'kassa.cafe','')");
    // An empty string and NULL are both refused, even when an empty password is typed.
    run("INSERT INTO t_workplace (workplaceid,login,password) VALUES (9,'bar.cafe',NULL)");
    EXPECT_EQ(offline_auth("kassa.cafe", ""), wrong_password);
    EXPECT_EQ(offline_auth("bar.cafe", ""), wrong_password);
    EXPECT_EQ(app_state.wpid, 0);
}

TEST_P(OfflineLogin, UnreadableCopyNeedsTheInternet)
{
    run("DROP TABLE t_workplace");
    // Without the table the copy cannot be read; this is answered like an unknown login and logged
    // once.
    EXPECT_EQ(offline_auth("kassa.cafe", "Secret7"), first_start);
    EXPECT_EQ(db_test::log_lines_starting("Ошибка при выборе данных для локальной авторизации...").size(), 1);
}

// Each test runs once per engine; EngineName gives the instances readable names.
INSTANTIATE_TEST_SUITE_P(Engines, OfflineLogin, ::testing::Values("sqlite", "mysql"), EngineName());
