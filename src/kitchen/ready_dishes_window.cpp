/*
 * Builds the waiters' ready-dish screen on DishScreen, with seven columns, 15-point headers, a
 * one-minute refresh and an exit button in the top bar. It reads the shift's dishes at the shown
 * stage. The refresh runs only while the window is visible, and one lazily made window serves
 * every showing.
 */
#include "kitchen/ready_dishes_window.h"

#include "core/clock.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "ui/touch_style.h"
#include "ui/window_mode.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

TFM_COOCKED::TFM_COOCKED(QWidget* parent)
    : DishScreen(QStringLiteral("TFM_COOCKED"), QStringLiteral("Готовые блюда"), QStringLiteral("Полученные"),
                 {col_name, col_total, col_start, col_elapsed, col_norm, col_note, col_division}, 15, 60000, parent)
{
    auto* btn_exit = new QPushButton(QStringLiteral("Выход"), this);
    btn_exit->setObjectName(QStringLiteral("btn_exit"));
    btn_exit->setFont(touch_font(14, true));
    btn_exit->setMinimumHeight(56);
    top_bar()->addWidget(btn_exit);
    // Exit only hides the window, which ready_dishes_window keeps for the next showing.
    connect(btn_exit, &QPushButton::clicked, this, &QWidget::hide);
}

QString TFM_COOCKED::read_rows(dish_rows& rows)
{
    dish_query q;
    q.change_id = get_change_id();
    // The showClosedOrdersInCook option switches the read to the paid orders.
    q.closed_orders = get_option(QStringLiteral("showClosedOrdersInCook"), QStringLiteral("0")) == QLatin1String("1");
    q.stage = shown_stage();
    return read_dishes(TDM_BASE::instance().dbConnect(), q, current_time(), rows);
}

QHash<DishScreen::Column, int> TFM_COOCKED::width_divisors() const
{
    return {{col_name, 3}, {col_total, 20}, {col_note, 9}};
}

void TFM_COOCKED::showEvent(QShowEvent* event)
{
    DishScreen::showEvent(event);
    // The statusInCook option is read on each showing, so a change applies the next time the
    // window opens. With the buttons hidden, every stage is listed.
    apply_stages(get_option(QStringLiteral("statusInCook"), QStringLiteral("0")) == QLatin1String("1"), any_stage);
    refresh_timer().start();
}

void TFM_COOCKED::hideEvent(QHideEvent* event)
{
    refresh_timer().stop();
    DishScreen::hideEvent(event);
}

TFM_COOCKED* ready_dishes_window()
{
    static QPointer<TFM_COOCKED> window;
    if (!window) {
        window = new TFM_COOCKED;
        // Closing must not delete the window that the static pointer hands out again.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return window;
}

void show_ready_dishes()
{
    TFM_COOCKED* window = ready_dishes_window();
    apply_window_mode(window);
    window->show();
    window->raise();
    window->activateWindow();
}
