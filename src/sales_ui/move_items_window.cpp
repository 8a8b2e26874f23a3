/*
 * Builds the dish-moving dialog as two stacked pages over data loaded at construction. The
 * constructor reads the candidate target orders into targets_ and keeps any load error, which
 * move_items_window checks before exec. On the first page the cashier picks a target order, and
 * next() accepts one other than the current order, then switches pages. On the second page
 * show_moving_orders loads both orders into page_. move_selected validates the chosen dish and
 * quantity, calls move_item, then reloads so both lists show the database's state. moved_ records
 * any success for the caller.
 */
#include "sales_ui/move_items_window.h"

#include "core/formats.h"
#include "core/prompts.h"
#include "data/shift.h"
#include "sales_ui/order_change_lists.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These column headers are shared by both dish lists on the second page.
const QStringList row_headers = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Цена"),
                                 QStringLiteral("Кол-во"), QStringLiteral("Сумма")};

// Turns moving rows into order lines so that the shared fill_order_list can draw them. A note is
// added in brackets, so "Soup" with the note "no salt" shows as "Soup (no salt)".
void fill_rows(QTableWidget* list, const QList<moving_row>& rows)
{
    order_table_type lines;
    for (const moving_row& r : rows) {
        order_table_struct l;
        l.item_name = r.note.isEmpty() ? r.item_name : r.item_name + QStringLiteral(" (") + r.note + QLatin1Char(')');
        l.price = r.price;
        l.count = r.count;
        l.sale_sum = r.sum;
        lines << l;
    }
    fill_order_list(list, lines);
}

}  // namespace

