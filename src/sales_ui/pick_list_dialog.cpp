/*
 * Builds a modal touch list with one button per name, paired with the price at the same index. A
 * tap stores that index and accepts the dialog; "Отмена" rejects it. choose wraps construction and
 * exec and turns a rejection into -1.
 */
#include "sales_ui/pick_list_dialog.h"

#include "sales_ui/order_grid_model.h"
#include "ui/touch_style.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

PickListDialog::PickListDialog(const QString& caption, const QStringList& names, const QList<double>& prices,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("pick_list"));
    setWindowTitle(caption);
    setMinimumWidth(520);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    set_touch_role(title, "title");
    v->addWidget(title);

    // Long lists scroll; each entry stays a finger-sized button.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* entries = new QVBoxLayout(list);
    for (int i = 0; i < names.size(); ++i) {
        // prices.value(i) yields 0 when prices has fewer entries than names, so a short price list
        // still shows every name.
        const QString text = names.at(i) + QStringLiteral("  —  ") + general_number(prices.value(i));
        auto* b = new QPushButton(text, list);
        b->setObjectName(QStringLiteral("btn_pick_%1").arg(i));
        b->setFont(touch_font(16, true));
        b->setMinimumHeight(64);
        b->setAutoDefault(false);
        // i is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, i] {
            chosen_ = i;
            accept();
        });
        entries->addWidget(b);
    }
    entries->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_pick_cancel"));
    cancel->setMinimumHeight(64);
    cancel->setAutoDefault(false);
    set_touch_role(cancel, "danger");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(cancel);
    // The height is 160 plus 72 per entry, capped at 720. Three entries give 376, and eight would
    // give 736, so the cap applies and the list scrolls.
    resize(560, std::min(720, 160 + 72 * int(names.size())));
}

int PickListDialog::choose(QWidget* parent, const QString& caption, const QStringList& names,
                           const QList<double>& prices)
{
    PickListDialog dialog(caption, names, prices, parent);
    // chosen() is read only after acceptance; a cancel or window close returns -1.
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}
