/*
 * A dialog splits one stored order in two: the original order on the left and a new one on the
 * right, both kept in state_ as filled by load_split. Tapping a left line asks for a quantity and
 * moves it right through split_take. "Удалить" sends the selected right line back through
 * split_give_back, and the table button sets the right side's table and service percent. After
 * every change redraw refills both lists and the percent and total labels from state_. "Принять"
 * saves through save_split and keeps the new order's id.
 */
#include "sales_ui/split_order_window.h"

#include "core/formats.h"
#include "core/prompts.h"
#include "sales/header_choices.h"
#include "sales_ui/order_change_lists.h"
#include "sales_ui/table_list_dialog.h"
#include "ui/touch_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both lists use these column headers.
const QStringList list_headers = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Цена"),
                                  QStringLiteral("Кол-во"), QStringLiteral("Сумма")};

QString table_caption(int object_id)
{
    // An id of 0 or below, or an id missing from the table choices, shows the same dashes; the
    // choices are read again on each call.
    if (object_id <= 0)
        return QStringLiteral("Стол: -----");
    for (const object_choice& o : table_choices().objects)
        if (o.id == object_id)
            return QStringLiteral("Стол: ") + o.name;
    return QStringLiteral("Стол: -----");
}

}  // namespace

TFM_DIV_ORDER::TFM_DIV_ORDER(int order_id, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_DIV_ORDER"));
    setWindowTitle(QStringLiteral("Разбиение счета"));
    // The window is built even when loading fails; split_order_window checks this error and does
    // not show the window.
    load_error_ = load_split(order_id, state_);

    auto* root = new QVBoxLayout(this);
    auto* title = make_label(this, "lbl_caption", QStringLiteral("Разбиение счета"));
    set_touch_role(title, "title");
    root->addWidget(title);
    auto* sides = new QHBoxLayout;
    root->addLayout(sides, 1);

    auto* left_box = new QVBoxLayout;
    left_box->addWidget(make_label(this, "lbl_order", QStringLiteral("Счет № ") + QString::number(state_.left_header.id)));
    left_box->addWidget(make_label(this, "lbl_table", table_caption(state_.left_header.object_id)));
    left_service_ = make_label(this, "lbl_left_service");
    left_discount_ = make_label(this, "lbl_left_discount");
    left_total_ = make_label(this, "lbl_left_total");
    left_box->addWidget(left_service_);
    left_box->addWidget(left_discount_);
    left_box->addWidget(left_total_);
    left_ = make_order_list(this, "grid_left", list_headers);
    left_box->addWidget(left_, 1);
    sides->addLayout(left_box, 1);

    auto* right_box = new QVBoxLayout;
    // The right side's table reads as dashes until choose_table sets one.
    table_ = make_button(this, "btn_table", QStringLiteral("Стол: -----"));
    right_box->addWidget(table_);
    right_service_ = make_label(this, "lbl_right_service");
    right_discount_ = make_label(this, "lbl_right_discount");
    right_total_ = make_label(this, "lbl_right_total");
    right_box->addWidget(right_service_);
    right_box->addWidget(right_discount_);
    right_box->addWidget(right_total_);
    right_ = make_order_list(this, "grid_right", list_headers);
    right_box->addWidget(right_, 1);
    auto* remove = make_button(this, "btn_delete", QStringLiteral("Удалить"));
    right_box->addWidget(remove);
    sides->addLayout(right_box, 1);

    auto* buttons = new QHBoxLayout;
    auto* accept = make_button(this, "btn_accept", QStringLiteral("Принять"));
    auto* cancel = make_button(this, "btn_cancel", QStringLiteral("Отмена"));
    set_touch_role(cancel, "danger");
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // A single tap on any cell of a left row starts moving that row; the column is ignored.
    connect(left_, &QTableWidget::cellClicked, this, [this](int row, int) { take_row(row); });
    connect(remove, &QPushButton::clicked, this, &TFM_DIV_ORDER::give_back);
    connect(table_, &QPushButton::clicked, this, &TFM_DIV_ORDER::choose_table);
    connect(accept, &QPushButton::clicked, this, &TFM_DIV_ORDER::accept_split);
    connect(cancel, &QPushButton::clicked, this, &TFM_DIV_ORDER::cancel);
    // The first redraw shows the loaded percents, totals and lines before any change.
    redraw();
    resize(1000, 640);
}

