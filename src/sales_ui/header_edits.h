#pragma once

#include "sales/header_choices.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class SalesOrder;

// What the header controls of the sales window change on the order: the table, the number of
// guests, the master of a salon order, the client by card code; and the stock journal behind its
// password. The window only passes its taps here; what the choices are comes from
// sales/header_choices.h.

// Puts the order on the table its caller gave. A new order takes the table's own service percent
// (a negative one leaves the order's); a stored order keeps the percent it was saved with.
void put_on_given_table(SalesOrder& order, int object_id);

// Shows a touch list with the caption; the tapped index or -1. The window passes its dialog;
// tests pass their own.
using list_chooser = std::function<int(const QString& caption, const QStringList& names)>;

// The hall map's choice of a table for an order (its id and table): the table, or nullopt when the
// map was left without one. Workplaces that take orders on the map (useTableDesign) choose there
// once the program has installed it; others, and tests without it, choose from the list.
using table_map_chooser = std::function<std::optional<object_choice>(int order_id, int object_id)>;
void set_table_map_chooser(table_map_chooser chooser);

// The header controls. Each answers whether the order changed.
bool choose_table(SalesOrder& order, const list_chooser& choose);
bool change_guest_count(SalesOrder& order);
bool choose_order_employee(SalesOrder& order, const list_chooser& choose);
// The client card code typed on the keypad binds that client (SalesOrder::get_client).
bool enter_client_code(SalesOrder& order);
// Opens the stock journal after its password; false when refused or not available here.
bool open_stock_journal(QWidget* parent);

// Opens the journal window of the stock subsystem in the mode ("bs"); installed by that window.
using stock_journal_opener = std::function<void(QWidget* parent, const QString& mode)>;
void set_stock_journal_opener(stock_journal_opener opener);
