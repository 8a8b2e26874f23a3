#pragma once

#include "kitchen/dish_screen.h"

// The ready-dish screen TFM_COOCKED ("Готовые блюда"): the kitchen's list for the waiters,
// read-only and coloured by how late the dishes are. One window for the whole run, shown again
// non-modally each time.
class TFM_COOCKED final : public DishScreen {
    Q_OBJECT
public:
    explicit TFM_COOCKED(QWidget* parent = nullptr);

protected:
    QString read_rows(dish_rows& rows) override;
    dish_tone tone_of(const dish_row& row) const override { return ready_tone(row); }
    QHash<Column, int> width_divisors() const override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// The main window's "Готовые блюда".
void show_ready_dishes();
TFM_COOCKED* ready_dishes_window();
