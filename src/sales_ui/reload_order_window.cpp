/*
 * Runs a dialog that asks for the closing date and number of a closed bill and passes them to
 * reload_order. The number is entered through the on-screen keyboard prompt behind a button, not a
 * text field. A successful reload sets reloaded_ and leaves the dialog open, and
 * reload_order_window reports whether any reload succeeded while it was open.
 */
#include "sales_ui/reload_order_window.h"

#include "core/clock.h"
#include "core/prompts.h"
#include "sales/order_reload.h"
#include "sales_ui/order_change_lists.h"
#include "ui/touch_style.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFM_RELOAD_ORDER::TFM_RELOAD_ORDER(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_RELOAD_ORDER"));
    setWindowTitle(QStringLiteral("Перезагрузка счета"));
    auto* form = new QGridLayout(this);
    auto* title = make_label(this, "lbl_caption", QStringLiteral("Перезагрузка счета"));
    set_touch_role(title, "title");
    form->addWidget(title, 0, 0, 1, 2);
    form->addWidget(make_label(this, "lbl_date", QStringLiteral("Выберите дату когда был закрыт счет:")), 1, 0);
    // The date starts at today, taken from current_time.
    date_ = new QDateEdit(current_time().date(), this);
    date_->setObjectName(QStringLiteral("date_close"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addWidget(date_, 1, 1);
    form->addWidget(make_label(this, "lbl_number", QStringLiteral("Введите номер счета:")), 2, 0);
    // The number lives in a button's text; tapping it opens the keyboard prompt.
    number_ = make_button(this, "edt_number", {});
    form->addWidget(number_, 2, 1);
    auto* buttons = new QHBoxLayout;
    auto* reload_button = make_button(this, "btn_reload", QStringLiteral("Перезагрузить счет"));
    auto* cancel = make_button(this, "btn_cancel", QStringLiteral("Отмена"));
    set_touch_role(cancel, "danger");
    buttons->addStretch();
    buttons->addWidget(reload_button);
    buttons->addWidget(cancel);
    form->addLayout(buttons, 3, 0, 1, 2);

    connect(number_, &QPushButton::clicked, this, [this] {
        // Trimmed, so a number of spaces alone counts as empty in reload().
        number_->setText(ask_keyboard_input(number_->text(), false, QStringLiteral("Введите номер счета"), false).trimmed());
    });
    connect(reload_button, &QPushButton::clicked, this, &TFM_RELOAD_ORDER::reload);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFM_RELOAD_ORDER::reload()
{
    // An empty number is refused before the back office is asked.
    if (number_->text().isEmpty()) {
        show_message(QStringLiteral("Введите номер счета:"));
        return;
    }
    int marked = 0;
    // A non-empty error is shown and leaves reloaded_ as it was.
    if (const QString error = reload_order(date_->date(), number_->text(), marked); !error.isEmpty()) {
        show_message(error);
        return;
    }
    // The flag stays set after a later failure, and the window stays open for another reload.
    reloaded_ = true;
    show_message(QStringLiteral("Счет был успешно перезагружен!"));
}

bool reload_order_window()
{
    TFM_RELOAD_ORDER window;
    // The exec result is ignored; closing with "Отмена" after a successful reload still returns
    // true.
    window.exec();
    return window.reloaded();
}
