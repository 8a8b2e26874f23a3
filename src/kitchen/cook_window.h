#pragma once

#include "kitchen/dish_screen.h"

class QCheckBox;
class QListWidget;
class QStackedWidget;

// The cook screen TFM_COOK (interface 8): the dishes still to cook, grouped by order, filtered by
// the ticked kitchen divisions; a double tap marks a dish cooked, or moves it to the next stage
// when stages are used. Its "Настройки" page holds the three options and the division ticks.
class TFM_COOK final : public DishScreen {
    Q_OBJECT
public:
    explicit TFM_COOK(QWidget* parent = nullptr);

    // What every activation does: the list page, the options, the divisions, the stages.
    void activate();
    // The double tap on a row.
    void dish_double_tapped(QTreeWidgetItem* item);
    void show_settings(bool shown);
    QListWidget* division_list() const { return list_divisions_; }

protected:
    QString read_rows(dish_rows& rows) override;
    dish_tone tone_of(const dish_row& row) const override;
    void read_failed(const QString& error) override;
    QHash<Column, int> width_divisors() const override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* make_settings_page();
    void fill_divisions();
    bool stages() const;
    bool personal() const;

    QStackedWidget* pages_ = nullptr;
    QCheckBox* chk_closed_ = nullptr;
    QCheckBox* chk_status_ = nullptr;
    QCheckBox* chk_personal_ = nullptr;
    QListWidget* list_divisions_ = nullptr;
    QList<kitchen_division> divisions_;
};

// Interface 8: a fresh cook screen, maximised and modal, freed when it closes.
void open_cook_window();
