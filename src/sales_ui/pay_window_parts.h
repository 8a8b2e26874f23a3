#pragma once

#include "sales/payment_queries.h"

#include <QList>
#include <QScrollArea>

#include <functional>
#include <optional>

class QButtonGroup;
class QPushButton;

// Parts both payment windows are made of.

// The payment types as both payment windows offer them: one large checkable button per type
// ("btn_type_<id>"), one checked at a time, in a column that scrolls when a site has many.
class PayTypeButtons final : public QScrollArea {
public:
    PayTypeButtons(const QList<payment_type>& types, QWidget* parent = nullptr);

    // Called with the type the cashier tapped (not for select()).
    void on_chosen(std::function<void(int type)> chosen) { chosen_ = std::move(chosen); }
    // Checks the type's button without telling on_chosen.
    void select(int type);
    int selected() const;  // 0 when none is checked
    // The type a refused deposit falls back to: the first one paid without the back office.
    int fallback_type() const;
    const QList<payment_type>& types() const { return types_; }

private:
    QList<payment_type> types_;
    QButtonGroup* group_ = nullptr;
    std::function<void(int)> chosen_;
};

// A button of the row of actions along the foot of a payment window.
QPushButton* pay_action_button(const QString& name, const QString& text, QWidget* parent);

// The payment types for a payment window; when there are none the cashier is told so (the window
// cannot take money without them) and the list is empty.
QList<payment_type> offered_payment_types();

// Asks the back office how much the client's deposit holds, with the waiting notice on screen and
// the asking window disabled. The balance when the client may pay from it; otherwise the cashier
// has been told why and there is nothing. mixed_window: the mixed-payment window's wording.
std::optional<double> ask_deposit_balance(QWidget* window, int client_id, int discount_id, bool mixed_window);
