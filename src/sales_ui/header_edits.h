#pragma once

#include "sales/order_model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class SalesOrder;

// What the header controls of the sales window change on the order: the table, the number of
// guests, the master of a salon order, the client by card code; and the stock journal behind its
// password. The window only passes its taps here.

// A table (object) an order can be taken on.
struct object_choice {
    int id = 0;
    QString name;
    int service_percent = 0;  // negative: the workplace's own percent applies
};

// The objects of the point by name; none when they cannot be read (shown).
std::optional<QList<object_choice>> table_choices();

// Puts the order on the object: its service percent (or the workplace's, when the object's is
// negative). True when the order moved to another object.
bool apply_object_choice(order_header_struct& header, const object_choice& object, int workplace_service_percent);

// Puts the order on the table its caller gave. A new order takes the table's own service percent
// (a negative one leaves the order's); a stored order keeps the percent it was saved with.
void put_on_given_table(SalesOrder& order, int object_id);

// Guests typed on the keypad: a whole number of 0 or more; otherwise the message to show.
std::optional<int> parse_guest_count(const QString& text, QString* error);

// An employee who may be put on an order.
struct employee_choice {
    int id = 0;
    QString name;
};

// Who can take a salon order at this workplace: "БЕЗ СОТРУДНИКА" first, then the users of the
// workplace with the roll 7 or 6 (receipt registration, salon), by name; none when they cannot
// be read (shown).
std::optional<QList<employee_choice>> salon_employee_choices();

// Shows a touch list with the caption; the tapped index or -1. The window passes its dialog;
// tests pass their own.
using list_chooser = std::function<int(const QString& caption, const QStringList& names)>;

// The header controls. Each answers whether the order changed.
bool choose_table(SalesOrder& order, const list_chooser& choose);
bool change_guest_count(SalesOrder& order);
bool choose_order_employee(SalesOrder& order, const list_chooser& choose);
bool enter_client_code(SalesOrder& order);
// Opens the stock journal after its password; false when refused or not available here.
bool open_stock_journal(QWidget* parent);

// Finds the client of a card code and binds it to the order; installed by the client choice.
// Without it the cashier is told that client cards are not available at this workstation.
using client_card_lookup = std::function<bool(SalesOrder& order, const QString& code)>;
void set_client_card_lookup(client_card_lookup lookup);

// Opens the journal window of the stock subsystem in the mode ("bs"); installed by that window.
using stock_journal_opener = std::function<void(QWidget* parent, const QString& mode)>;
void set_stock_journal_opener(stock_journal_opener opener);
