#pragma once

#include <QDate>
#include <QString>

// Sending a closed order to the back office again: the order of that close date and number loses
// its upload mark, so the next upload sends it. Empty text when at least one order was marked,
// else the text for the cashier ("Счет не найден!" or the database's error). marked receives the
// number of orders marked.
QString reload_order(const QDate& close_date, const QString& number, int& marked);
