/*
 * Builds the modal combo window around a ComboPicks, which owns the groups, the picks, the
 * counters and the refusal texts. The window only draws that state and forwards taps. Tapping a
 * group sets the current group in picks_ and rebuilds the choice buttons. Tapping a choice asks
 * picks_ to add it and then redraws the picks grid. Nothing on screen is bound to picks_, so
 * show_group or show_picks must run after every change. The window closes Accepted through
 * "Принять" (quantity 1) or "Количество" (the typed quantity). combo_window loads the groups, runs
 * the window maximized and copies out the components, the price of one combo and the quantity.
 */
#include "sales_ui/combo_window.h"

#include "core/prompts.h"
#include "data/db_base.h"
#include "sales/line_notes.h"
#include "sales/menu.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/order_grid_model.h"
#include "ui/touch_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Two columns leave a long dish name room at 1024×768.
constexpr int choice_columns = 2;
// A quantity above this is a slip of the finger, never a real order of combos.
constexpr int max_combos = 1000;

// Touch buttons take no focus and are not auto-default, so a tap never moves keyboard focus and
// Enter never fires one.
QPushButton* big_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch_font(16, true));
    b->setMinimumHeight(64);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* counter_label(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(touch_font(14, true));
    return l;
}

}  // namespace

// The layout is left, middle and right panels stretched 2:6:4, followed by default picks, their
// display and the first group's choices.
TFM_COMBO::TFM_COMBO(const QString& item_name, QList<combo_group> groups, ComboPicks::stop_list_check in_stop_list,
                     QWidget* parent)
    : QDialog(parent), picks_(std::move(groups), std::move(in_stop_list))
{
    setObjectName(QStringLiteral("TFM_COMBO"));
    const QString caption = QStringLiteral("Выбор комбо элементов для товара: ") + item_name;
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    title->setWordWrap(true);
    set_touch_role(title, "title");
    root->addWidget(title);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    // Groups and the current group's counters.
    auto* left_panel = new QWidget(this);
    auto* left = new QVBoxLayout(left_panel);
    left->setContentsMargins(0, 0, 0, 0);
    // One checkable button per group, in the same order as picks_.groups(); the captured index i
    // is the group index that tap_group receives.
    for (int i = 0; i < picks_.groups().size(); ++i) {
        auto* b = big_button(QStringLiteral("btn_group_%1").arg(i), picks_.groups().at(i).group_name, left_panel);
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] { tap_group(i); });
        group_buttons_ << b;
        left->addWidget(b);
    }
    left->addStretch(1);
    left_panel->setMinimumWidth(140);
    body->addWidget(left_panel, 2);

    // The current group's counters above its choices; a long group scrolls.
    auto* middle = new QVBoxLayout;
    auto* counters = new QHBoxLayout;
    lbl_need_ = counter_label(QStringLiteral("lbl_need"), this);
    lbl_may_ = counter_label(QStringLiteral("lbl_may"), this);
    lbl_chosen_ = counter_label(QStringLiteral("lbl_chosen"), this);
    for (QLabel* l : {lbl_need_, lbl_may_, lbl_chosen_})
        counters->addWidget(l);
    counters->addStretch(1);
    middle->addLayout(counters);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // pnl_choices_ is the parent of every choice button that show_group creates and deletes.
    pnl_choices_ = new QWidget(scroll);
    pnl_choices_->setObjectName(QStringLiteral("pnl_choices"));
    choices_grid_ = new QGridLayout(pnl_choices_);
    choices_grid_->setSpacing(6);
    scroll->setWidget(pnl_choices_);
    middle->addWidget(scroll, 1);
    body->addLayout(middle, 6);

    // The picks, their total and what can be done with them; wide enough for the captions of its
    // buttons two a row.
    auto* right_panel = new QWidget(this);
    right_panel->setMinimumWidth(350);
    auto* right = new QVBoxLayout(right_panel);
    right->setContentsMargins(0, 0, 0, 0);
    grid_chosen_ = new QTableWidget(0, 2, right_panel);
    grid_chosen_->setObjectName(QStringLiteral("grid_chosen"));
    grid_chosen_->setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Цена")});
    grid_chosen_->verticalHeader()->hide();
    grid_chosen_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_chosen_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_chosen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_chosen_->setWordWrap(true);
    grid_chosen_->setFont(touch_font(14));
    // The name column takes the spare width, and the price column keeps a fixed 80 px.
    grid_chosen_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_chosen_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid_chosen_->setColumnWidth(1, 80);
    right->addWidget(grid_chosen_, 1);
    lbl_total_ = counter_label(QStringLiteral("lbl_total"), right_panel);
    lbl_total_->setFont(touch_font(20, true));
    right->addWidget(lbl_total_);
    // Two buttons a row: each caption whole in the narrow column of a 1024×768 screen.
    auto* actions = new QGridLayout;
    auto* btn_delete = big_button(QStringLiteral("btn_delete"), QStringLiteral("Удалить"), right_panel);
    auto* btn_note = big_button(QStringLiteral("btn_note"), QStringLiteral("Примечание"), right_panel);
    auto* btn_count = big_button(QStringLiteral("btn_count"), QStringLiteral("Количество"), right_panel);
    auto* btn_cancel = big_button(QStringLiteral("btn_cancel"), QStringLiteral("Отмена"), right_panel);
    set_touch_role(btn_cancel, "danger");
    auto* btn_accept = big_button(QStringLiteral("btn_accept"), QStringLiteral("Принять"), right_panel);
    set_touch_role(btn_accept, "primary");
    for (QPushButton* b : {btn_delete, btn_note, btn_count, btn_cancel, btn_accept})
        b->setFont(touch_font(14, true));
    actions->addWidget(btn_delete, 0, 0);
    actions->addWidget(btn_note, 0, 1);
    actions->addWidget(btn_count, 1, 0);
    actions->addWidget(btn_cancel, 1, 1);
    actions->addWidget(btn_accept, 2, 0, 1, 2);
    right->addLayout(actions);
    body->addWidget(right_panel, 4);

    connect(btn_delete, &QPushButton::clicked, this, &TFM_COMBO::delete_pick);
    connect(btn_note, &QPushButton::clicked, this, &TFM_COMBO::note_pick);
    connect(btn_count, &QPushButton::clicked, this, &TFM_COMBO::count_combos);
    connect(btn_accept, &QPushButton::clicked, this, &TFM_COMBO::accept_combo);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Defaults are picked before the first show_picks so they are on screen at once; the last row
    // is selected, and with no picks the -1 selects nothing.
    picks_.pick_defaults();
    show_picks(int(picks_.picks().size()) - 1);
    show_group();
}

