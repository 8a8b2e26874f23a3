#pragma once

#include "sales/combo_picks.h"

#include <QDialog>
#include <QList>

class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;

// The combo window: the combo's groups on the left with the current group's counters, that
// group's choices in the middle, the picks with their total on the right, and "Удалить",
// "Примечание", "Количество", "Принять", "Отмена". The picks and counters are a ComboPicks;
// the window shows them and forwards the taps.
class TFM_COMBO final : public QDialog {
    Q_OBJECT
public:
    TFM_COMBO(const QString& item_name, QList<combo_group> groups, ComboPicks::stop_list_check in_stop_list,
              QWidget* parent = nullptr);

    const ComboPicks& picks() const { return picks_; }
    // The number of combos confirmed (1 with "Принять", the typed number with "Количество").
    int quantity() const { return quantity_; }

private:
    void show_group();
    void show_picks(int select_row);
    void tap_group(int index);
    void tap_choice(int index);
    void delete_pick();
    void note_pick();
    void count_combos();
    void accept_combo();
    int selected_pick() const;

    ComboPicks picks_;
    int quantity_ = 0;
    QList<QPushButton*> group_buttons_;
    QList<QPushButton*> choice_buttons_;
    QWidget* pnl_choices_ = nullptr;
    QGridLayout* choices_grid_ = nullptr;
    QLabel* lbl_need_ = nullptr;
    QLabel* lbl_may_ = nullptr;
    QLabel* lbl_chosen_ = nullptr;
    QLabel* lbl_total_ = nullptr;
    QTableWidget* grid_chosen_ = nullptr;
};

// Puts a combo together for the menu: true when the cashier confirmed a complete combo, with its
// components, the price of one combo and the quantity; false (components empty, price and
// quantity 0) when cancelled or when the combo has no groups (the cashier is told how to set it up).
bool combo_window(int item_id, const QString& item_name, complex_array_type& components, double& price,
                  double& quantity, QWidget* parent = nullptr);
