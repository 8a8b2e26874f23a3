#pragma once

#include "kitchen/kitchen_dishes.h"

#include <QDialog>
#include <QTimer>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// What the cook screen and the ready-dish screen share: the employee and clock bar, the four
// stage buttons, "Опции" (collapse or expand every order), and the dish list grouped by order,
// whose group headers open and close with a tap.
class DishScreen : public QDialog {
    Q_OBJECT
public:
    enum Column { col_name, col_ordered, col_refused, col_total, col_start, col_elapsed, col_norm, col_note,
                  col_division };

    // The stage shown; any_stage when the stage buttons are hidden.
    int shown_stage() const { return stage_; }
    QTreeWidget* grid() const { return grid_; }
    QPushButton* stage_button(int stage) const { return stage_buttons_[stage]; }
    // Selects the stage as its button does and shows the list again.
    void select_stage(int stage);
    // Reads the list again, keeping the order the selection was in.
    void show_list();
    // The dish of a list row; nullptr for a group header.
    const dish_row* dish_of(QTreeWidgetItem* item) const;
    // The header row of the order that holds the dish's line.
    QTreeWidgetItem* group_of_tid(int tid) const;
    QTimer& refresh_timer() { return tmr_refresh_; }

protected:
    DishScreen(const QString& object_name, const QString& title, const QString& handed_caption,
               QList<Column> columns, int header_points, int refresh_ms, QWidget* parent);

    // The rows the screen shows now; empty text, else the error.
    virtual QString read_rows(dish_rows& rows) = 0;
    virtual dish_tone tone_of(const dish_row& row) const = 0;
    // A failed read: the list stays as it was.
    virtual void read_failed(const QString& error) { Q_UNUSED(error); }
    // Column widths as a share of the grid's width; the rest share what is left.
    virtual QHash<Column, int> width_divisors() const = 0;

    // Stage buttons shown (stage 0 selected) or hidden (any_stage).
    void apply_stages(bool shown, int stage_when_hidden);
    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* top_bar() const { return top_; }
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_grid(const QList<Column>& columns, int header_points);
    void fill(const dish_rows& rows);
    void paint_stage_buttons();
    void fit_columns();
    void show_time();

    QList<Column> columns_;
    int header_points_ = 13;
    int stage_ = any_stage;
    bool expand_all_ = true;
    dish_rows rows_;
    QTreeWidget* grid_ = nullptr;
    QLabel* lbl_emp_ = nullptr;
    QLabel* lbl_time_ = nullptr;
    QPushButton* stage_buttons_[4] = {};
    QHBoxLayout* top_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QTimer tmr_clock_;
    QTimer tmr_refresh_;
};
