/*
 * Tests employee login and action access on the workplace database, once with SQLite and once with
 * MySQL. SetUp stores point 7 and workplace 4 in app_state and adds six employees; their code,
 * system-user flag, workplaces and interfaces each lead to one login outcome. Code and password
 * hashes are rebuilt here with the back-office formula, so any change in the program's hashing
 * breaks the tests. employee_login, front_right_access and action_password_access return decisions
 * that are checked directly. check_front_right and get_pwd_result show prompts, which are checked
 * through ScriptedPrompts.
 */
#include "workplace_db_test.h"

#include "core/app_state.h"
#include "core/build_info.h"
#include "core/password_hash.h"
#include "data/db_base.h"
#include "data/employee_access.h"
#include "ui/action_access.h"

#include <QCryptographicHash>

using db_test::count;
using Outcome = EmployeeLoginResult::Outcome;

namespace {

QString md5(const QString& s)
{
    // Lower-case hex MD5 of the string's UTF-8 bytes.
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The back office's hash of a personal code, written out here on its own so that a change of
// the program's hashing shows.
QString back_office_code_hash(const QString& code, const QString& salt_a, const QString& salt_b)
{
    // Builds salt_b + md5(md5(salt_a + md5(code))); the salts are parameters so tests can store
    // hashes made with other salts.
    return salt_b + md5(md5(salt_a + md5(code)));
}

QString back_office_password_hash(const QString& password)
{
    // Action passwords use md5(salt_a + md5(password)), with no salt_b prefix.
    return md5(build_info::hash_salt_a() + md5(password));
}

}  // namespace

class EmployeeAccess : public WorkplaceDbTest {
protected:
    void SetUp() override
    {
        WorkplaceDbTest::SetUp();
        // Stops when the base fixture skipped or failed fatally, since every insert below needs
        // its database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // idap 7 matches the s_automated_point row below, and wpid 4 is the workplace most
        // employees are assigned to.
        app_state.idap = 7;
        app_state.wpid = 4;
        run("INSERT INTO s_automated_point (id,name) VALUES (7,'Кафе')");
        // Interface rows 10 to 13 carry codes 1, 2, 3 and 8; code 1 does not count as a working
        // interface.
        run("INSERT INTO s_interfaces (id,value,name) VALUES (10,1,'Вход'),(11,2,'Кассир'),(12,3,'Официант'),"
            "(13,8,'Повар')");
        //           id  name        code    isuser workplaces  interface rows
        add_employee(1, "Анна",      "1111", 1,     {4, 9},     {12, 11});
        add_employee(2, "Борис",     "2222", 0,     {4},        {11});
        add_employee(3, "Вера",      "3333", 1,     {9},        {11});
        // Employee 4 has only interface code 1 and employee 6 has none; both must be refused for
        // lack of interfaces.
        add_employee(4, "Глеб",      "4444", 1,     {4},        {10});
        add_employee(5, "Дина",      "5555", 1,     {4},        {13, 10});
        add_employee(6, "Егор",      "6666", 1,     {4},        {});
    }

    void add_employee(int id, const QString& name, const QString& code, int isuser, const QList<int>& workplaces,
                      const QList<int>& interface_ids)
    {
        // The stored password is the back-office hash with the build's own salts, so
        // employee_code_hash must produce the same text.
        run("INSERT INTO s_employee (id,name,password,mark_deleted,isuser) VALUES (?,?,?,0,?)",
            {id, name, back_office_code_hash(code, build_info::hash_salt_a(), build_info::hash_salt_b()), isuser});
        for (int wp : workplaces)
            run("INSERT INTO t_employee_workplace (id,employeeid,wpid) VALUES (?,?,?)", {id * 100 + wp, id, wp});
        for (int i : interface_ids)
            run("INSERT INTO t_employee_interface (id,employeeid,rollid) VALUES (?,?,?)", {id * 100 + i, id, i});
    }