void TFM_DIV_ORDER::redraw()
{
    // With a service percent of 10 and a discount of 5, the labels read "Сервис: 10%" and "Скидка:
    // 5%".
    const auto percents = [](QLabel* service, QLabel* discount, const order_header_struct& h) {
        service->setText(QStringLiteral("Сервис: ") + QString::number(h.service_percent) + QLatin1Char('%'));
        discount->setText(QStringLiteral("Скидка: ") + QString::number(h.discount_percent) + QLatin1Char('%'));
    };
    percents(left_service_, left_discount_, state_.left_header);
    percents(right_service_, right_discount_, state_.right_header);
    left_total_->setText(QStringLiteral("Всего: ") + general_number(state_.left_header.total_sum));
    right_total_->setText(QStringLiteral("Всего: ") + general_number(state_.right_header.total_sum));
    fill_order_list(left_, state_.left);
    fill_order_list(right_, state_.right);
}

void TFM_DIV_ORDER::take_row(int row)
{
    // A row out of range or a No answer changes nothing.
    if (row < 0 || row >= state_.left.size() || !ask_yes_no(QStringLiteral("Хотите разбить позицию?")))
        return;
    // Lines with complex equal to 1 are refused before any quantity is asked.
    if (state_.left.at(row).complex == 1) {
        show_message(QStringLiteral("Нельзя перенести в правую часть комбо товар..."));
        return;
    }
    // The quantity is checked by split_take, whose error is shown; redraw runs whether the move
    // succeeded or failed.
    const double quantity = typed_quantity(QStringLiteral("Переносимое кол-во"), state_.left.at(row).weight == 1);
    if (const QString error = split_take(state_, row, quantity); !error.isEmpty())
        show_message(error);
    redraw();
}

void TFM_DIV_ORDER::give_back()
{
    // A negative row means nothing on the right is selected.
    const int row = selected_row(right_);
    if (row < 0 || !ask_yes_no(QStringLiteral("Хотите удалить позицию?")))
        return;
    if (const QString error = split_give_back(state_, row); !error.isEmpty())
        show_message(error);
    redraw();
}

void TFM_DIV_ORDER::choose_table()
{
    // This workstation has no hall map: the table is chosen from the list with and without
    // table design alike.
    const object_choices read = table_choices();
    if (!read.error.isEmpty()) {
        show_message(read.error);
        return;
    }
    QStringList names;
    for (const object_choice& o : read.objects)
        names << o.name;
    const int chosen = TableListDialog::choose(this, QStringLiteral("Выберите стол"), names);
    // A negative index, such as a closed list, or any index past the objects leaves the table
    // unchanged.
    if (chosen < 0 || chosen >= read.objects.size())
        return;
    const object_choice& object = read.objects.at(chosen);
    // The state takes the table's id and service percent first, and redraw then shows the new
    // percents and totals.
    split_set_table(state_, object.id, object.service_percent);
    table_->setText(QStringLiteral("Стол: ") + object.name);
    redraw();
}

void TFM_DIV_ORDER::accept_split()
{
    // A split with nothing moved to the right cannot be accepted.
    if (state_.right.isEmpty()) {
        show_message(QStringLiteral("Разбейте счет..."));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Хотите сохранить изменения?")))
        return;
    const order_write saved = save_split(state_);
    // An id of 0 or below means the save failed; the window stays open with its state so the user
    // can try again.
    if (saved.id <= 0) {
        show_message(saved.error);
        redraw();
        return;
    }
    // The new order's id is stored before accept so the caller can read it after exec returns.
    new_order_id_ = saved.id;
    accept();
}

void TFM_DIV_ORDER::cancel()
{
    // The window closes only after the user confirms.
    if (ask_yes_no(QStringLiteral("Хотите закрыть форму разбиения счета?")))
        reject();
}

bool split_order_window(int order_id)
{
    TFM_DIV_ORDER window(order_id);
    if (!window.load_error().isEmpty()) {
        show_message(window.load_error());
        return false;
    }
    // True only after a successful save, because accept_split is the only path that accepts.
    return window.exec() == QDialog::Accepted;
}