TFM_MOVE_ITEMS::TFM_MOVE_ITEMS(int order_id, int change_id, QWidget* parent) : QDialog(parent), order_id_(order_id)
{
    setObjectName(QStringLiteral("TFM_MOVE_ITEMS"));
    setWindowTitle(QStringLiteral("Перенос блюд"));
    // The load runs before any widget exists. Its error is kept in load_error_, and
    // move_items_window shows that error instead of opening the dialog.
    load_error_ = moving_targets(change_id, order_id, targets_);

    auto* root = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    root->addWidget(pages_, 1);

    auto* first = new QWidget(pages_);
    auto* first_box = new QVBoxLayout(first);
    auto* caption = make_label(first, "lbl_choose_order", QStringLiteral("Счет в который хотите перенести блюда"));
    set_touch_role(caption, "title");
    first_box->addWidget(caption);
    orders_ = make_order_list(first, "grid_orders",
                              {QStringLiteral("№"), QStringLiteral("Стол"), QStringLiteral("Сумма"), QStringLiteral("Статус"),
                               QStringLiteral("Сотрудник"), QStringLiteral("Клиент")});
    // Row i of the grid is targets_[i]; next() relies on this to map the selected row back to an
    // order.
    orders_->setRowCount(int(targets_.size()));
    for (int i = 0; i < targets_.size(); ++i) {
        const moving_order& o = targets_.at(i);
        const QStringList cells = {QString::number(o.visible_id), o.table_name, general_number(o.total_sum), o.status,
                                   o.emp_name, o.client_name};
        for (int c = 0; c < cells.size(); ++c)
            orders_->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    first_box->addWidget(orders_, 1);
    auto* first_buttons = new QHBoxLayout;
    auto* next_button = make_button(first, "btn_next", QStringLiteral("Далее"));
    auto* close_first = make_button(first, "btn_close", QStringLiteral("Закрыть"));
    set_touch_role(close_first, "danger");
    first_buttons->addStretch();
    first_buttons->addWidget(next_button);
    first_buttons->addWidget(close_first);
    first_box->addLayout(first_buttons);
    pages_->addWidget(first);

    auto* second = new QWidget(pages_);
    auto* second_box = new QVBoxLayout(second);
    // The current order on the left, ">" carrying its dish to the other order on the right.
    auto* sides = new QHBoxLayout;
    auto* current_box = new QVBoxLayout;
    current_caption_ = make_label(second, "lbl_current_order");
    current_box->addWidget(current_caption_);
    current_list_ = make_order_list(second, "grid_current", row_headers);
    current_box->addWidget(current_list_, 1);
    sides->addLayout(current_box, 1);
    auto* move_button = make_button(second, "btn_move", QStringLiteral(">"));
    set_touch_min_size(move_button, 64, 120);
    sides->addWidget(move_button);
    auto* target_box = new QVBoxLayout;
    target_caption_ = make_label(second, "lbl_target_order");
    target_box->addWidget(target_caption_);
    target_list_ = make_order_list(second, "grid_target", row_headers);
    target_box->addWidget(target_list_, 1);
    sides->addLayout(target_box, 1);
    second_box->addLayout(sides, 1);
    auto* close_second = make_button(second, "btn_close_moving", QStringLiteral("Закрыть"));
    set_touch_role(close_second, "danger");
    second_box->addWidget(close_second, 0, Qt::AlignRight);
    pages_->addWidget(second);

    connect(next_button, &QPushButton::clicked, this, &TFM_MOVE_ITEMS::next);
    connect(move_button, &QPushButton::clicked, this, &TFM_MOVE_ITEMS::move_selected);
    // Both close buttons reject the dialog. The dialog's result goes unused, because moved_
    // carries the outcome.
    connect(close_first, &QPushButton::clicked, this, &QDialog::reject);
    connect(close_second, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 640);
}

void TFM_MOVE_ITEMS::next()
{
    const int row = selected_row(orders_);
    // With nothing selected the row is -1, which this check refuses.
    if (row < 0 || row >= targets_.size()) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    // Choosing the order being edited would move its dishes onto itself, so that choice is
    // refused.
    if (targets_.at(row).order_id == order_id_) {
        show_message(QStringLiteral("Вы выбрали тот же счет..."));
        return;
    }
    target_id_ = targets_.at(row).order_id;
    // The second page is shown first and then filled from the database.
    pages_->setCurrentIndex(1);
    show_moving_orders();
}

void TFM_MOVE_ITEMS::show_moving_orders()
{
    // Both lists are refilled from page_ whatever load_moving_page returned; any error is shown
    // only after they are redrawn.
    const QString error = load_moving_page(order_id_, target_id_, page_);
    // A side whose order_id is 0 or less gets an empty caption.
    target_caption_->setText(page_.target.order_id > 0 ? moving_caption(page_.target) : QString());
    current_caption_->setText(page_.current.order_id > 0 ? moving_caption(page_.current) : QString());
    fill_rows(target_list_, page_.target_rows);
    fill_rows(current_list_, page_.current_rows);
    if (!error.isEmpty())
        show_message(error);
}

void TFM_MOVE_ITEMS::move_selected()
{
    const int row = selected_row(current_list_);
    // The row must index current_rows, the data the current list was filled from.
    if (row < 0 || row >= page_.current_rows.size()) {
        show_message(QStringLiteral("Выберите блюдо..."));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Вы уверены что хотите перенести данное блюдо на другой счет?")))
        return;
    const moving_row dish = page_.current_rows.at(row);
    // A combo dish (complex == 1) is refused, but only after the yes/no question has been
    // answered.
    if (dish.complex == 1) {
        show_message(QStringLiteral("Нельзя перенести комбо блюдо на другой стол..."));
        return;
    }
    // A weighed dish (weight == 1) opens the keypad in weighed mode. Text that is not a number
    // gives 0, which the next check refuses.
    const double quantity = typed_quantity(QStringLiteral("Введите количество"), dish.weight == 1);
    if (quantity <= 0) {
        show_message(QStringLiteral("Переносимое количество должно быть больше нуля..."));
        return;
    }
    // The 1e-9 tolerance lets a quantity equal to the count pass despite rounding; for example,
    // 0.3 typed against a count of 0.3 is allowed.
    if (quantity > dish.count + 1e-9) {
        show_message(QStringLiteral("Переносимое количество не может быть больше количества самого блюда..."));
        return;
    }
    // An empty error means the dish was moved.
    const QString error = move_item(order_id_, target_id_, dish, quantity);
    if (error.isEmpty())
        moved_ = true;
    // Either way the page shows what the database holds now.
    show_moving_orders();
    if (!error.isEmpty())
        show_message(QStringLiteral("Блюдо не перенесено! ") + error);
}

bool move_items_window(int order_id)
{
    // The change id from get_change_id is narrowed to int before it reaches the constructor.
    TFM_MOVE_ITEMS window(order_id, int(get_change_id()));
    if (!window.load_error().isEmpty()) {
        show_message(window.load_error());
        return false;
    }
    // Only moved() is reported to the caller; the dialog's own result is dropped.
    window.exec();
    return window.moved();
}
