/*
 * Tests the database connection window TFM_CONNECT through its named child widgets and scripted
 * prompt answers. They cover control names and captions, field defaults and stored settings,
 * choosing SQLite or MySQL, connecting with either, and the MySQL service check behind auto setup.
 * Each test gets a fresh program folder, fresh database state and its own window. The MySQL tests
 * skip without a server and drop every database they list in databases_.
 */
#include "support/db_test_support.h"

#include "app/connect_window.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using db_test::exec;
using db_test::scalar;

namespace {

class ConnectWindow : public ::testing::Test {
protected:
    void SetUp() override { reset_db_state(); }
    void TearDown() override
    {
        reset_db_state();
        // Restores the default service query that some tests replace.
        TFM_CONNECT::set_service_query("systemctl", {"is-active", "mariadb.service", "mysql.service"});
        if (server_) {
            // Each drop must return an empty error text.
            for (const QString& name : databases_)
                EXPECT_EQ(db_test::mysql_admin_exec(*server_, "DROP DATABASE IF EXISTS " + name), QString());
        }
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* w = window_.findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test with its name and returns null.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Uses isHidden rather than isVisible, so it answers for a window that was never shown.
    bool shown(const char* name) const { return !window_.findChild<QWidget*>(QString::fromLatin1(name))->isHidden(); }
    void fill_mysql(const test_env::MysqlServer& s, const QString& database)
    {
        child<QLineEdit>("server")->setText(s.host);
        child<QLineEdit>("edtPort")->setText(s.port);
        child<QLineEdit>("user")->setText(s.user);
        child<QLineEdit>("password")->setText(s.password);
        child<QLineEdit>("db")->setText(database);
    }
    QString auto_setup_message()
    {
        // The spy is made before the click so an early finish is not lost; its first emission's
        // first argument is the message, or an empty text if none came within 15 s.
        QSignalSpy done(&window_, &TFM_CONNECT::auto_setup_finished);
        QTest::mouseClick(child<QPushButton>("btnAutoMySQL"), Qt::LeftButton);
        EXPECT_TRUE(done.wait(15000));
        return done.isEmpty() ? QString() : done.first().first().toString();
    }

    test_env::ProgramDir dir_;
    ScriptedPrompts prompts_;
    // Members are built in declaration order, so the program folder and prompts exist before the
    // window and outlive it.
    TFM_CONNECT window_;
    std::optional<test_env::MysqlServer> server_;
    QStringList databases_;
};

}  // namespace

TEST_F(ConnectWindow, ControlsAreNamedCaptionedAndTouchSized)
{
    EXPECT_EQ(window_.windowTitle(), "Quorelpos - Подключение к БД");
    EXPECT_EQ(child<QLabel>("cmbBaseMySQLText")->text(),
              "MySQL - Для работы программы нужно использовать данный тип базы данных (Автоматически настраивается)");
    EXPECT_EQ(child<QLabel>("cmbBaseSQLiteText")->text(), "SQLite -Для ознакомления с программой");
    EXPECT_EQ(child<QRadioButton>("cmbBaseMySQL")->parent(), child<QGroupBox>("cmbBase"));
    EXPECT_GE(child<QRadioButton>("cmbBaseSQLite")->minimumHeight(), 56);
    EXPECT_EQ(child<QLineEdit>("password")->echoMode(), QLineEdit::Password);
    // Every action button is at least 56 px high for touch.
    for (const char* name : {"btnMySQLConnect", "btnSQLiteConnect", "btnAutoMySQL", "btnExit"})
        EXPECT_GE(child<QPushButton>(name)->minimumHeight(), 56) << name;
    EXPECT_EQ(child<QPushButton>("btnMySQLConnect")->text(), "Подключиться");
    EXPECT_EQ(child<QPushButton>("btnSQLiteConnect")->text(), "Подключиться");
    EXPECT_EQ(child<QPushButton>("btnAutoMySQL")->text(), "Авто - настройка MySQL");
    EXPECT_EQ(child<QPushButton>("btnExit")->text(), "Выход");
    for (const char* name : {"server", "password", "user", "db", "edtPort", "layoutMySQL", "layoutSQLite"})
        EXPECT_NE(window_.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_FALSE(child<QLabel>("reMySQL")->text().isEmpty());
    EXPECT_FALSE(child<QLabel>("reSqlite")->text().isEmpty());
}

TEST_F(ConnectWindow, FieldsComeFromTheStoredSettingsOrTheirDefaults)
{
    // With no stored settings the fields take the defaults.
    window_.get_connect_settings();
    EXPECT_EQ(child<QLineEdit>("user")->text(), "root");
    EXPECT_EQ(child<QLineEdit>("password")->text(), "");
    EXPECT_EQ(child<QLineEdit>("db")->text(), "quorelpos");
    EXPECT_EQ(child<QLineEdit>("server")->text(), "127.0.0.1");
    EXPECT_EQ(child<QLineEdit>("edtPort")->text(), "3306");

    set_local_setting("base_user_name", "cashier");
    set_local_setting("base_user_pass", "s3cret");
    set_local_setting("base_name", "cafe");
    set_local_setting("server", "10.0.0.5");
    set_local_setting("server_port", "3307");
    window_.get_connect_settings();
    EXPECT_EQ(child<QLineEdit>("user")->text(), "cashier");
    EXPECT_EQ(child<QLineEdit>("password")->text(), "s3cret");
    EXPECT_EQ(child<QLineEdit>("db")->text(), "cafe");
    EXPECT_EQ(child<QLineEdit>("server")->text(), "10.0.0.5");
    EXPECT_EQ(child<QLineEdit>("edtPort")->text(), "3307");
}

TEST_F(ConnectWindow, NoStoredTypeOffersMySQL)
{
    app_state.base_type.clear();
    // An empty stored type fails without a prompt, selects MySQL (item 0) and sets base_type to
    // "mysql".
    EXPECT_FALSE(window_.try_connect());
    EXPECT_EQ(window_.base_item(), 0);
    EXPECT_EQ(app_state.base_type, "mysql");
    EXPECT_TRUE(shown("layoutMySQL"));
    EXPECT_FALSE(shown("layoutSQLite"));
    EXPECT_TRUE(shown("reMySQL"));
    EXPECT_TRUE(shown("btnAutoMySQL"));
    EXPECT_TRUE(prompts_.shown().empty());

    // An unknown type also fails quietly.
    app_state.base_type = "oracle";
    EXPECT_FALSE(window_.try_connect());
    EXPECT_TRUE(prompts_.shown().empty());
}

TEST_F(ConnectWindow, SqliteConnectsWithoutShowingAnything)
{
    set_local_setting("base_type", "sqlite");
    // A stored SQLite type connects without showing the window and leaves base_version at "-1".
    EXPECT_TRUE(window_.connectForm());
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(window_.base_item(), 1);
    EXPECT_TRUE(shown("layoutSQLite"));
    EXPECT_TRUE(TDM_BASE::instance().dbLogs().isOpen());
    EXPECT_EQ(get_option("base_version", "none"), "-1");
    EXPECT_TRUE(prompts_.shown().empty()) << "choosing the item in code asks nothing";
}

TEST_F(ConnectWindow, ChoosingSqliteAsksFirst)
{
    window_.show();
    QRadioButton* sqlite = child<QRadioButton>("cmbBaseSQLite");

    // Answers are used in order: this no is taken by the first tap, the yes below by the second.
    prompts_.answer_no();
    QTest::mouseClick(sqlite, Qt::LeftButton);
    EXPECT_EQ(prompts_.messages(),
              QStringList{"SQLITE  не рекомендуется использовать для постоянной работы с программой, продолжить?"});
    // Declining keeps MySQL selected.
    EXPECT_EQ(window_.base_item(), 0);
    EXPECT_EQ(app_state.base_type, "mysql");
    EXPECT_TRUE(shown("layoutMySQL"));
    EXPECT_TRUE(shown("btnAutoMySQL"));

    prompts_.answer_yes();
    // Tapping the item's label selects it like the radio button.
    QTest::mouseClick(child<QLabel>("cmbBaseSQLiteText"), Qt::LeftButton);  // a tap on the item's text
    EXPECT_EQ(window_.base_item(), 1);
    EXPECT_EQ(app_state.base_type, "sqlite");
    EXPECT_TRUE(shown("layoutSQLite"));
    EXPECT_FALSE(shown("layoutMySQL"));
    EXPECT_TRUE(shown("reSqlite"));
    EXPECT_FALSE(shown("reMySQL"));
    EXPECT_FALSE(shown("btnAutoMySQL"));

    QTest::mouseClick(child<QPushButton>("btnSQLiteConnect"), Qt::LeftButton);
    EXPECT_EQ(window_.result(), QDialog::Accepted);
    EXPECT_EQ(get_local_setting("base_type"), "sqlite");
    // Every queued answer was asked for.
    EXPECT_TRUE(prompts_.all_answers_used());
}

TEST_F(ConnectWindow, ExitClosesTheShownWindowWithoutAConnection)
{
    // Nothing stored: the window opens and the user leaves with "Выход".
    QTimer::singleShot(0, [] {
        // Runs once connectForm's modal loop is turning, and taps Выход in whatever modal window
        // is active.
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QTest::mouseClick(modal->findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    });
    EXPECT_FALSE(window_.connectForm());
    EXPECT_EQ(window_.result(), QDialog::Rejected);
    EXPECT_FALSE(TDM_BASE::instance().dbConnect().isOpen());
}

TEST_F(ConnectWindow, MysqlConnectStoresTheFieldsAndReadsTheAccount)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    server_ = s;
    const QString name = test_env::unique_database_name();
    databases_ << name;
    ASSERT_EQ(db_test::create_mysql_database(s, name), QString());
    {
        // A database another workplace already set up for account 77.
        ASSERT_TRUE(TDM_BASE::instance().connectToDB("mysql", s.user, s.port, s.host, name, s.password));
        // Builds the config table and records account 77 in it, then disconnects so the window
        // makes its own connection.
        TDM_BASE::instance().checkConfigTable(name, "mysql");
        set_option("account_id", "77");
        TDM_BASE::instance().disconnectDB();
    }
    fill_mysql(s, name);
    // A base_type of "mariaDB" still connects and is stored as "mysql".
    app_state.base_type = "mariaDB";
    ASSERT_TRUE(window_.try_connect());
    // The account id is read from the database's options.
    EXPECT_EQ(app_state.local_account_id, 77);
    EXPECT_EQ(get_option("base_version", "none"), "-1");
    EXPECT_TRUE(TDM_BASE::instance().dbLogs().isOpen());
    EXPECT_EQ(get_local_setting("base_type"), "mysql");
    EXPECT_EQ(get_local_setting("base_name"), name);
    EXPECT_EQ(get_local_setting("base_user_name"), s.user);
    EXPECT_EQ(get_local_setting("base_user_pass"), s.password);
    EXPECT_EQ(get_local_setting("server"), s.host);
    EXPECT_EQ(get_local_setting("server_port"), s.port);
    EXPECT_TRUE(prompts_.shown().empty());
}

TEST_F(ConnectWindow, FailedMysqlConnectStoresNothing)
{
    REQUIRE_MYSQL_OR_SKIP(s);
    fill_mysql(s, "quorelpos");
    child<QLineEdit>("password")->setText("not-the-password");
    app_state.base_type = "mysql";
    window_.show();
    QTest::mouseClick(child<QPushButton>("btnMySQLConnect"), Qt::LeftButton);
    EXPECT_TRUE(window_.isVisible()) << "stays open for another try";
    ASSERT_EQ(prompts_.messages().size(), 1);
    EXPECT_TRUE(prompts_.messages().first().startsWith("Ошибка при подключении к БД: "));
    // Nothing is written, so the stored type and password stay empty.
    EXPECT_EQ(get_local_setting("base_type"), "");
    EXPECT_EQ(get_local_setting("base_user_pass"), "");
}

TEST_F(ConnectWindow, AutoSetupReportsTheServiceState)
{
    struct Case {
        QString program;
        QStringList args;
        QString expected_start;
        QString expected_part;
    };
    // The test expects: lines "inactive" then "active" give "already running"; two "inactive"
    // lines with exit code 3 give "not running" with the enable command; a program that cannot
    // start gives "could not check" with the install command.
    const Case cases[] = {
        {"sh", {"-c", "echo inactive; echo active"}, "Служба \"MySQL\" - уже запущена!", ""},
        {"sh", {"-c", "echo inactive; echo inactive; exit 3"}, "Служба \"MySQL\" не запущена", "systemctl enable --now mariadb"},
        {"/nonexistent/systemctl", {}, "Не удалось проверить состояние службы \"MySQL\"", "apt install mariadb-server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TFM_CONNECT::set_service_query(c.program, c.args);
        const QString message = auto_setup_message();
        EXPECT_TRUE(message.startsWith(c.expected_start)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected_part)) << message.toStdString();
        ASSERT_FALSE(prompts_.messages().isEmpty());
        // The same text is shown to the user as the last message.
        EXPECT_EQ(prompts_.messages().last(), message) << "the user is told";
        // The button is usable again after each check.
        EXPECT_TRUE(child<QPushButton>("btnAutoMySQL")->isEnabled());
    }
}

TEST_F(ConnectWindow, AutoSetupDoesNotHangOnAStuckQuery)
{
    // A query that runs for 60 s must be cut off: the test allows under 12 s and expects the
    // could-not-check message.
    TFM_CONNECT::set_service_query("sleep", {"60"});
    QElapsedTimer t;
    t.start();
    const QString message = auto_setup_message();
    EXPECT_LT(t.elapsed(), 12000);
    EXPECT_TRUE(message.startsWith("Не удалось проверить состояние службы \"MySQL\"")) << message.toStdString();
}
