#pragma once

#include "sales/order_model.h"

#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// Pieces the split, move, return and reload windows share: their lists (white and light grey
// rows, the selected row blue with light text, grey cell borders), captions and buttons.

QTableWidget* make_order_list(QWidget* parent, const char* name, const QStringList& headers);
// One row per line: number from 1, name, price, count, sum.
void fill_order_list(QTableWidget* list, const order_table_type& lines);
// The selected row, -1 when none.
int selected_row(const QTableWidget* list);
QLabel* make_label(QWidget* parent, const char* name, const QString& text = {});
QPushButton* make_button(QWidget* parent, const char* name, const QString& caption);
// A quantity typed on the keypad; 0 when it is not a number.
double typed_quantity(const QString& caption, bool weighed);
