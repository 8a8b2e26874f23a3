/*
 * Tests the hot-key table c_key_bindings in a temporary SQLite main database: seeding the default
 * rows, reporting rows that fail to insert, and calling the bound slot of a window registered
 * under a form name. FakeSalesWindow has one slot that counts calls and one that throws, so both a
 * successful call and a logged handler error can be seen.
 */
#include "ui/key_bindings.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "support/scripted_prompts.h"
#include "support/test_env.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <stdexcept>

class FakeSalesWindow : public QObject {
    Q_OBJECT
public:
    int pay_calls = 0;
public slots:
    void btn_payClick() { ++pay_calls; }
    void btn_exitClick() { throw std::runtime_error("окно закрыто"); }
};

class KeyBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // run_key_binding takes no database, yet dropping the table changes its result, so it
        // reads this connection by its name.
        db = QSqlDatabase::addDatabase("QSQLITE", db_names::main);
        db.setDatabaseName(dir.file("keys.db"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        // The window registry outlives the fixture. removeDatabase comes after the handle is
        // reset, so no open handle still uses the connection.
        unregister_key_binding_window("sales_form");
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(db_names::main);
    }
    void create_table(const QString& extra = {})
    {
        QSqlQuery q(db);
        // extra is appended before the closing parenthesis, so a test can add a table constraint.
        ASSERT_TRUE(q.exec("CREATE TABLE c_key_bindings (id integer PRIMARY KEY AUTOINCREMENT, key_name varchar(100),"
                           " key_value varchar(50), key_system varchar(10), form varchar(50), action varchar(100)" + extra + ")"));
    }
    int row_count()
    {
        QSqlQuery q(db);
        q.exec("SELECT count(*) FROM c_key_bindings");
        return q.next() ? q.value(0).toInt() : -1;
    }

    test_env::ProgramDir dir;
    QSqlDatabase db;
};

TEST_F(KeyBindings, SeedsTheDefaultsOnceAndReplacesOnReseed)
{
    create_table();
    ensure_key_bindings(db);
    // Seeding writes 27 rows. ensure_key_bindings seeds only an empty table, and seed_key_bindings
    // reseeds without duplicating, so the count stays 27.
    EXPECT_EQ(row_count(), 27);
    ensure_key_bindings(db);  // not empty: left alone
    EXPECT_EQ(row_count(), 27);
    seed_key_bindings(db);
    EXPECT_EQ(row_count(), 27);

    QSqlQuery q(db);
    q.exec("SELECT key_value, key_system, action FROM c_key_bindings WHERE form='waiter_form' AND key_name='Просмотр счета'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "F3");
    EXPECT_EQ(q.value(1).toString(), "13");
    EXPECT_EQ(q.value(2).toString(), "btn_show_order_ofClick");
}

TEST_F(KeyBindings, FailingRowIsReportedAndTheOthersAreInserted)
{
    // The CHECK rejects pay_form rows: 27 - 24 = 3 rows fail, each with its own message, and the
    // rest are still inserted.
    create_table(", CHECK (form <> 'pay_form')");
    ScriptedPrompts prompts;
    seed_key_bindings(db);
    EXPECT_EQ(row_count(), 24);
    ASSERT_EQ(prompts.messages().size(), 3);
    EXPECT_TRUE(prompts.messages().first().startsWith("Ошибка при создании горячих клавиш... "));
}

TEST_F(KeyBindings, RunsTheBoundHandlerOfTheRegisteredWindow)
{
    create_table();
    seed_key_bindings(db);
    FakeSalesWindow window;
    register_key_binding_window("sales_form", &window);

    EXPECT_EQ(run_key_binding("sales_form", 13), "btn_payClick");
    EXPECT_EQ(window.pay_calls, 1);
    // Key 36 is bound to a slot the fake window lacks, so the action name is returned but nothing
    // runs.
    EXPECT_EQ(run_key_binding("sales_form", 36), "btn_repeatMouseUp");  // no such handler: skipped
    EXPECT_EQ(run_key_binding("sales_form", 999), "");
    // pay_form has a binding but no registered window, so the name is returned and pay_calls stays
    // at 1.
    EXPECT_EQ(run_key_binding("pay_form", 13), "btn_payClick");         // window not open
    EXPECT_EQ(window.pay_calls, 1);
}

TEST_F(KeyBindings, HandlerAndLookupErrorsAreLogged)
{
    create_table();
    seed_key_bindings(db);
    FakeSalesWindow window;
    register_key_binding_window("sales_form", &window);
    ProgramLog::instance().clear();

    // The slot's exception is caught and logged with its message as an internal call error; the
    // action name is still returned.
    EXPECT_EQ(run_key_binding("sales_form", 27), "btn_exitClick");
    ASSERT_EQ(ProgramLog::instance().lines().size(), 1);
    EXPECT_EQ(ProgramLog::instance().lines().value(0),
              "0) Ошибка при вызове процедуры \"btn_exitClick\" (внутренний вызов)...\r\nокно закрыто");

    // With the table gone, the lookup itself fails: the result is empty and the log gains an
    // external call error.
    QSqlQuery(db).exec("DROP TABLE c_key_bindings");
    EXPECT_EQ(run_key_binding("sales_form", 13), "");
    ASSERT_EQ(ProgramLog::instance().lines().size(), 2);
    EXPECT_TRUE(ProgramLog::instance().lines().value(1).contains("(внешний вызов)..."));
}

#include "key_bindings_test.moc"
