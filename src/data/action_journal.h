#pragma once

#include <QSqlDatabase>
#include <QString>

// Journal types of z_logs.
enum ActionLogType {
    log_system = 0, log_create = 1, log_change = 2, log_view = 3, log_refuse = 4, log_delete_row = 5,
    log_unlock = 6, log_pay = 7, log_print_bill = 8, log_print_sub_order = 9, log_points_added = 10,
    log_points_taken = 11, log_print_paid_bill = 12, log_shift_open = 13, log_shift_close = 14,
    log_interface_enter = 15, log_interface_leave = 16, log_password = 17, log_delete = 18,
    log_return = 19, log_receipt_registration = 20, log_employee_change = 21,
};

// Records what an employee did in the journal of the logs database. Never fails its caller: a
// failed write leaves a line in the program log.
void add_action_log(const QString& text, int type);
// The same on a given logs connection, for threads that keep their own (the synchronisation run);
// userid is whom the entry is about, 0 for the program itself.
void add_action_log(const QString& text, int type, int userid, const QSqlDatabase& logs);
