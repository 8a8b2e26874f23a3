#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The waiter's own open orders of the shift as the waiter order list shows them.

struct waiter_order_row {
    int order_id = 0;
    QString status;       // "Открыт" or "Распечатан"
    QString idout;
    QString table_name;
    double total_sum = 0;
    QString client_name;
    QString dishes_html;  // extended mode only: "2 x Плов<br>1 x Чай", names escaped
};
using waiter_order_rows = QList<waiter_order_row>;

struct waiter_list_query {
    qint64 change_id = 0;
    int employee_id = 0;
    bool with_dishes = false;   // the extended mode
    bool kitchen_marks = false; // each dish says whether the kitchen has it ready
};

// The kitchen mark of one line in the extended list. A line that goes to no kitchen gets none
// (coocked 0 reads like NULL there: drinks never reach a cook); stage 1 is "Готово" in green; a kitchen
// line without a stage is "Не готово" in red; a line at any other stage is left out (nullopt).
std::optional<QString> kitchen_mark(const QVariant& coocked, int printer_id);

// Newest order first. Empty text, else the database's error (rows are left as they were).
QString read_waiter_orders(const QSqlDatabase& db, const waiter_list_query& query, waiter_order_rows& rows);
