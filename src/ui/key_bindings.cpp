/*
 * Binds keys on named windows to handler methods through the c_key_bindings table. Windows
 * register under a form name in a process-wide map, and run_key_binding looks up the action for a
 * form and key code, then calls that parameterless method by name through Qt's meta-object system.
 * windows_key_code turns Qt keys into the stored codes, and ensure_key_bindings fills an empty
 * table from the defaults.
 */
#include "ui/key_bindings.h"

#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <exception>

// Columns are key_name, key_value, key_system (the numeric code as text, as windows_key_code gives
// it), form and action (the handler's method name). Checked row by row, no form repeats a
// key_system, so a lookup in the default table finds at most one row.
const KeyBindingRow default_key_bindings[27] = {
    {"Оплата счета", "ENTER", "13", "sales_form", "btn_payClick"},
    {"Выход", "ESC", "27", "sales_form", "btn_exitClick"},
    {"Назад", "BACKSPACE", "8", "sales_form", "btn_backClick"},
    {"Повторить", "HOME", "36", "sales_form", "btn_repeatMouseUp"},
    {"Удалить", "DEL", "46", "sales_form", "btn_deleteMouseUp"},
    {"Примечание", "INS", "45", "sales_form", "btn_noteClick"},
    {"Выбор клиента по коду карты", "F1", "112", "sales_form", "edt_clientClick"},
    {"Выбор клиента вручную", "F2", "113", "sales_form", "btn_clientClick"},
    {"Поиск товара по названию", "F3", "114", "sales_form", "Image2Click"},
    {"Поиск товара по штрих-коду", "F4", "115", "sales_form", "btn_shtrihClick"},
    {"Сбросить поиск по названию", "F5", "116", "sales_form", "btn_searchClick"},
    {"Оплатить введенной суммой", "ENTER", "13", "pay_form", "btn_payClick"},
    {"Оплатить суммой без сдачи", "INS", "45", "pay_form", "btn_pay_without_cashClick"},
    {"Отмена оплаты", "ESC", "27", "pay_form", "btn_cancelClick"},
    {"Выход", "ESC", "27", "cash_form", "btn_exitClick"},
    {"Оплата счета", "ENTER", "13", "cash_form", "btn_pay_orderClick"},
    {"Выход", "ESC", "27", "waiter_form", "btn_close_ofClick"},
    {"Выбор товара из меню (меню списком)", "SHIFT", "16", "sales_form", "gridListMenuDblClickCell"},
    {"Открыть смену", "INS", "45", "cash_form", "btn_open_changeClick"},
    {"Закрыть смену", "DEL", "46", "cash_form", "btn_close_changeClick"},
    {"Просмотр счета", "F2", "113", "cash_form", "btn_show_orderClick"},
    {"Закрыть форму", "ESC", "27", "client_form", "btn_cancel_select_clientClick"},
    {"Выбрать клиента", "ENTER", "13", "client_form", "btn_ok_select_clientClick"},
    {"Новый счет", "INS", "45", "waiter_form", "btn_new_order_ofClick"},
    // Labelled F3 but bound to ENTER, as sites have it configured.
    {"Просмотр счета", "F3", "13", "waiter_form", "btn_show_order_ofClick"},
    {"Выбор сотрудника", "ENTER", "13", "employee_form", "btn_select_employeeClick"},
    {"Выход", "ESC", "27", "employee_form", "btn_closeClick"},
};

namespace {

QHash<QString, QPointer<QObject>>& windows()
{
    // QPointer turns null once its window is destroyed, so a window that dies without
    // unregistering counts as absent and is never called.
    static QHash<QString, QPointer<QObject>> map;
    return map;
}

QString call_error_text(const QString& action, const char* where, const QString& error)
{
    // The result is the fixed prefix, the action in quotes, the place, "..." and a line break,
    // then the error. The failed lookup passes an empty action, so its quotes stay empty.
    return QStringLiteral("Ошибка при вызове процедуры \"") + action + QStringLiteral("\" ") + QString::fromUtf8(where)
        + QStringLiteral("...\r\n") + error;
}

}  // namespace

void register_key_binding_window(const QString& form, QObject* window) { windows().insert(form, window); }
void unregister_key_binding_window(const QString& form) { windows().remove(form); }

QString run_key_binding(const QString& form, int key_code)
{
    QSqlQuery q(QSqlDatabase::database(db_names::main));
    q.prepare(QStringLiteral("SELECT action FROM c_key_bindings WHERE form=? AND key_system=?"));
    q.addBindValue(form);
    // key_system is kept as text, so the code is bound as its decimal string, 13 for Enter. Only
    // the first row returned is used.
    q.addBindValue(QString::number(key_code));
    if (!q.exec()) {
        add_log(call_error_text({}, "(внешний вызов)", q.lastError().text()));
        return {};
    }
    if (!q.next())
        return {};
    const QString action = q.value(0).toString();

    QObject* window = windows().value(form);
    // A form with no live registered window still returns the action, so a non-empty result does
    // not prove that a handler ran.
    if (!window)
        return action;
    const QByteArray method = action.toLatin1();
    const QMetaObject* meta = window->metaObject();
    // Only a method taking no arguments can match, because the signature searched for is the
    // action name followed by "()".
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(method + "()")) < 0)
        return action;  // the window has no such handler: skipped
    // A bound key runs whatever handler the site configured: the one place its failure is caught.
    try {
        // DirectConnection runs the handler inside this call, so an exception it throws reaches
        // the catch below. Only std::exception and its subclasses are caught.
        QMetaObject::invokeMethod(window, method.constData(), Qt::DirectConnection);
    } catch (const std::exception& e) {
        add_log(call_error_text(action, "(внутренний вызов)", QString::fromUtf8(e.what())));
    }
    return action;
}

int windows_key_code(int qt_key)
{
    // Qt gives 0-9 and A-Z their ASCII values (0x30-0x39, 0x41-0x5A), which are the numbers the
    // table stores.
    if ((qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) || (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z))
        return qt_key;  // digits and Latin letters share their codes
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return 112 + (qt_key - Qt::Key_F1);
    switch (qt_key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

void seed_key_bindings(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // Clearing first makes seeding a replacement. A failed delete is only logged, and the inserts
    // still run on top of whatever rows remain.
    if (!q.exec(QStringLiteral("DELETE FROM c_key_bindings")))
        add_log(QStringLiteral("Ошибка при создании горячих клавиш... ") + q.lastError().text());
    for (const KeyBindingRow& row : default_key_bindings) {
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO c_key_bindings (key_name,key_value,key_system,form,action) VALUES (?,?,?,?,?)"));
        for (const char* v : {row.key_name, row.key_value, row.key_system, row.form, row.action})
            ins.addBindValue(QString::fromUtf8(v));
        if (!ins.exec())
            show_message(QStringLiteral("Ошибка при создании горячих клавиш... ") + ins.lastError().text());
    }
}

void ensure_key_bindings(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // LIMIT 1 only tests whether any row exists. If the query fails, for example because the table
    // is missing, the error is logged and nothing is seeded.
    if (!q.exec(QStringLiteral("SELECT id FROM c_key_bindings LIMIT 1"))) {
        add_log(q.lastError().text());
        return;
    }
    // Only an empty table is seeded; a table with any rows, even fewer than the defaults, is left
    // as it is.
    if (!q.next())
        seed_key_bindings(db);
}
