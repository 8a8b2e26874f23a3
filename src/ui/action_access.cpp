/*
 * Turns an ActionAccess decision from the data layer into yes or no, asking for the password or
 * showing the refusal message when the decision calls for it.
 */
#include "ui/action_access.h"

#include "core/prompts.h"
#include "data/employee_access.h"

namespace {

bool granted(const ActionAccess& access, const QString& title)
{
    switch (access.decision) {
    case ActionAccess::Decision::allowed:
        return true;
    case ActionAccess::Decision::ask_password:
        // An entry that accessor does not accept returns false with no message.
        return access.accepts(ask_keyboard_input(QString(), true, QStringLiteral("Введите пароль для ") + title));
    case ActionAccess::Decision::refused:
        break;
    }
    // Only a refusal reaches here, and its message shows only when one is set.
    if (!access.message.isEmpty())
        show_message(access.message, access.help);
    return false;
}

}  // namespace

bool get_pwd_result(const QString& column, const QString& title, bool* unreadable)
{
    const ActionAccess access = action_password_access(column);
    if (unreadable)
        *unreadable = access.unreadable;
    return granted(access, title);
}

bool check_front_right(const QString& right, const QString& column, const QString& title)
{
    return granted(front_right_access(right, column, title), title);
}