// Redraws the current group's state: exactly one group button is checked, the three counters are
// refreshed, and the previous group's choice buttons are replaced.
void TFM_COMBO::show_group()
{
    const int current = picks_.current_group();
    for (int i = 0; i < group_buttons_.size(); ++i)
        group_buttons_.at(i)->setChecked(i == current);
    lbl_need_->setText(picks_.need_text());
    lbl_may_->setText(picks_.may_text());
    lbl_chosen_->setText(picks_.chosen_text());

    // Deleting the buttons also removes them from choices_grid_; the list is cleared so it holds
    // no dangling pointers.
    qDeleteAll(choice_buttons_);
    choice_buttons_.clear();
    // With no groups there is no valid current index to read, so no choices are built.
    if (picks_.groups().isEmpty())
        return;
    const combo_group& group = picks_.groups().at(current);
    for (int i = 0; i < group.choices.size(); ++i) {
        const combo_choice& c = group.choices.at(i);
        auto* b = big_button(QStringLiteral("btn_choice_%1").arg(i),
                             c.item_name + QStringLiteral("\n") + general_number(c.price + group.price), pnl_choices_);
        b->setFont(touch_font(12, true));
        b->setMinimumHeight(80);
        connect(b, &QPushButton::clicked, this, [this, i] { tap_choice(i); });
        // Choices fill two columns row by row: choice 5 goes to row 2, column 1.
        choices_grid_->addWidget(b, i / choice_columns, i % choice_columns);
        b->show();  // at once: a layout would show it only once the event loop runs
        choice_buttons_ << b;
    }
    // The row after the last one stretches and pushes the buttons to the top: 5 choices use rows 0
    // to 2, and (5 + 1) / 2 = 3 stretches.
    choices_grid_->setRowStretch(int(group.choices.size() + choice_columns - 1) / choice_columns, 1);
}

// Rebuilds every row of the picks grid from picks_ on each call. A select_row outside the rows
// selects nothing. The total and the chosen counter are refreshed too, because both change with
// the picks.
void TFM_COMBO::show_picks(int select_row)
{
    const complex_array_type& picks = picks_.picks();
    grid_chosen_->setRowCount(int(picks.size()));
    for (int r = 0; r < picks.size(); ++r) {
        grid_chosen_->setItem(r, 0, new QTableWidgetItem(picks.at(r).item_name));
        auto* price = new QTableWidgetItem(general_number(picks.at(r).price));
        price->setTextAlignment(Qt::AlignCenter);
        grid_chosen_->setItem(r, 1, price);
    }
    // Rows grow to fit wrapped names after all rows are filled.
    grid_chosen_->resizeRowsToContents();
    if (select_row >= 0 && select_row < picks.size())
        grid_chosen_->selectRow(select_row);
    lbl_total_->setText(picks_.total_text());
    lbl_chosen_->setText(picks_.chosen_text());
}

