#pragma once

#include <QList>
#include <QString>

// Employee login by personal code, employee rights and workplace action passwords.

// Id (as text) of the employee whose stored code hash matches the code; "0" when none.
QString get_pwd_emp_result(const QString& code);

// Whether an action may go ahead, as far as the database can tell. The window asks the password
// and shows the refusal (ui/action_access.h does both for every window).
struct ActionAccess {
    enum class Decision {
        allowed,
        ask_password,  // allowed when the typed password matches (accepts)
        refused,       // message says why; an empty message refuses silently
    };
    Decision decision = Decision::refused;
    QString message;
    QString help;             // help pane text shown with message
    bool unreadable = false;  // the workplace row could not be read at all
    QString stored_hash;      // ask_password: the hash kept by the back office

    // True when typed is the action password; a cancelled keypad gives an empty text, which
    // never passes for one.
    bool accepts(const QString& typed) const;
};

// The workplace action password kept in the given column of s_automated_point for
// app_state.idap. Without a password set, the unlock, refusal, discount, return, remains and
// material statement actions are refused with a message; every other action is free. Unknown
// columns and an unreadable row are refused silently (logged).
ActionAccess action_password_access(const QString& column);

// The right of the logged-in employee (app_state.employee_id), a column of
// t_employee_front_rights. A rights row decides alone ("Нет прав!" when the value is not above
// 0); without a row the action password of column is asked when a column or title is named,
// otherwise the action is allowed. Unknown or unreadable rights are refused with "Нет прав!".
ActionAccess front_right_access(const QString& right, const QString& column = {}, const QString& title = {});

// One interface the employee may open at this workplace.
struct EmployeeInterfaceRow {
    int interface_code = 0;   // s_interfaces.value
    QString interface_name;
    int employee_id = 0;
    QString employee_name;
};

// What the main window does with a typed code (after its own hidden codes).
struct EmployeeLoginResult {
    // Every outcome but failed and interfaces comes with a message for the window to show.
    enum class Outcome {
        // The workplace has no configuration: a synchronisation is running and the caller must
        // trigger its synchronisation timer.
        sync_retry,
        // No configuration and no synchronisation: the next one downloads the full structure.
        // Nothing for the caller to do.
        sync_requested,
        no_employee,   // the code matches no employee
        refused,       // the employee may not work here (with help)
        failed,        // a query failed (logged)
        interfaces,    // logged in: open the one interface or offer the list
    };
    Outcome outcome = Outcome::no_employee;
    QList<EmployeeInterfaceRow> interfaces;  // ordered by interface code
    QString message;
    QString help;  // help pane text shown with message
};

// Decides an employee login by code on this workplace (app_state.wpid), with the refusal
// messages and their help texts. Opens nothing and does not touch app_state.employee_*.
EmployeeLoginResult employee_login(const QString& code);

// Help texts shown with the refusals (exposed for the windows and tests).
namespace employee_access_texts {
inline const QString not_a_user = QStringLiteral("У сотрудника не включена опция \"пользователь системы\"!");
inline const QString not_a_user_help = QStringLiteral(
    "HELP: Для установки этой опции нужно:\r\n1) Зайти в личный кабинет;\r\n2) На рабочем столе выбрать справочник "
    "\"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на вкладке \"Основное\" включить опцию \"пользователь "
    "системы\".");
inline const QString other_workplace = QStringLiteral("Сотрудник не может работать на данном рабочем месте!");
inline const QString other_workplace_help = QStringLiteral(
    "HELP: Чтобы сотрудник мог работать на этом рабочем месте нужно:\r\n1) Зайти в личный кабинет;\r\n2) На рабочем "
    "столе выбрать справочник \"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на вкладке \"Доступы\" в разделе "
    "\"Рабочие места\", указать те рабочие места на которых может работать сотрудник.");
inline const QString no_interfaces = QStringLiteral("Сотрудник не может работать, так как у него не выбраны интерфейсы!");
inline const QString no_interfaces_help = QStringLiteral(
    "HELP: Чтобы сотрудник мог работать ему нужно установить интерфейсы для этого нужно:\r\n1) Зайти в личный "
    "кабинет;\r\n2) На рабочем столе выбрать справочник \"Сотрудники\";\r\n3) Выбрать нужного сотрудника и на вкладке "
    "\"Доступы\" в разделе \"Интерфейсы\", указать те интерфейсы, в которых должен работать этот сотрудник.");
inline const QString password_help = QStringLiteral(
    "HELP: Для установки пароля нужно: \r\n1) Зайти в \"Личный кабинет\"; \r\n2) На рабочем столе зайти в "
    "справочник \"Торговые точки\" и выбрать нужную торговую точку;\r\n3) Перейти на вкладку пароли и установить "
    "нужный пароль.");
inline const QString sync_retry = QStringLiteral("Программа пытается сделать синхронизацию повторно, ожидайте!");
inline const QString sync_again = QStringLiteral("Пожалуйста выполните синхронизацию еще раз...");
inline const QString no_rights = QStringLiteral("Нет прав!");
inline const QString unknown_code = QStringLiteral("Неверный код сотрудника!");
}  // namespace employee_access_texts
