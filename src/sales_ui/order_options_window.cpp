/*
 * Builds the "Дополнительные опции" dialog for one order of the cash desk, working on a copy read
 * just before it opens. The constructor lays out eight function buttons and Close, hides those
 * that do not apply, and connects each to its handler. Each handler first checks the employee's
 * right, then the order's state (present, printed, closed), and only then acts. After a successful
 * change it updates the copy and calls changed_, so the cash desk can reread the order. Stop list,
 * label printing and table design only report that they are unavailable.
 */
#include "sales_ui/order_options_window.h"

#include "core/app_state.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "sales_ui/move_items_window.h"
#include "sales_ui/return_window.h"
#include "sales_ui/select_employee_window.h"
#include "sales_ui/split_order_window.h"
#include "ui/action_access.h"
#include "ui/touch_style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the message shown for functions that only pass their right check, with the function's
// name in quotes.
QString unavailable_text(const QString& function)
{
    return QStringLiteral("Функция \"") + function + QStringLiteral("\" пока недоступна на этом рабочем месте.");
}

// A shop or a salon has no hall: no tables to design or move dishes between, no locked bills.
bool hall_functions_shown()
{
    // A missing or non-numeric pointType reads as 0, so hall functions are shown unless the
    // setting is exactly 3 or 4.
    const int point_type = get_local_setting(QStringLiteral("pointType"), QStringLiteral("0")).toInt();
    return point_type != 3 && point_type != 4;
}

}  // namespace

