/*
 * Maps interface codes to a display name and to the journal lines written on entry and exit. It
 * records in the database when each interface was last opened, and keeps a registry of screen
 * callbacks. Every text lookup walks the fixed texts table through find, so a code outside the
 * table yields empty strings. Screens live in one function-local hash, filled by
 * register_interface_screen and read by interface_screen. For a code with no registered screen,
 * interface_screen returns an empty std::function.
 */
#include "app/interfaces.h"

#include "core/clock.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct InterfaceTexts {
    InterfaceCode code;
    const char* name;
    const char* entry;
    const char* leave;
};

const InterfaceTexts texts[] = {
    {InterfaceCode::cashier, "Кассир", "Кассир : Вход - ", "Кассир : Выход - "},
    {InterfaceCode::waiter, "Официант", "Официант : Вход - ", "Официант : Выход - "},
    {InterfaceCode::fast_food, "Режим продаж", "Режим продаж : Вход - ", "Режим продаж : Выход - "},
    {InterfaceCode::hall_admin, "Администратор зала", "Администратор зала : Вход - ", "Администратор зала : Выход - "},
    {InterfaceCode::salon, "Салон", "Салон : Вход - ", "Салон : Выход- "},
    {InterfaceCode::receipt_registration, "Регистрация чеков", "Регистрация чеков : Вход - ", "Регистрация чеков : Выход - "},
    {InterfaceCode::cook, "Повар", "Повар : Вход - ", "Повар : Выход - "},
    {InterfaceCode::tariffs, "Тарификаторы", "Тарификаторы : Вход - ", "Тарификаторы : Выход - "},
    {InterfaceCode::requests, "Заявки", "Заявки : Вход - ", "Заявки : Выход - "},
    {InterfaceCode::packing, "Фасофка", "Фасофка : Вход - ", "Фасофка : Выход - "},
};

// Linear scan of the table; the first entry for which is(code, t.code) holds is returned, and
// nullptr is returned when none matches.
const InterfaceTexts* find(int code)
{
    for (const InterfaceTexts& t : texts)
        if (is(code, t.code))
            return &t;
    return nullptr;
}

QHash<int, InterfaceScreen>& screens()
{
    // As a function-local static, the map is built on first use, so registering a screen works
    // whatever the order in which other files run their setup.
    static QHash<int, InterfaceScreen> map;
    return map;
}

}  // namespace

QString interface_name(int code)
{
    const InterfaceTexts* t = find(code);
    return t ? QString::fromUtf8(t->name) : QString();
}

QString interface_entry_text(int code)
{
    const InterfaceTexts* t = find(code);
    return t ? QString::fromUtf8(t->entry) : QString();
}

QString interface_leave_text(int code)
{
    const InterfaceTexts* t = find(code);
    return t ? QString::fromUtf8(t->leave) : QString();
}

bool interface_needs_open_shift(int code)
{
    // Every code except cashier and packing needs an open shift, including codes not in the texts
    // table.
    return !is(code, InterfaceCode::cashier) && !is(code, InterfaceCode::packing);
}

void record_interface_use(int code, const QString& name)
{
    const QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QSqlQuery find_row(db);
    find_row.prepare(QStringLiteral("SELECT id FROM p_interface_statistic WHERE interface=?"));
    find_row.addBindValue(code);
    // A failed lookup is logged and nothing is written, so the statistic is left unchanged rather
    // than gaining a second row.
    if (!find_row.exec()) {
        add_log(QStringLiteral("Ошибка при формировании статистики интерфейсов... ") + find_row.lastError().text());
        return;
    }
    QSqlQuery write(db);
    // A found row means the interface was opened before, so only its lastaction moves; otherwise a
    // new row is inserted carrying the given name.
    if (find_row.next()) {
        write.prepare(QStringLiteral("UPDATE p_interface_statistic SET lastaction=? WHERE interface=?"));
        write.addBindValue(sql_datetime(current_time()));
        write.addBindValue(code);
    } else {
        write.prepare(QStringLiteral("INSERT INTO p_interface_statistic (interface_name,interface,lastaction) VALUES (?,?,?)"));
        write.addBindValue(name);
        write.addBindValue(code);
        write.addBindValue(sql_datetime(current_time()));
    }
    if (!write.exec())
        add_log(QStringLiteral("Ошибка при формировании статистики интерфейсов... ") + write.lastError().text());
}

void register_interface_screen(InterfaceCode code, InterfaceScreen screen)
{
    // QHash::insert replaces any screen registered earlier under the same code.
    screens().insert(code_value(code), std::move(screen));
}
InterfaceScreen interface_screen(int code) { return screens().value(code); }

QString interface_unavailable_text(const QString& name)
{
    return QStringLiteral("Интерфейс \"") + name + QStringLiteral("\" пока недоступен на этом рабочем месте.");
}
