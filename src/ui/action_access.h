#pragma once

#include <QString>

// The dialog half of employee rights and workplace action passwords: the database decides
// (data/employee_access.h), these ask the password and tell the refusal.

// Asks for the workplace action password kept in the given column of s_automated_point
// ("Введите пароль для " + title, password keypad). True when the typed password matches; a wrong
// or empty entry gives false without a message. Without a password set, the actions that need
// one are refused with a message and every other action is free. Unknown columns are refused.
// unreadable (optional) tells the caller that the workplace row could not be read at all.
bool get_pwd_result(const QString& column, const QString& title, bool* unreadable = nullptr);

// The right of the logged-in employee: a rights row decides alone ("Нет прав!" when it is not
// given); without a row the action password of column/title is asked when one is named,
// otherwise the action is allowed. Unknown rights are refused.
bool check_front_right(const QString& right, const QString& column = {}, const QString& title = {});
