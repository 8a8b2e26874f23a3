/*
 * A touch dialog lists the given employee choices, one name per row in a single-column table, with
 * the first row selected. "Выбрать" or a double click accepts only while a row is selected, and
 * "Закрыть" rejects. Key presses are not handled by the widgets: each one is turned into a key
 * code and run through the bindings registered under "employee_form", which stay registered from
 * the constructor to the destructor. choose_employee reads the choices, shows a read error as a
 * message, runs the dialog modally and returns the selected choice only after acceptance.
 */
#include "sales_ui/select_employee_window.h"

#include "core/prompts.h"
#include "ui/key_bindings.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Registration, unregistration and every key dispatch use this one name, so they all reach the
// same window.
const QString key_form = QStringLiteral("employee_form");
}  // namespace

TFM_SELECT_EMPLOYEE::TFM_SELECT_EMPLOYEE(const QList<employee_choice>& rows, QWidget* parent)
    : QDialog(parent), rows_(rows)
{
    setObjectName(QStringLiteral("TFM_SELECT_EMPLOYEE"));
    setWindowTitle(QStringLiteral("Выбор сотрудника"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Выбор сотрудника"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_touch_role(title, "title");
    root->addWidget(title);

    // Row r shows rows_.at(r), and selected() maps the selected row back to a choice by that same
    // index.
    grid_ = new QTableWidget(int(rows_.size()), 1, this);
    grid_->setObjectName(QStringLiteral("grid_employee"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Сотрудник")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(52);  // a finger's height
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFont(touch_font(18));
    for (int r = 0; r < rows_.size(); ++r)
        grid_->setItem(r, 0, new QTableWidgetItem(rows_.at(r).name));
    // With an empty list nothing is selected, so selected() stays empty and "Выбрать" never
    // accepts.
    if (!rows_.isEmpty())
        grid_->selectRow(0);
    root->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    set_touch_role(close, "danger");
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), this);
    choose->setObjectName(QStringLiteral("btn_select_employee"));
    set_touch_role(choose, "primary");
    // Neither button takes focus or acts as the default, so Enter reaches keyPressEvent and not a
    // button.
    for (QPushButton* b : {close, choose}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    buttons->addWidget(close);
    buttons->addStretch(1);
    buttons->addWidget(choose);
    root->addLayout(buttons);
    connect(choose, &QPushButton::clicked, this, &TFM_SELECT_EMPLOYEE::btn_select_employeeClick);
    connect(close, &QPushButton::clicked, this, &TFM_SELECT_EMPLOYEE::btn_closeClick);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TFM_SELECT_EMPLOYEE::btn_select_employeeClick);

    // This registration is removed only in the destructor, so the bindings last as long as the
    // window exists.
    register_key_binding_window(key_form, this);
    resize(560, 640);
}

TFM_SELECT_EMPLOYEE::~TFM_SELECT_EMPLOYEE() { unregister_key_binding_window(key_form); }

std::optional<employee_choice> TFM_SELECT_EMPLOYEE::selected() const
{
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // A selected row past the end of rows_ counts as no selection.
    if (ranges.isEmpty() || ranges.first().topRow() >= rows_.size())
        return std::nullopt;
    return rows_.at(ranges.first().topRow());
}

void TFM_SELECT_EMPLOYEE::btn_select_employeeClick()
{
    if (selected())
        accept();
}

void TFM_SELECT_EMPLOYEE::btn_closeClick() { reject(); }

void TFM_SELECT_EMPLOYEE::keyPressEvent(QKeyEvent* event)
{
    // Every key goes to the site's key table: Escape and Enter do what it says, nothing else.
    event->accept();
    // Keys that windows_key_code maps to 0 are dropped without effect, because the event was
    // already accepted above.
    if (const int code = windows_key_code(event->key()); code != 0)
        run_key_binding(key_form, code);
}

std::optional<employee_choice> choose_employee(const QList<int>& interface_roles)
{
    QList<employee_choice> rows;
    if (const QString error = read_employee_choices(rows, interface_roles); !error.isEmpty()) {
        show_message(error);
        return std::nullopt;
    }
    TFM_SELECT_EMPLOYEE window(rows);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice is read before the window is destroyed at return.
    return window.selected();
}
