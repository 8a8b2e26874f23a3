#pragma once

#include "sales/order_model.h"

#include <QList>
#include <QString>

// A new order filled from a delivery request (TFM_SALES::init_form_request shows it): the
// requested items as the workplace sells them, and the request's number and note on the order.

// One item of a delivery request that a new order is filled from.
struct request_item {
    int itemid = 0;
    double quantity = 0;
};
using request_items = QList<request_item>;

// One new line per requested item, at the price of the workplace's menu (or of the item card
// when the workplace has no menu). An item that is not sold here becomes a line named
// "НОМЕНКЛАТУРА НЕ НАЙДЕНА!" with item 0 and price 0, so that saving asks about it. Not
// recalculated.
order_table_type request_lines(const request_items& items);

// The order's note: "Заявка № " + id, a line break, the request's note.
QString request_note_text(int request_id, const QString& note);
