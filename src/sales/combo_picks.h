#pragma once

#include "sales/order_model.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Putting a combo item together: its groups (drinks, sides ...), what each group offers, and the
// picks the cashier makes, with each group's counter against its minimum and maximum. No window
// here: the combo window shows what this holds and forwards the taps.

// One thing a group offers: an item at its price inside the combo, made by a kitchen division.
struct combo_choice {
    int default_id = 0;  // s_combo_items.id: what a group names as its default pick
    int item_id = 0;
    QString item_name;
    double price = 0;
    int printer = 0;     // kitchen division
    int group_id = 0;
};

struct combo_group {
    int group_id = 0;
    QString group_name;
    double price = 0;      // surcharge added to every pick of the group
    int min_count = 0;     // picks required
    int max_cont = 0;      // picks allowed
    int default_item = 0;  // combo_choice::default_id picked when the window opens
    QList<combo_choice> choices;
};

// Picks made in one group so far.
struct r_group_inf {
    int group_id = 0;
    int count = 0;
};

// The groups of a combo item with their choices, in the order the back office gave them. Empty
// text, else why they could not be read.
QString load_combo_groups(const QSqlDatabase& db, int item_id, QList<combo_group>& groups);

// Shown when a combo item has no groups: it cannot be sold until it is set up.
QString combo_not_set_up_text();

class ComboPicks {
public:
    // (item id) -> true when the item is on the stop list.
    using stop_list_check = std::function<bool(int item_id)>;

    ComboPicks(QList<combo_group> groups, stop_list_check in_stop_list);

    const QList<combo_group>& groups() const { return groups_; }
    const QList<r_group_inf>& counters() const { return counters_; }
    const complex_array_type& picks() const { return picks_; }

    // The group whose choices are shown.
    int current_group() const { return current_; }
    void set_current_group(int index);
    // Labels of the current group.
    QString need_text() const;    // "Необходимо: 1"
    QString may_text() const;     // "Возможно: 2"
    QString chosen_text() const;  // "Выбрано: 0"
    // Σ of the picks' sums, "Итого: 230".
    double total() const;
    QString total_text() const;

    // Every group's default choice, picked as the window opens; the first group is current again.
    void pick_defaults();
    // A tap on a choice of the current group: the refusal to show, or empty when picked.
    QString tap_choice(int choice_index);
    // Removes a pick; its group becomes current. The row to select next (-1 when none is left).
    int remove_pick(int pick_index);
    // A prepared note on one pick: the pick's name shows it in brackets.
    void set_pick_note(int pick_index, const QString& note);

    // The refusal of "Принять" when a group has fewer picks than it requires, empty when complete.
    QString accept_refusal() const;
    // The same check for "Количество", in one sentence.
    QString quantity_refusal() const;
    // Every pick counted that many times.
    void set_quantity(int quantity);

    // What the sales window adds: the picks (names without their first ";"), the price of one
    // combo (Σ of the picks' prices).
    complex_array_type result_components() const;
    double result_price() const;

private:
    bool complete() const;
    int group_index(int group_id) const;
    void add_pick(const combo_group& group, const combo_choice& choice);

    QList<combo_group> groups_;
    QList<r_group_inf> counters_;
    complex_array_type picks_;
    int current_ = 0;
    stop_list_check in_stop_list_;
};
