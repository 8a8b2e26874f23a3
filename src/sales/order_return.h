#pragma once

#include "sales/order_model.h"
#include "sales/order_store.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Returning items of a paid order that the back office holds, without any window: the search by
// the order's visible number and creation date (and minute), the reply's reading, the choice of
// what comes back, and the return order saved, paid and fiscalised in one transaction. Every
// function returns the text for the cashier on refusal, empty on success.

// What the cashier typed on the first page.
struct return_search {
    QDate date;        // the day the order was created
    QString number;    // its visible number
    QString hours;     // "" or two digits
    QString minutes;   // "" or two digits
    bool by_number_only() const { return hours.isEmpty() && minutes.isEmpty(); }
};

// A typed hour or minute as the field keeps it: longer than two characters is refused (the
// field keeps old), a single character gets a "0" before it.
QString time_field(const QString& typed, const QString& old);

// The search's post fields ("date=..." or "date2=... hh:mm:00", "idout=..."), or the reason they
// cannot be built. A search by number only is confirmed by the cashier before.
QString return_search_params(const return_search& search, QStringList& params);

// The order to return (source) and the return being built.
struct return_state {
    order_header_struct source_header;
    order_table_type source;        // what is left to return of each line
    order_table_type source_paid;   // each line as it was paid (the sums the refund is a share of)
    double source_total = 0;        // what is left to return, in money
    int visible_id = 0;
    QString note;                   // "Примечание: " + the order's note
    order_header_struct return_header;
    order_table_type returned;      // negative lines
};

// Reads the back office's reply into the state (the source side; the return header from the
// source). Codes, "no_internet", short or unreadable replies and a mixed payment give their texts.
QString read_return_reply(const QString& reply, return_state& state);

// Lowers each source line by what local returns of the same order took already.
QString subtract_local_returns(return_state& state);

// The whole search: the back office's login, the post, the reply and the local returns.
QString fetch_return_order(const return_search& search, return_state& state);

// Moves quantity of the source line at source_index into the return.
QString return_take(return_state& state, int source_index, double quantity);
// Gives the return line at return_index back to its source line.
QString return_give_back(return_state& state, int return_index);

// Saves the return as a paid order, journals it and prints its fiscal return receipt; commits
// only when the receipt was printed. searched_at: the picker's date and time for the manager's
// message. The return's id, or 0 and why (nothing stored); with an id, error holds what the
// cashier is told all the same (a receipt notice, the paid-bill copy not printed).
order_write save_return(return_state& state, const QString& searched_at);
