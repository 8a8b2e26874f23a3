#pragma once

#include <QSqlDatabase>
#include <QString>

class QObject;

// Keyboard shortcuts of the working windows, kept in c_key_bindings so that a site can change
// them. A window registers itself under its name ("sales_form", "pay_form", "cash_form",
// "waiter_form", "client_form", "employee_form") while it is open; its handlers are slots or
// Q_INVOKABLE methods named as in the table.
void register_key_binding_window(const QString& form, QObject* window);
void unregister_key_binding_window(const QString& form);

// Looks up the action bound to the key code on the named window and calls it there.
// Returns the action name, empty when no row matches. Failures are only logged.
QString run_key_binding(const QString& form, int key_code);

// The code a keyboard of the back office's sites gives for a Qt key, as c_key_bindings keeps it
// (13 Enter, 27 Esc, 38 up, 112 F1 ...); 0 for a key without one.
int windows_key_code(int qt_key);

// Replaces the table's rows with the 27 default shortcuts; a row that fails is reported and the
// next one is tried.
void seed_key_bindings(const QSqlDatabase& db);
// Seeds the defaults when the table is empty. An error is only logged.
void ensure_key_bindings(const QSqlDatabase& db);

struct KeyBindingRow {
    const char* key_name;
    const char* key_value;
    const char* key_system;
    const char* form;
    const char* action;
};
extern const KeyBindingRow default_key_bindings[27];