// Single-row selection, so the first range's top row is the selected pick, or -1 when nothing is
// selected.
int TFM_COMBO::selected_pick() const
{
    const QList<QTableWidgetSelectionRange> ranges = grid_chosen_->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void TFM_COMBO::tap_group(int index)
{
    picks_.set_current_group(index);
    show_group();
}

// A non-empty refusal text means picks_ took nothing; the cashier hears a warning, and the grid
// stays as it was.
void TFM_COMBO::tap_choice(int index)
{
    if (const QString refusal = picks_.tap_choice(index); !refusal.isEmpty()) {
        show_message(refusal, {}, false, sound_warning);
        return;
    }
    // After an accepted tap the last row is selected.
    show_picks(int(picks_.picks().size()) - 1);
}

// Does nothing without a selected pick. remove_pick gives the row to select next, and show_group
// runs too, because removing a pick changes the group counters.
void TFM_COMBO::delete_pick()
{
    if (picks_.picks().isEmpty())
        return;
    const int row = selected_pick();
    if (row < 0)
        return;
    const int next = picks_.remove_pick(row);
    show_group();
    show_picks(next);
}

// Reads the prepared notes for the selected pick's item from the database and lets the cashier
// choose one. An error or an empty list only shows a message.
void TFM_COMBO::note_pick()
{
    const int row = selected_pick();
    if (picks_.picks().isEmpty() || row < 0)
        return;
    record_set notes;
    if (const QString error = read_prepared_notes(TDM_BASE::instance().dbConnect(), picks_.picks().at(row).item_id, false, notes);
        !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при выборе примечаний! ") + error);
        return;
    }
    if (notes.rows.isEmpty()) {
        show_message(QStringLiteral("Нет примечаний!"));
        return;
    }
    // Because the header is "Примечание", choose_record takes a single note without opening its
    // dialog.
    const record_columns columns{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("Примечание"),
                                 QStringLiteral("№"), {}, {}};
    if (!choose_record(notes, columns, this))
        return;
    // The chosen note's name is stored on that pick, and its row stays selected.
    picks_.set_pick_note(row, notes.current_value(QStringLiteral("name")).toString());
    show_picks(row);
}

// picks_ may refuse a quantity before the keypad even opens. The typed text must be a whole
// number: "2,5" shows the error. 0, negatives and anything above max_combos leave the window open
// and unchanged.
void TFM_COMBO::count_combos()
{
    if (const QString refusal = picks_.quantity_refusal(); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    const QString text = ask_keyboard_input(QStringLiteral("0"), false, QStringLiteral("Введите количество"), false).trimmed();
    bool ok = false;
    const int quantity = text.toInt(&ok);
    if (!ok) {
        show_message(QStringLiteral("\"") + text + QStringLiteral("\" не является целым числом!"));
        return;
    }
    // Nothing typed (the keypad's "0") or a slip: the combo stays on screen as it was.
    if (quantity <= 0 || quantity > max_combos)
        return;
    // The quantity goes into picks_ and quantity_ before accept(), because combo_window reads both
    // once exec returns.
    picks_.set_quantity(quantity);
    quantity_ = quantity;
    accept();
}

// Accepting through "Принять" always means a single combo, once picks_ has no refusal.
void TFM_COMBO::accept_combo()
{
    if (const QString refusal = picks_.accept_refusal(); !refusal.isEmpty()) {
        show_message(refusal);
        return;
    }
    quantity_ = 1;
    accept();
}

// The outputs are reset first, so every false return leaves empty components and zero price and
// quantity.
bool combo_window(int item_id, const QString& item_name, complex_array_type& components, double& price,
                  double& quantity, QWidget* parent)
{
    components.clear();
    price = 0;
    quantity = 0;
    const menu_context ctx = current_menu_context();
    QList<combo_group> groups;
    if (const QString error = load_combo_groups(ctx.db, item_id, groups); !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при загрузке комбо групп! ") + error);
        return false;
    }
    if (groups.isEmpty()) {
        show_message(combo_not_set_up_text());
        return false;
    }
    // The stop-list lambda holds its own copy of ctx, used for each check while the window runs.
    TFM_COMBO window(item_name, std::move(groups), [ctx](int id) { return is_in_stop_list(ctx, id); }, parent);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    if (window.exec() != QDialog::Accepted)
        return false;
    // The results are copied while the window object still exists.
    components = window.picks().result_components();
    price = window.picks().result_price();
    quantity = window.quantity();
    return true;
}
