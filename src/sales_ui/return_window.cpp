/*
 * Drives a two-page return dialog. The first page gathers the order's date, number and optional
 * hours and minutes; next() checks them and fetches the order into state_. The second page shows
 * the order's lines beside the lines chosen for return. take() and give_back() move quantities
 * between the two inside state_, and redraw() then repaints both tables and the return totals from
 * it. accept_return() saves state_ and closes with returned() true only when the save yields a
 * positive id; back() empties state_ and goes back to the search page.
 */
#include "sales_ui/return_window.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "sales_ui/order_change_lists.h"
#include "ui/touch_style.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column captions shared by both tables; fill() writes its cells in this same order: position,
// name, count, price, sum.
const QStringList list_headers = {QStringLiteral("№"), QStringLiteral("Наименование"), QStringLiteral("Кол-во"),
                                  QStringLiteral("Цена"), QStringLiteral("Сумма")};

// Names longer than ten characters break after the tenth, so the narrow column shows them whole.
QString wrapped(const QString& name)
{
    // A 14-character name becomes its first 10 characters, a line break and its last 4; names of
    // 10 characters or fewer pass unchanged.
    return name.size() > 10 ? name.left(10) + QLatin1Char('\n') + name.mid(10) : name;
}

void fill(QTableWidget* list, const order_table_type& lines)
{
    // The selection is read before the rows are replaced so it can be put back after. If the third
    // row was selected and only two rows remain, no row is selected.
    const int selected = selected_row(list);
    // The row count follows the lines exactly, so an empty table clears the list. Each cell is a
    // new item handed to the table, replacing whatever item stood in that place.
    list->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const order_table_struct& l = lines.at(i);
        const QStringList cells = {QString::number(i + 1), wrapped(l.item_name), general_number(l.count),
                                   general_number(l.price), general_number(l.sale_sum)};
        for (int c = 0; c < cells.size(); ++c)
            list->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    if (selected >= 0 && selected < list->rowCount())
        list->selectRow(selected);
    // Row heights are recomputed last so names wrapped onto two lines get their room.
    list->resizeRowsToContents();
}

}  // namespace

