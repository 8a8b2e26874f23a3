#pragma once

#include "sales/order_model.h"

#include <QList>
#include <QString>

#include <optional>

// What the header of an order can be changed to, as the database and the rules of the point say:
// the tables, the masters of a salon order, the number of guests. The sales window asks the
// cashier and shows what went wrong (sales_ui/header_edits.h).

// A table (object) an order can be taken on.
struct object_choice {
    int id = 0;
    QString name;
    int service_percent = 0;  // negative: the workplace's own percent applies
};

struct object_choices {
    QList<object_choice> objects;
    QString error;  // why they could not be read (logged); empty when read
};

// The objects of the point by name.
object_choices table_choices();

// Puts the order on the object: its service percent (or the workplace's, when the object's is
// negative). True when the order moved to another object.
bool apply_object_choice(order_header_struct& header, const object_choice& object, int workplace_service_percent);

// The object's own service percent; negative when it has none or cannot be read.
int object_service_percent(int object_id);

// Guests typed on the keypad: a whole number of 0 or more; otherwise the message to show.
std::optional<int> parse_guest_count(const QString& text, QString* error);

// An employee who may be put on an order.
struct employee_choice {
    int id = 0;
    QString name;
};

struct employee_choices {
    QList<employee_choice> employees;
    QString error;  // why they could not be read (logged); empty when read
};

// Who can take a salon order at this workplace: "БЕЗ СОТРУДНИКА" first, then the users of the
// workplace with the roll 7 or 6 (receipt registration, salon), by name.
employee_choices salon_employee_choices();