    void set_password(const QString& column, const QVariant& value)
    {
        // Sets one password column of point 7; the column name is placed into the statement text
        // and only the value is bound.
        run("UPDATE s_automated_point SET " + column + "=? WHERE id=7", {value});
    }
    void set_right(const QString& right, int value)
    {
        // The single rights row, for employee 1, is created on first use only, because its mere
        // presence changes which path decides access.
        if (count(db(), "t_employee_front_rights") == 0)
            run("INSERT INTO t_employee_front_rights (id,empid) VALUES (1,1)");
        run("UPDATE t_employee_front_rights SET " + right + "=? WHERE empid=1", {value});
    }
};

TEST_P(EmployeeAccess, CodeHashMatchesTheBackOfficeOnlyWithTheSameSalts)
{
    EXPECT_EQ(employee_code_hash("1111"), back_office_code_hash("1111", build_info::hash_salt_a(), build_info::hash_salt_b()));
    // The matching employee id comes back as text, and "0" when no hash matches, including for the
    // empty code.
    EXPECT_EQ(get_pwd_emp_result("1111"), "1");
    EXPECT_EQ(get_pwd_emp_result("5555"), "5");
    EXPECT_EQ(get_pwd_emp_result("9999"), "0");
    EXPECT_EQ(get_pwd_emp_result(""), "0");

    // A back office with other salts: no code matches any more.
    run("UPDATE s_employee SET password=? WHERE id=1",
        {back_office_code_hash("1111", "aaaaaaaaaaaaaaaa", build_info::hash_salt_b())});
    run("UPDATE s_employee SET password=? WHERE id=5",
        {back_office_code_hash("5555", build_info::hash_salt_a(), "bbbbbbbbbbbbbbbb")});
    EXPECT_EQ(get_pwd_emp_result("1111"), "0");
    EXPECT_EQ(get_pwd_emp_result("5555"), "0");
}

TEST_P(EmployeeAccess, LoginListsTheInterfacesOfThisWorkplaceInCodeOrder)
{
    // Employee 1's interface rows are added as 12 then 11, yet code 2 comes before code 3: the
    // list is ordered by interface code.
    const EmployeeLoginResult r = employee_login("1111");
    ASSERT_EQ(r.outcome, Outcome::interfaces);
    ASSERT_EQ(r.interfaces.size(), 2);
    EXPECT_EQ(r.interfaces[0].interface_code, 2);
    EXPECT_EQ(r.interfaces[0].interface_name, "Кассир");
    EXPECT_EQ(r.interfaces[1].interface_code, 3);
    EXPECT_EQ(r.interfaces[1].interface_name, "Официант");
    for (const EmployeeInterfaceRow& row : r.interfaces) {
        EXPECT_EQ(row.employee_id, 1);
        EXPECT_EQ(row.employee_name, "Анна");
    }
    EXPECT_TRUE(prompts_.shown().empty());

    // Interface code 1 does not count as a working interface.
    const EmployeeLoginResult one = employee_login("5555");
    ASSERT_EQ(one.outcome, Outcome::interfaces);
    ASSERT_EQ(one.interfaces.size(), 1);
    EXPECT_EQ(one.interfaces[0].interface_code, 8);
    EXPECT_EQ(app_state.employee_id, 0) << "nobody is logged in until an interface opens";
}

// One refusal: the code typed, and the message and help text expected back.
struct RefusalCase {
    const char* code;
    QString message;
    QString help;
};

TEST_P(EmployeeAccess, LoginRefusalsComeWithTheirHelp)
{
    const QString not_a_user_help =
        "HELP: Для установки этой опции нужно:\r\n1) Зайти в личный кабинет;\r\n2) На рабочем столе выбрать "
        "справочник \"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на вкладке \"Основное\" включить опцию "
        "\"пользователь системы\".";
    const QString other_workplace_help =
        "HELP: Чтобы сотрудник мог работать на этом рабочем месте нужно:\r\n1) Зайти в личный кабинет;\r\n2) На "
        "рабочем столе выбрать справочник \"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на вкладке \"Доступы\" "
        "в разделе \"Рабочие места\", указать те рабочие места на которых может работать сотрудник.";
    const QString no_interfaces_help =
        "HELP: Чтобы сотрудник мог работать ему нужно установить интерфейсы для этого нужно:\r\n1) Зайти в личный "
        "кабинет;\r\n2) На рабочем столе выбрать справочник \"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на "
        "вкладке \"Доступы\" в разделе \"Интерфейсы\", указать те интерфейсы, в которых должен работать этот "
        "сотрудник.";
    const QString no_interfaces = "Сотрудник не может работать, так как у него не выбраны интерфейсы!";
    const RefusalCase cases[] = {
        {"2222", "У сотрудника не включена опция \"пользователь системы\"!", not_a_user_help},
        {"3333", "Сотрудник не может работать на данном рабочем месте!", other_workplace_help},
        {"4444", no_interfaces, no_interfaces_help},  // only interface code 1
        {"6666", no_interfaces, no_interfaces_help},  // no interface at all
    };
    for (const RefusalCase& c : cases) {
        // Each refusal comes back in the result, with no interfaces, and is not shown by the login
        // itself.
        const EmployeeLoginResult r = employee_login(c.code);
        EXPECT_EQ(r.outcome, Outcome::refused) << c.code;
        EXPECT_TRUE(r.interfaces.isEmpty()) << c.code;
        EXPECT_EQ(r.message, c.message) << c.code;
        EXPECT_EQ(r.help, c.help) << c.code;
    }
    EXPECT_TRUE(prompts_.shown().empty()) << "the main window shows them";
}

TEST_P(EmployeeAccess, UnknownCodeSaysSo)
{
    // An unknown code and a code whose employee row has been deleted give the same outcome and
    // message.
    const EmployeeLoginResult nobody = employee_login("12345");
    // An employee whose row went away with a synchronisation.
    run("DELETE FROM s_employee WHERE id=1");
    const EmployeeLoginResult gone = employee_login("1111");
    EXPECT_EQ(nobody.outcome, Outcome::no_employee);
    EXPECT_EQ(gone.outcome, Outcome::no_employee);
    EXPECT_EQ((QStringList{nobody.message, gone.message}),
              (QStringList{"Неверный код сотрудника!", "Неверный код сотрудника!"}));
    EXPECT_TRUE(prompts_.shown().empty());
}

TEST_P(EmployeeAccess, QueryErrorIsLoggedNotShown)
{
    // Without the workplace table the login query fails: outcome failed, an empty message, and
    // exactly one logged query error.
    run("DROP TABLE t_employee_workplace");
    const EmployeeLoginResult r = employee_login("1111");
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(db_test::log_lines_starting("Ошибка выполнения запроса ").size(), 1);
    EXPECT_TRUE(prompts_.shown().empty());
}

TEST_P(EmployeeAccess, WithoutConfigurationTheKeypadAsksForASynchronisation)
{
    // With no_config set and app_state.sync_thread non-null, login asks the user to wait and
    // leaves the version options alone.
    app_state.no_config = true;
    set_option("base_version", "12");
    set_option("base_script_version", "30");
    QObject running_sync;
    app_state.sync_thread = &running_sync;
    const EmployeeLoginResult retry = employee_login("1111");
    EXPECT_EQ(retry.outcome, Outcome::sync_retry);
    EXPECT_EQ(retry.message, "Программа пытается сделать синхронизацию повторно, ожидайте!");
    EXPECT_EQ(get_option("base_version", ""), "12") << "the running synchronisation is left alone";

    app_state.sync_thread = nullptr;
    // With no thread, login resets base_version and base_script_version to "-1" and asks for a new
    // synchronisation.
    const EmployeeLoginResult again = employee_login("1111");
    EXPECT_EQ(again.outcome, Outcome::sync_requested);
    EXPECT_EQ(again.message, "Пожалуйста выполните синхронизацию еще раз...");
    EXPECT_TRUE(prompts_.shown().empty()) << "the main window shows them";
    EXPECT_EQ(get_option("base_version", ""), "-1");
    EXPECT_EQ(get_option("base_script_version", ""), "-1");
}

TEST_P(EmployeeAccess, TheDatabaseDecidesAndTheWindowAsks)
{
    using Decision = ActionAccess::Decision;
    app_state.employee_id = 1;
    const QString no_rights = "Нет прав!";

    // Without a rights row: the password when one is set, the required-password refusal, or free.
    ActionAccess a = front_right_access("can_discount", "pwdDiscount", "\"Скидки\"");
    EXPECT_EQ(a.decision, Decision::refused);
    EXPECT_EQ(a.message, "Для скидки необходимо установить пароль!");
    EXPECT_TRUE(a.help.startsWith("HELP: Для установки пароля нужно: "));
    EXPECT_EQ(front_right_access("can_discount").decision, Decision::allowed);

    // Once pwdDiscount holds a hash, the decision becomes ask_password, and accepts() compares a
    // typed password with that hash.
    set_password("pwdDiscount", back_office_password_hash("777"));
    a = front_right_access("can_discount", "pwdDiscount", "\"Скидки\"");
    EXPECT_EQ(a.decision, Decision::ask_password);
    EXPECT_TRUE(a.accepts("777"));
    EXPECT_FALSE(a.accepts("778"));
    EXPECT_FALSE(a.accepts(""));

    // A rights row decides alone.
    set_right("can_discount", 0);
    a = front_right_access("can_discount", "pwdDiscount", "\"Скидки\"");
    EXPECT_EQ(a.decision, Decision::refused);
    EXPECT_EQ(a.message, no_rights);
    EXPECT_FALSE(a.accepts("777")) << "a refusal takes no password";
    set_right("can_discount", 1);
    EXPECT_EQ(front_right_access("can_discount", "pwdDiscount", "\"Скидки\"").decision, Decision::allowed);

    // Unknown names: refused, a right with its message, a password column silently.
    EXPECT_EQ(front_right_access("CAN_DISCOUNT").message, no_rights);
    a = action_password_access("pwdnothing");
    EXPECT_EQ(a.decision, Decision::refused);
    EXPECT_EQ(a.message, QString());
    EXPECT_FALSE(a.unreadable);

    // With the points table gone the password cannot be read, so the action is refused and
    // unreadable is set.
    run("DROP TABLE s_automated_point");
    a = action_password_access("pwdexit");
    EXPECT_EQ(a.decision, Decision::refused);
    EXPECT_TRUE(a.unreadable);
    EXPECT_TRUE(prompts_.shown().empty()) << "nothing is asked or shown below the window";
}

TEST_P(EmployeeAccess, RightsRowDecidesEvenWithAPasswordSet)
{
    app_state.employee_id = 1;
    set_password("pwdDiscount", back_office_password_hash("777"));
    set_right("can_discount", 0);
    // check_front_right shows the refusal itself as one message and never opens the keypad.
    EXPECT_FALSE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    EXPECT_EQ(prompts_.messages(), QStringList{QString("Нет прав!")});
    EXPECT_EQ(prompts_.shown().size(), 1u) << "no password asked";

    set_right("can_discount", 1);
    EXPECT_TRUE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    EXPECT_EQ(prompts_.shown().size(), 1u);
}

TEST_P(EmployeeAccess, WithoutRightsRowTheActionPasswordIsAsked)
{
    app_state.employee_id = 1;
    set_password("pwdDiscount", back_office_password_hash("777"));

    // The typed text is queued for the next keypad prompt.
    prompts_.type("777");
    EXPECT_TRUE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    ASSERT_EQ(prompts_.shown().size(), 1u);
    EXPECT_EQ(prompts_.shown()[0].kind, "keypad");
    EXPECT_EQ(prompts_.shown()[0].text, "Введите пароль для \"Скидки\"");
    EXPECT_EQ(prompts_.shown()[0].mode, "password");

    prompts_.type("778");
    EXPECT_FALSE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    // Both a wrong entry and "<cancel>" refuse without any message.
    prompts_.type("<cancel>");
    EXPECT_FALSE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "a wrong password says nothing";
    EXPECT_TRUE(prompts_.all_answers_used());

    // Neither password nor title: the action is free.
    EXPECT_TRUE(check_front_right("can_discount"));
}

TEST_P(EmployeeAccess, PasswordsThatMustBeSet)
{
    app_state.employee_id = 1;
    const struct {
        const char* column;
        QString message;
    } required[] = {
        {"pwdorderunlock", "Для разблокировки счета необходимо установить пароль!"},
        {"pwdrefuse", "Для отказа позиции в счете необходимо установить пароль!"},
        {"pwdDiscount", "Для скидки необходимо установить пароль!"},
        {"pwdreturn", "Для возврата необходимо установить пароль!"},
        {"pwdReportRemains", "Для просмотра отчета об \"остатках\", необходимо установить пароль!"},
        {"pwdReportMaterial", "Для просмотра отчета \"материальная ведомость\", необходимо установить пароль!"},
    };
    const QString password_help =
        "HELP: Для установки пароля нужно: \r\n1) Зайти в \"Личный кабинет\"; \r\n2) На рабочем столе зайти в "
        "справочник \"Торговые точки\" и выбрать нужную торговую точку;\r\n3) Перейти на вкладку пароли и "
        "установить нужный пароль.";
    // Each of these columns, when empty, refuses with one message whose mode field carries the
    // shared help text.
    for (const auto& r : required) {
        const size_t before = prompts_.shown().size();
        EXPECT_FALSE(get_pwd_result(r.column, "\"Действия\"")) << r.column;
        ASSERT_EQ(prompts_.shown().size(), before + 1) << r.column;
        EXPECT_EQ(prompts_.shown().back().kind, "message") << r.column;
        EXPECT_EQ(prompts_.shown().back().text, r.message);
        EXPECT_EQ(prompts_.shown().back().mode, password_help);
    }

    // The discount without rights row and without password.
    EXPECT_FALSE(check_front_right("can_discount", "pwdDiscount", "\"Скидки\""));
    EXPECT_EQ(prompts_.messages().back(), "Для скидки необходимо установить пароль!");

    // "Null" from the back office means no password as well.
    set_password("pwdrefuse", "Null");
    EXPECT_FALSE(get_pwd_result("pwdrefuse", "\"Отказа\""));
    EXPECT_EQ(prompts_.messages().back(), "Для отказа позиции в счете необходимо установить пароль!");
    // Eight messages: six from the loop, one from the discount check and one from the "Null" case.
    EXPECT_EQ(prompts_.messages().size(), 8);
}

TEST_P(EmployeeAccess, OtherActionsAreFreeWithoutPassword)
{
    // Without a password these actions pass and show nothing.
    for (const char* column : {"pwdexit", "pwdChangePrice", "pwdDivide", "pwdclient", "pwdReportItogoviyReport"})
        EXPECT_TRUE(get_pwd_result(column, "\"Выход\"")) << column;
    EXPECT_TRUE(prompts_.shown().empty());

    set_password("pwdexit", back_office_password_hash("0000"));
    prompts_.type("0000");
    EXPECT_TRUE(get_pwd_result("pwdexit", "\"Выход\""));
    EXPECT_EQ(prompts_.shown().back().text, "Введите пароль для \"Выход\"");
}

TEST_P(EmployeeAccess, NamesOutsideTheKnownListsNeverReachSql)
{
    app_state.employee_id = 1;
    set_right("can_discount", 1);
    // Names outside the known lists are refused. s_employee still holding 6 rows shows that the
    // DROP text inside the names never ran.
    EXPECT_FALSE(check_front_right("can_discount FROM t_employee_front_rights; DROP TABLE s_employee; --"));
    EXPECT_FALSE(check_front_right("CAN_DISCOUNT"));
    EXPECT_FALSE(get_pwd_result("pwdexit FROM s_automated_point; DROP TABLE s_employee; --", "x"));
    EXPECT_FALSE(get_pwd_result("", "\"Скидки\""));
    EXPECT_EQ(count(db(), "s_employee"), 6);
}

TEST_P(EmployeeAccess, UnreadableRightsRefuse)
{
    app_state.employee_id = 1;
    // Without the rights table the right is refused with the no-rights message and the failed
    // query is logged.
    run("DROP TABLE t_employee_front_rights");
    EXPECT_FALSE(check_front_right("can_return"));
    EXPECT_EQ(prompts_.messages(), QStringList{QString("Нет прав!")});
    EXPECT_FALSE(db_test::log_lines_starting("Ошибка выполнения запроса ").isEmpty());
}

// Runs every test once per engine; EngineName provides the instance names.
INSTANTIATE_TEST_SUITE_P(Engines, EmployeeAccess, ::testing::Values("sqlite", "mysql"), EngineName());
