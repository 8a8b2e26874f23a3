#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Stock of items in the workplace's warehouse (temp_remains, refreshed by synchronisation) and
// the check made whenever a sold quantity grows.

// Stock of the item in the warehouse; 0 without a warehouse, without a row, or on a database
// error (logged).
double get_remain_count(const QSqlDatabase& db, int item_id, int warehouseid);

// What the workplace says about selling beyond the stock.
struct stock_rules {
    int warn_about_remains = 0;               // 1 = compare with the stock at all
    int not_allow_negative_remains_sale = 0;  // 1 = refuse; else ask
};
stock_rules current_stock_rules();  // from workplace_config

// How the messages name the item: the menu quotes the name and explains how to switch the ban
// off; the order lines and the barcode field use the plain name.
enum class stock_message_style { plain, menu };

// What the stock says about selling new_quantity of an item. Only a watched non-service whose
// stock is below the quantity is stopped: refused when selling into minus is banned, else the
// cashier is asked and "Нет" refuses. The window shows the refusal (warning sound) or asks.
struct stock_verdict {
    QString refusal;   // not sold: the text for the cashier
    QString question;  // sold only when the cashier answers "Да"
};
stock_verdict check_stock(const QString& item_name, double new_quantity, double stock, int isservice,
                          const stock_rules& rules, stock_message_style style = stock_message_style::plain);

// The question asked before an order is paid when stock is watched: the lines (not services)
// whose stock is at or below zero and below their quantity, as ' "name", "name"' and the
// question; empty when none is short.
struct order_line_stock {
    QString item_name;
    double count = 0;
    double remain_count = 0;
    int isservice = 0;
};
QString stock_shortage_question(const QList<order_line_stock>& lines);
