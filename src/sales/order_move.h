#pragma once

#include <QList>
#include <QString>

// Moving dishes from one open order of the shift to another, without any window. Every function
// returns the text for the cashier on failure, empty on success.

// An open order of the shift that dishes can move to (and the current order itself).
struct moving_order {
    int order_id = 0;
    int visible_id = 0;
    int printed = 0;
    int closed = 0;
    int employee_id = 0;
    QString status;       // "Открыт", "Распечатан", "Оплачен"
    QString pay_name;
    QString table_name;   // "Не выбран" without a table
    double total_sum = 0;
    QString emp_name;
    QString client_name;
};

// The open orders of the shift other than order_id, newest first.
QString moving_targets(int change_id, int order_id, QList<moving_order>& out);
// The order itself as the same list shows it; false found when there is no such order.
QString moving_order_row(int order_id, moving_order& out, bool& found);
// "Счет № 12;\r\n Стол: 4;\r\n Сумма: 350": the caption of an order on the second page.
QString moving_caption(const moving_order& order);

// One row of an order's list on the second page: its top-level lines grouped by name, item, price
// and note, a combo's composition in brackets after the name.
struct moving_row {
    int pos_id = 0;       // the group's first line
    QString item_name;
    int item_id = 0;
    double count = 0;
    double price = 0;
    double sum = 0;
    int printer_id = 0;
    int weight = 0;
    QString note;
    int measure_id = 0;
    int complex = 0;
};
QString show_moving_orders(int order_id, QList<moving_row>& out);

// The second page: both orders' captions and lists as the database holds them now.
struct moving_page {
    moving_order target;
    moving_order current;
    QList<moving_row> target_rows;
    QList<moving_row> current_rows;
};
QString load_moving_page(int current_id, int target_id, moving_page& page);

// Moves quantity of the row of from_order to to_order: a line marked printed in the target and
// the same line with a negative quantity (marked -1) in the source, both orders' totals updated
// and checked, in one transaction. The price is kept as it is.
QString move_item(int from_order, int to_order, const moving_row& row, double quantity);
