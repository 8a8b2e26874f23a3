#pragma once

#include "data/shift.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

struct WorkplaceConfig;

// The cash desk without its window: the orders of the current shift as its list shows them, the
// shift's period and note, which of its buttons are shown and enabled, the shift's opening and
// closing with the messages for the manager, and the changes the cash desk makes to an order.
// Every value reaches SQL as a bound parameter.

// The list filters of the cash desk; the values are the tags of their buttons.
enum class cash_filter { paid = -1, unpaid = 0, all = 1 };
// The filter a button's tag selects; none for any other tag.
std::optional<cash_filter> cash_filter_of_tag(int tag);

// One order of the shift as the cash desk lists it.
struct shift_order_row {
    int printed = 0;
    int closed = 0;
    int order_id = 0;
    QString visible_id;     // idout, the number people see
    int employee_id = 0;    // 0 without an employee or when the employee's row is missing
    double sumfromclient = 0;
    QString status;         // order_status_text
    QString pay_name;       // payment type, "Смешанный" for a paid split, else empty
    QString table_name;     // "Не выбран" without a table
    double total_sum = 0;
    QString emp_name;
    QString client_name;
    int discount_id = 0;
};
using shift_order_rows = QList<shift_order_row>;

// "Оплачен" for a paid order; an unprinted one is "Предоплата" when money was taken ahead, else
// "Открыт"; a printed one is "Распечатан".
QString order_status_text(int printed, int closed, double sumfromclient);

// The orders of the shift that pass the filter, newest first. Empty text, else the database's
// error (rows are then left as they were).
QString read_shift_orders(const QSqlDatabase& db, qint64 change_id, cash_filter filter, shift_order_rows& rows);

// One order as the list shows it, whichever shift it belongs to; none when there is no such order.
// Empty text, else the database's error.
QString read_order_row(int order_id, std::optional<shift_order_row>& row);

// The shift period shown at the top of the cash desk: "--.--.--" without a shift, else
// "ОТ: " + opening time + " ДО: " + closing time, or "--:--:--" while it is open.
QString shift_period_text(const QSqlDatabase& db);
QString shift_period_text();

// The shift buttons for get_change_status: only "Открыть смену" without an open shift, only
// "Закрыть смену" with one.
struct shift_buttons {
    bool open_enabled = false;
    bool close_enabled = false;
};
shift_buttons shift_buttons_for(int change_status);

// Which buttons the cash desk shows. The hall administrator (view mode) sees nothing that moves
// money or changes the shift; the X report follows the fiscal registrar in both modes, the
// online fiscal service's Z report needs that service.
struct cash_desk_visibility {
    bool money_buttons = false;  // the shift buttons, "Оплата", "Касса", "Предоплата"
    bool x_report = false;
    bool z_report = false;
    bool chat = false;
};
cash_desk_visibility cash_desk_visibility_for(bool full_mode, const WorkplaceConfig& config);

// Closing the shift prints the Z report first only when the registrar is used and the workplace
// asks for it.
bool z_report_when_closing(const WorkplaceConfig& config);

// open_change and close_change with their messages for the manager ("Открытие смены - " /
// "Закрытие смены - " + employee + " - " + date and time), sent with the next upload.
ShiftChange open_shift();
ShiftChange close_shift();

// The note of the shift. read: false with the error when it could not be read.
bool read_shift_note(qint64 change_id, QString& note, QString& error);
// Empty text, else the database's error.
QString write_shift_note(qint64 change_id, const QString& note);

// Gives an order an employee (0: none) and has it sent to the back office again. An unpaid order
// is changed; a paid one only when it has no employee (else "Счет оплачен!"). Empty text on
// success.
QString set_order_employee(int order_id, int employee_id);

// Unlocks a printed, unpaid order in a transaction of its own so that the waiter can change it
// again; the back office is told again. Empty text, else why (nothing changed).
QString unlock_order(int order_id);

// One row of the employee choice: "БЕЗ СОТРУДНИКА" (id 0) first, then the employees who work at
// this workplace, by name.
struct employee_choice {
    int id = 0;
    QString name;
};
// interface_roles: only employees with one of these interfaces (s_interfaces ids); empty for all.
// Empty text, else the database's error.
QString read_employee_choices(QList<employee_choice>& rows, const QList<int>& interface_roles = {});

// Closing the shift prints its total report at once unless the workplace keeps that report behind
// a password (pwdReportItogoviyReport set and not "Null").
bool total_report_prints_on_close();
