#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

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

// Names of the journal types as the journal viewer offers them; the index is the type.
const QStringList& action_log_type_names();

// One journal row as the viewer lists it.
struct ActionJournalRow {
    QDateTime dt;
    QString text;
    int userid = 0;  // the employee logged in when it was written; 0 for none
};

// The journal rows written on date on the logs connection, newest first: of one type (-1: every
// type), of one employee (0: everybody), whose text holds search in any letter case (empty:
// every text). On failure error gets the error text followed by the statement, and the result
// is empty.
QList<ActionJournalRow> search_action_journal(const QSqlDatabase& logs, int type, const QDate& date, int employee_id,
                                              const QString& search, QString& error);

// Journal of sensitive order actions (z_strange_actions). Types 2..10 are recorded only for
// orders that were unlocked before (type 1). Returns the database's error text, empty on success.
[[nodiscard]] QString add_strange_action(int type, qint64 order_id, qint64 item_id, double order_value);
