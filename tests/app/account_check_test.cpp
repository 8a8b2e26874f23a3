// A shared MySQL database that the workplace's back-office account does not own.
#include "app/connect_window.h"
#include "app/startup.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "support/db_test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
const QString question =
    "Обнаружено не соответсвие данных текущего \"Аккаунта\" с данными в \"Локальной Базе\". Продолжить?";
}

// Per-engine fixture that also drops the MySQL database the switch test makes, after the base
// fixture's own tear-down.
class AccountCheck : public EngineTest {
protected:
    void TearDown() override
    {
        EngineTest::TearDown();
        if (!switched_database_.isEmpty() && server_)
            db_test::mysql_admin_exec(*server_, "DROP DATABASE IF EXISTS " + switched_database_);
    }
    QString switched_database_;
};

TEST_P(AccountCheck, AsksOnlyForAMysqlDatabaseOfAnotherAccount)
{
    struct Case {
        qint64 local, server;
        bool asks;
    };
    // Equal ids or a zero on either side never ask; differing ids, 5 against 7, ask only on MySQL.
    const Case cases[] = {{7, 7, false}, {0, 7, false}, {7, 0, false}, {5, 7, mysql()}};
    TFM_CONNECT connect_window;
    for (const Case& c : cases) {
        app_state.local_account_id = c.local;
        app_state.account_id = c.server;
        // A yes is queued only for the case that should ask, so that question is answered by
        // continuing.
        if (c.asks)
            prompts_.answer_yes();
        EXPECT_TRUE(confirm_account(connect_window));
    }
    // Over all four cases MySQL shows the question once and SQLite shows nothing.
    EXPECT_EQ(prompts_.messages(), mysql() ? QStringList{question} : QStringList{});
}

TEST_P(AccountCheck, DecliningSwitchesToTheAccountsOwnDatabase)
{
    if (!mysql())
        GTEST_SKIP() << "only a shared MySQL database can belong to another account";
    app_state.local_account_id = 5;
    // The id varies with the process id: pid 12345 gives 7345 and the database quorelpos_7345.
    app_state.account_id = 7000 + QCoreApplication::applicationPid() % 1000;
    switched_database_ = "quorelpos_" + QString::number(app_state.account_id);
    // Dropped first so the switch finds no database and asks to create one.
    db_test::mysql_admin_exec(*server_, "DROP DATABASE IF EXISTS " + switched_database_);
    set_local_setting("base_type", "mysql");
    set_local_setting("base_user_name", server_->user);
    set_local_setting("base_user_pass", server_->password);
    set_local_setting("server", server_->host);
    set_local_setting("server_port", server_->port);

    prompts_.answer_no();   // do not continue on the other account's database
    prompts_.answer_yes();  // create the account's own database
    TFM_CONNECT connect_window;
    EXPECT_TRUE(confirm_account(connect_window));

    EXPECT_EQ(get_local_setting("base_name"), switched_database_);
    EXPECT_TRUE(db_test::mysql_database_exists(*server_, switched_database_));
    EXPECT_EQ(TDM_BASE::instance().definition().database, switched_database_);
    const QStringList shown = prompts_.messages();
    // The account question, the launcher error, then the create question.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith("Ошибка при запуске файла \"")) << "no launcher in a test folder";
    EXPECT_EQ(shown[2], "База " + switched_database_ + " не найдена! Хотите создать?");
}

// Each test runs once with SQLite and once with MySQL; mysql() tells which.
INSTANTIATE_TEST_SUITE_P(Engines, AccountCheck, ::testing::Values("sqlite", "mysql"), EngineName());
