#pragma once

#include "sales/cash_desk.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;

// "Дополнительные опции" (TFM_MORE_OPTIONS): what else can be done with the order selected at the
// cash desk. Each button asks its right first; the employee of an order and the unlocking of a
// printed one are done here, splitting, moving dishes and returns open their windows, the other
// functions tell the cashier they come later. A retail shop
// or a beauty salon (local setting pointType 3 or 4) sees no hall functions; the hall
// administrator no return.
class TFM_MORE_OPTIONS final : public QDialog {
    Q_OBJECT
public:
    // order: the order as just read (none when it is gone); changed runs after the order was
    // changed, so the cash desk shows it.
    TFM_MORE_OPTIONS(std::optional<shift_order_row> order, bool full_mode, std::function<void()> changed,
                     QWidget* parent = nullptr);

private:
    QPushButton* add_button(const char* name, const QString& caption);
    void change_employee();
    void unblock_order();
    void divide_order();
    void move_items();
    void return_order();
    // A right-checked function whose window this workstation does not have yet.
    void not_yet(const QString& right, const QString& column, const QString& title, const QString& function);

    std::optional<shift_order_row> order_;
    std::function<void()> changed_;
};

// Opens the options window on the order of the cash desk and waits until it is closed.
void open_order_options(int order_id, bool full_mode, const std::function<void()>& changed);