TFM_MORE_OPTIONS::TFM_MORE_OPTIONS(std::optional<shift_order_row> order, bool full_mode, std::function<void()> changed,
                                   QWidget* parent)
    : QDialog(parent), order_(std::move(order)), changed_(std::move(changed))
{
    setObjectName(QStringLiteral("TFM_MORE_OPTIONS"));
    setWindowTitle(QStringLiteral("Дополнительные опции"));
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Дополнительные опции"), this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_touch_role(title, "title");
    root->addWidget(title);

    auto* grid = new QGridLayout;
    // The order of this array matters: the connect calls below pick each handler by its index.
    QPushButton* buttons[] = {
        add_button("btn_change_employee", QStringLiteral("Сменить сотрудника")),
        add_button("btn_unblock_order", QStringLiteral("Разблокировать счет")),
        add_button("btn_div_order", QStringLiteral("Разбить счет")),
        add_button("btn_move_items", QStringLiteral("Перенос блюд")),
        add_button("btn_return", QStringLiteral("Возврат")),
        add_button("btn_stop_list", QStringLiteral("Стоп лист")),
        add_button("btn_print_label", QStringLiteral("Печать этикеток")),
        add_button("btn_object_design", QStringLiteral("Дизайнер столов")),
    };
    // The hall administrator's narrow window has one column.
    const int columns = full_mode ? 2 : 1;
    int n = 0;
    for (QPushButton* b : buttons) {
        set_touch_min_size(b, 320, 64);
        // Buttons fill the grid row by row: with two columns, button 5 goes to row 2, column 1;
        // with one column, each gets its own row.
        grid->addWidget(b, n / columns, n % columns);
        ++n;
    }
    root->addLayout(grid);
    auto* close = add_button("btn_close", QStringLiteral("Закрыть"));
    set_touch_role(close, "danger");
    root->addWidget(close);

    // The names here must match the object names given to add_button; findChild returns null for
    // any other name.
    if (!hall_functions_shown())
        for (const char* name : {"btn_unblock_order", "btn_div_order", "btn_stop_list", "btn_move_items", "btn_object_design"})
            findChild<QPushButton*>(QString::fromLatin1(name))->hide();
    // The return button is shown only in full mode, whatever the point type.
    findChild<QPushButton*>(QStringLiteral("btn_return"))->setVisible(full_mode);

    // Handlers are bound by array index: 0 employee, 1 unblock, 2 split, 3 move, 4 return.
    connect(buttons[0], &QPushButton::clicked, this, &TFM_MORE_OPTIONS::change_employee);
    connect(buttons[1], &QPushButton::clicked, this, &TFM_MORE_OPTIONS::unblock_order);
    connect(buttons[2], &QPushButton::clicked, this, &TFM_MORE_OPTIONS::divide_order);
    connect(buttons[3], &QPushButton::clicked, this, &TFM_MORE_OPTIONS::move_items);
    connect(buttons[4], &QPushButton::clicked, this, &TFM_MORE_OPTIONS::return_order);
    connect(buttons[5], &QPushButton::clicked, this, [this] {
        not_yet(QStringLiteral("can_stop_list"), QStringLiteral("pwdStopList"), QStringLiteral("\"Стоп-лист\""),
                QStringLiteral("Стоп лист"));
    });
    connect(buttons[6], &QPushButton::clicked, this,
            [this] { not_yet(QStringLiteral("can_print_label"), {}, {}, QStringLiteral("Печать этикеток")); });
    connect(buttons[7], &QPushButton::clicked, this,
            [this] { not_yet(QStringLiteral("can_object_design"), {}, {}, QStringLiteral("Дизайнер столов")); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
}

QPushButton* TFM_MORE_OPTIONS::add_button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons never take focus or become the default, so Enter does not press any of them.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TFM_MORE_OPTIONS::not_yet(const QString& right, const QString& column, const QString& title, const QString& function)
{
    // The message appears only when the right check passes; on refusal, check_front_right handles
    // the feedback.
    if (check_front_right(right, column, title))
        show_message(unavailable_text(function));
}

void TFM_MORE_OPTIONS::change_employee()
{
    if (!check_front_right(QStringLiteral("can_change_employee")))
        return;
    // Allowed when the order exists and either has no employee yet, or is neither printed nor
    // closed.
    if (!order_ || (order_->employee_id != 0 && (order_->printed == 1 || order_->closed == 1))) {
        show_message(QStringLiteral("Сменить сотрудника можно только у незаблокированного или нераспечатанного счета!"));
        return;
    }
    const std::optional<employee_choice> chosen = choose_employee();
    if (!chosen)
        return;
    if (const QString error = set_order_employee(order_->order_id, chosen->id); !error.isEmpty()) {
        show_message(error);
        return;
    }
    // The stored order was changed by set_order_employee; the local copy is updated to match it
    // before changed_ runs.
    order_->employee_id = chosen->id;
    order_->emp_name = chosen->name;
    show_message(QStringLiteral("Сотрудник у счета был успешно изменен!"));
    changed_();
}

void TFM_MORE_OPTIONS::unblock_order()
{
    if (!check_front_right(QStringLiteral("can_unblock_order"), QStringLiteral("pwdorderunlock"),
                           QStringLiteral("\"Разблокировку\"")))
        return;
    // Checks run in order: a real order id, not closed, then printed; only a printed, open order
    // can be unlocked.
    if (!order_ || order_->order_id <= 0) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    if (order_->closed == 1) {
        show_message(QStringLiteral("Счет закрыт..."));
        return;
    }
    if (order_->printed == 0) {
        show_message(QStringLiteral("Счет не заблокирован..."));
        return;
    }
    // The error text from unlock_order is not shown; the cashier sees a general failure message
    // instead.
    if (const QString error = unlock_order(order_->order_id); !error.isEmpty()) {
        show_message(QStringLiteral("Не удалось разблокировать счет!"));
        return;
    }
    // Keeps the copy in step with the database, so a second tap reports "not locked".
    order_->printed = 0;
    // Recorded with action code 1; a failure here is shown but does not undo the unlock.
    if (const QString error = add_strange_action(1, order_->order_id, 0, order_->total_sum); !error.isEmpty())
        show_message(error);
    changed_();
    add_action_log(QStringLiteral("Счет под номером №") + order_->visible_id + QStringLiteral(" был разблокирован... ")
                       + app_state.employee_name,
                   log_unlock);
    show_message(QStringLiteral("Счет под номером №") + order_->visible_id + QStringLiteral(" был разблокирован!"));
}

void TFM_MORE_OPTIONS::divide_order()
{
    if (!check_front_right(QStringLiteral("can_div_order"), QStringLiteral("pwdDivide"), QStringLiteral("\"Разбиение\"")))
        return;
    // Here the printed check comes before the closed check; the split window opens only for an
    // open, unprinted order.
    if (!order_ || order_->order_id <= 0)
        show_message(QStringLiteral("Выберите счет..."));
    else if (order_->printed == 1)
        show_message(QStringLiteral("Счет распечатан..."));
    else if (order_->closed == 1)
        show_message(QStringLiteral("Счет закрыт..."));
    else if (split_order_window(order_->order_id))
        changed_();
}

void TFM_MORE_OPTIONS::move_items()
{
    if (!check_front_right(QStringLiteral("can_move_items")))
        return;
    // Unlike the split, this needs only an order, not a positive id, and checks closed before
    // printed.
    if (!order_)
        show_message(QStringLiteral("Нет доступных счетов для переноса столов..."));
    else if (order_->closed == 1)
        show_message(QStringLiteral("Счет закрыт..."));
    else if (order_->printed == 1)
        show_message(QStringLiteral("Счет распечатан..."));
    else if (move_items_window(order_->order_id))
        changed_();
}

void TFM_MORE_OPTIONS::return_order()
{
    if (!check_front_right(QStringLiteral("can_return"), QStringLiteral("pwdreturn"), QStringLiteral("\"Возврат\"")))
        return;
    // A return needs no selected order, only an open shift, which means a status of 0 from
    // get_change_status.
    if (get_change_status() != 0)
        show_message(QStringLiteral("Смена не открыта!"));
    else if (return_window())
        changed_();
}

void open_order_options(int order_id, bool full_mode, const std::function<void()>& changed)
{
    std::optional<shift_order_row> order;
    // A read error is shown, but the window still opens, so functions that need no order, such as
    // a return, stay usable.
    if (const QString error = read_order_row(order_id, order); !error.isEmpty())
        show_message(error);
    // The window is modal and lives on the stack, so this returns only after it is closed.
    TFM_MORE_OPTIONS window(order, full_mode, changed);
    window.exec();
}
