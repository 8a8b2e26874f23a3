/*
 * Builds a modal touch dialog that shows each name as a large button in a two-column grid inside a
 * vertical scroll area, with a cancel button beneath it. Tapping button i stores i and accepts,
 * and cancel rejects, so choose() turns the modal result into the tapped index or -1.
 */
#include "sales_ui/table_list_dialog.h"

#include "ui/touch_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Two columns keep a hall of thirty tables on one screen at 1024×768 without tiny buttons.
constexpr int columns = 2;
}  // namespace

TableListDialog::TableListDialog(const QString& caption, const QStringList& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("table_list"));
    setWindowTitle(caption);
    setMinimumWidth(600);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_list_caption"));
    title->setFont(touch_font(18, true));
    set_touch_role(title, "title");
    v->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // two columns always fit
    auto* list = new QWidget(scroll);
    auto* grid = new QGridLayout(list);
    grid->setSpacing(8);
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QPushButton(names.at(i), list);
        b->setObjectName(QStringLiteral("btn_list_%1").arg(i));
        b->setFont(touch_font(16, true));
        b->setMinimumHeight(72);
        b->setAutoDefault(false);
        // i is captured by value so each button keeps its own index, and chosen_ is set before
        // accept() so it is in place when exec() returns.
        connect(b, &QPushButton::clicked, this, [this, i] {
            chosen_ = i;
            accept();
        });
        grid->addWidget(b, i / columns, i % columns);
    }
    // The stretch goes to the first row below the buttons, so spare height collects there and the
    // buttons stay at the top; five names fill rows 0 to 2 and stretch row 3.
    grid->setRowStretch(int((names.size() + columns - 1) / columns), 1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    if (names.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Список пуст"), this);
        none->setObjectName(QStringLiteral("lbl_list_empty"));
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none);
    }
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_list_cancel"));
    cancel->setMinimumHeight(64);
    cancel->setFont(touch_font(16, true));
    cancel->setAutoDefault(false);
    set_touch_role(cancel, "danger");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(cancel);
    // Height is 220 plus 80 per button row, capped at 720: five names give 3 rows and 460, while
    // ten rows would give 1020 and stop at 720, with the scroll area taking the rest.
    resize(640, std::min(720, 220 + 80 * int((names.size() + columns - 1) / columns)));
}

int TableListDialog::choose(QWidget* parent, const QString& caption, const QStringList& names)
{
    TableListDialog dialog(caption, names, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : -1;
}
