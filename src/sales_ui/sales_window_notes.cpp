// The sales window's combos and notes: the combo window and the note pick list behind the order,
// "Прим. ручные" and "Прим. к счету" among the extra edits, and their handlers.
#include "sales_ui/sales_window.h"

#include "core/prompts.h"
#include "sales/line_notes.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/combo_window.h"
#include "sales_ui/order_note_window.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QPushButton>

void TFM_SALES::add_notes_and_combos()
{
    order_.set_combo_window([this](int item_id, const QString& item_name, complex_array_type& components, double& price,
                                   double& quantity) {
        return combo_window(item_id, item_name, components, price, quantity, this);
    });
    order_.set_record_chooser([this](record_set& data, const record_columns& columns) {
        return choose_record(data, columns, this);
    });

    // Beside the other extra edits behind "...", before the panel's closing stretch.
    QHBoxLayout* row = more_edits_row_;
    const struct {
        const char* name;
        const char* caption;
        void (TFM_SALES::*handler)();
    } buttons[] = {
        {"btn_hand_note", "Прим. ручные", &TFM_SALES::pnl_manual_noteClick},
        {"btn_order_note", "Прим. к счету", &TFM_SALES::btn_order_noteClick},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), pnl_more_edits_);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFont(touch_font(14, true));
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; min-width: 64px; min-height: 42px; }"));
        button->setFocusPolicy(Qt::NoFocus);  // the barcode field keeps the focus for the scanner
        row->insertWidget(row->count() - 1, button);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
}

void TFM_SALES::btn_noteClick()
{
    if (btn_note_->isVisible())
        order_.note_line();
    focus_barcode();
}

void TFM_SALES::pnl_manual_noteClick()
{
    order_.manual_note_line();
    focus_barcode();
}

void TFM_SALES::btn_order_noteClick()
{
    if (const std::optional<QString> text = ask_note_text(QStringLiteral("Комментарий к счету"), order_.order_header().note, this))
        order_.set_order_note(order_note_text(*text));
    focus_barcode();
}

void TFM_SALES::btn_materialsClick()
{
    if (!order_.order_table().isEmpty()) {
        if (const QString refusal = order_.materials_refusal(); !refusal.isEmpty())
            show_message(refusal);
        else
            not_available(QStringLiteral("Материалы"));
    }
    focus_barcode();
}