// Page 0 of pages_ is the search form and page 1 the two lists; next() and back() switch between
// them by index. Number, hours and minutes are buttons whose text is the value, filled through
// ask_field on each tap.
TFM_RETURN::TFM_RETURN(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_RETURN"));
    setWindowTitle(QStringLiteral("Возврат"));
    auto* root = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    root->addWidget(pages_, 1);

    auto* first = new QWidget(pages_);
    auto* form = new QGridLayout(first);
    form->addWidget(make_label(first, "lbl_date", QStringLiteral("Выберите дату когда был создан счет:")), 0, 0);
    // The date starts at the current date from current_time().
    date_ = new QDateEdit(current_time().date(), first);
    date_->setObjectName(QStringLiteral("date_order"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    form->addWidget(date_, 0, 1, 1, 2);
    form->addWidget(make_label(first, "lbl_number", QStringLiteral("Введите номер счета:")), 1, 0);
    number_ = make_button(first, "edt_number", {});
    form->addWidget(number_, 1, 1, 1, 2);
    form->addWidget(make_label(first, "lbl_time", QStringLiteral("Время создания счета (Пример: 09:35):")), 2, 0);
    hours_ = make_button(first, "edt_hours", {});
    minutes_ = make_button(first, "edt_minutes", {});
    form->addWidget(hours_, 2, 1);
    form->addWidget(minutes_, 2, 2);
    auto* first_buttons = new QHBoxLayout;
    auto* next_button = make_button(first, "btn_next", QStringLiteral("Далее"));
    auto* cancel_first = make_button(first, "btn_cancel", QStringLiteral("Отмена"));
    set_touch_role(cancel_first, "danger");
    first_buttons->addStretch();
    first_buttons->addWidget(next_button);
    first_buttons->addWidget(cancel_first);
    form->addLayout(first_buttons, 3, 0, 1, 3);
    form->setRowStretch(4, 1);
    pages_->addWidget(first);

    auto* second = new QWidget(pages_);
    auto* second_box = new QVBoxLayout(second);
    order_ = make_label(second, "lbl_order");
    note_ = make_label(second, "lbl_note");
    service_ = make_label(second, "lbl_service");
    discount_ = make_label(second, "lbl_discount");
    total_ = make_label(second, "lbl_total");
    auto* source_box = new QVBoxLayout;
    for (QLabel* l : {order_, note_, service_, discount_, total_})
        source_box->addWidget(l);
    source_ = make_order_list(second, "grid_source", list_headers);
    source_box->addWidget(source_, 1);
    auto* arrows = new QVBoxLayout;
    auto* take_button = make_button(second, "btn_to_return", QStringLiteral(">"));
    auto* back_button = make_button(second, "btn_from_return", QStringLiteral("<"));
    for (QPushButton* b : {take_button, back_button})
        set_touch_min_size(b, 64, 100);
    arrows->addStretch();
    arrows->addWidget(take_button);
    arrows->addWidget(back_button);
    arrows->addStretch();
    auto* return_box = new QVBoxLayout;
    return_service_ = make_label(second, "lbl_return_service");
    return_discount_ = make_label(second, "lbl_return_discount");
    return_total_ = make_label(second, "lbl_return_total");
    for (QLabel* l : {return_service_, return_discount_, return_total_})
        return_box->addWidget(l);
    return_list_ = make_order_list(second, "grid_return", list_headers);
    return_box->addWidget(return_list_, 1);
    auto* sides = new QHBoxLayout;
    sides->addLayout(source_box, 1);
    sides->addLayout(arrows);
    sides->addLayout(return_box, 1);
    second_box->addLayout(sides, 1);
    auto* second_buttons = new QHBoxLayout;
    accept_ = make_button(second, "btn_accept", QStringLiteral("Принять"));
    auto* back_page = make_button(second, "btn_back", QStringLiteral("Назад"));
    auto* cancel_second = make_button(second, "btn_cancel_return", QStringLiteral("Отмена"));
    set_touch_role(cancel_second, "danger");
    second_buttons->addStretch();
    for (QPushButton* b : {accept_, back_page, cancel_second})
        second_buttons->addWidget(b);
    second_box->addLayout(second_buttons);
    pages_->addWidget(second);

    // Hours and minutes pass time=true, so their typed text goes through time_field together with
    // the button's current text; the number is kept as typed, trimmed.
    connect(number_, &QPushButton::clicked, this, [this] { ask_field(number_, QStringLiteral("Введите номер счета"), false); });
    connect(hours_, &QPushButton::clicked, this, [this] { ask_field(hours_, QStringLiteral("Введите часы"), true); });
    connect(minutes_, &QPushButton::clicked, this, [this] { ask_field(minutes_, QStringLiteral("Введите минуты"), true); });
    connect(next_button, &QPushButton::clicked, this, &TFM_RETURN::next);
    connect(take_button, &QPushButton::clicked, this, &TFM_RETURN::take);
    connect(back_button, &QPushButton::clicked, this, &TFM_RETURN::give_back);
    connect(accept_, &QPushButton::clicked, this, &TFM_RETURN::accept_return);
    connect(back_page, &QPushButton::clicked, this, &TFM_RETURN::back);
    // Cancel on either page rejects, leaving returned() false.
    connect(cancel_first, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel_second, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 640);
}

void TFM_RETURN::ask_field(QPushButton* field, const QString& caption, bool time)
{
    // The button's current text is offered as the starting value, and surrounding spaces are
    // trimmed from the answer.
    const QString typed = ask_keyboard_input(field->text(), false, caption, false).trimmed();
    field->setText(time ? time_field(typed, field->text()) : typed);
}

void TFM_RETURN::next()
{
    // All four fields are read as text and validation is left to return_search_params. A non-empty
    // result is shown and stops the search before any fetch.
    const return_search search{date_->date(), number_->text(), hours_->text(), minutes_->text()};
    QStringList params;
    if (const QString error = return_search_params(search, params); !error.isEmpty()) {
        show_message(error);
        return;
    }
    // A search by number alone needs an explicit yes; a no leaves the first page with its fields
    // unchanged.
    if (search.by_number_only()
        && !ask_yes_no(QStringLiteral("Вы уверены что хотите осуществить, возврат только по номеру чека?")))
        return;
    show_info(QStringLiteral("Поиск счета..."));
    // show_info and hide_info bracket the fetch, so the message is up only while it runs.
    const QString error = fetch_return_order(search, state_);
    hide_info();
    if (!error.isEmpty()) {
        // A failed fetch resets state_, so whatever it left there cannot reach take() or
        // accept_return().
        state_ = {};
        show_message(error);
        return;
    }
    order_->setText(QStringLiteral("Cчет №: ") + QString::number(state_.visible_id));
    note_->setText(state_.note);
    service_->setText(QStringLiteral("Cервис: ") + QString::number(state_.source_header.service_percent) + QLatin1Char('%'));
    discount_->setText(QStringLiteral("Cкидка: ") + QString::number(state_.source_header.discount_percent) + QLatin1Char('%'));
    // A failure here is only reported: the search still continues to the second page.
    if (const QString failure = add_strange_action(10, state_.source_header.id, 0, state_.source_total); !failure.isEmpty())
        show_message(failure);
    redraw();
    // Written after redraw(), which puts the bare sum into this same label, so the page opens with
    // the captioned total.
    total_->setText(QStringLiteral("Итоговая сумма: ") + general_number(state_.source_total));
    pages_->setCurrentIndex(1);
}

void TFM_RETURN::redraw()
{
    // Only the return side's header and the two tables come from state_ here; the source header
    // labels are set once, in next().
    const order_header_struct& r = state_.return_header;
    return_service_->setText(QStringLiteral("Cервис: ") + QString::number(r.service_percent) + QLatin1Char('%'));
    return_discount_->setText(QStringLiteral("Cкидка: ") + QString::number(r.discount_percent) + QLatin1Char('%'));
    return_total_->setText(QStringLiteral("Итоговая сумма: ") + general_number(r.total_sum));
    total_->setText(general_number(state_.source_total));
    fill(source_, state_.source);
    fill(return_list_, state_.returned);
}

void TFM_RETURN::take()
{
    const int row = selected_row(source_);
    // A row out of range, no selection (-1) or a line with nothing left to return is refused
    // before any quantity is asked.
    if (row < 0 || row >= state_.source.size() || state_.source.at(row).count <= 0) {
        show_message(QStringLiteral("Нельзя сделать возврат по данной позиции!"));
        return;
    }
    const double quantity = typed_quantity(QStringLiteral("Введите количество"), state_.source.at(row).weight == 1);
    // return_take does the move inside state_. On error its message is shown, and the tables are
    // redrawn either way.
    if (const QString error = return_take(state_, row, quantity); !error.isEmpty())
        show_message(error);
    redraw();
}

void TFM_RETURN::give_back()
{
    // The selected row of the return list goes to return_give_back unchecked here, unlike in
    // take(). The tables are redrawn whether or not it reports an error.
    if (const QString error = return_give_back(state_, selected_row(return_list_)); !error.isEmpty())
        show_message(error);
    redraw();
}

void TFM_RETURN::accept_return()
{
    // The accept button is hidden while save_return runs and shown again whatever the outcome.
    accept_->hide();
    // The date is always included; " hh:mm" from the two fields is added only when hours were
    // typed. With hours 9 and minutes 35, " 9:35" follows the dd.MM.yyyy date.
    const QString searched_at = date_->date().toString(QStringLiteral("dd.MM.yyyy")) +
        (hours_->text().isEmpty() ? QString() : QLatin1Char(' ') + hours_->text() + QLatin1Char(':') + minutes_->text());
    const order_write saved = save_return(state_, searched_at);
    accept_->show();
    // A non-positive id means nothing was saved: the message is shown and the dialog stays open on
    // the second page.
    if (saved.id <= 0) {
        show_message(saved.error);
        return;
    }
    // A positive id with a message still counts as saved; the message is shown before the dialog
    // closes.
    if (!saved.error.isEmpty())
        show_message(saved.error);
    returned_ = true;
    accept();
}

void TFM_RETURN::back()
{
    // Another order may be searched: nothing chosen from this one is kept.
    state_ = {};
    // Date, hours and minutes are kept; only the number is cleared.
    number_->setText({});
    fill(source_, {});
    fill(return_list_, {});
    pages_->setCurrentIndex(0);
}

bool return_window()
{
    // Modal: returned() is read after exec() ends, whether through accept() or reject().
    TFM_RETURN window;
    window.exec();
    return window.returned();
}
