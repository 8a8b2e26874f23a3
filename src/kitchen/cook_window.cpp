/*
 * Builds the cook's dish screen on top of DishScreen. The base lays out the clock, the stage
 * buttons and the grid and refreshes them on its timers, while this class supplies the query, the
 * row colours and the column widths through its overrides. A stacked widget swaps the grid for a
 * settings page: its three check boxes write their options at once, and its division list stores
 * each tick through set_division_ticked. Every show runs activate, which rereads the options and
 * divisions before the first list is read. A double tap on a dish moves it one stage on, or
 * straight to handed when stages are off.
 */
#include "kitchen/cook_window.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "ui/touch_style.h"
#include "ui/window_mode.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// An option counts as on only when stored as "1"; a missing option defaults to "0" and so reads as
// off.
bool option_on(const char* key) { return get_option(QString::fromLatin1(key), QStringLiteral("0")) == QLatin1String("1"); }

QCheckBox* option_box(QWidget* parent, const char* key, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("chk_") + QString::fromLatin1(key));
    box->setFont(touch_font(14));
    // The key is kept on the box so activate can reread the same option from the box alone.
    box->setProperty("option", QString::fromLatin1(key));
    // Written at once: another cook screen reads it on its next activation.
    QObject::connect(box, &QCheckBox::toggled, box, [box](bool on) {
        set_option(box->property("option").toString(), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    return box;
}

}  // namespace

// A 13-point grid font and a list refresh every 30000 ms. The nine columns fix the grid's column
// order, which fill and fit_columns follow.
TFM_COOK::TFM_COOK(QWidget* parent)
    : DishScreen(QStringLiteral("TFM_COOK"), QStringLiteral("Повар"), QStringLiteral("Отданные"),
                 {col_name, col_ordered, col_refused, col_total, col_start, col_elapsed, col_norm, col_note,
                  col_division},
                 13, 30000, parent)
{
    auto* btn_settings = new QPushButton(QStringLiteral("Настройки"), this);
    btn_settings->setObjectName(QStringLiteral("btn_settings"));
    auto* btn_exit = new QPushButton(QStringLiteral("Выход"), this);
    btn_exit->setObjectName(QStringLiteral("btn_exit"));
    for (QPushButton* b : {btn_settings, btn_exit}) {
        b->setFont(touch_font(14, true));
        b->setMinimumHeight(56);
        top_bar()->addWidget(b);
    }
    // The same button opens the settings from the list page and returns from them, since the flag
    // is true only while index 0 is shown.
    connect(btn_settings, &QPushButton::clicked, this, [this] { show_settings(pages_->currentIndex() == 0); });
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The list page is the grid the base laid out; the settings page stacks over it.
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // The grid is taken out of the base layout and placed in the stack as page 0, so show_settings
    // can switch between indexes 0 and 1.
    body()->removeWidget(grid());
    pages_->addWidget(grid());
    pages_->addWidget(make_settings_page());
    body()->addWidget(pages_, 1);
    connect(grid(), &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { dish_double_tapped(item); });
}

QWidget* TFM_COOK::make_settings_page()
{
    auto* page = new QWidget(this);
    auto* box = new QVBoxLayout(page);
    chk_closed_ = option_box(page, "showClosedOrdersInCook",
                             QStringLiteral("Отображать заказы из \"Режима продаж\""));
    chk_status_ = option_box(page, "statusInCook", QStringLiteral("Использовать статусы приготовления"));
    chk_personal_ = option_box(page, "personalDivs",
                               QStringLiteral("Персональные настройки подразделений для каждого повара"));
    // Switching between shared and personal ticks rereads the divisions for the new mode. The
    // option itself is already saved by the box's own handler, which was connected earlier and so
    // runs first.
    connect(chk_personal_, &QCheckBox::toggled, this, [this] { fill_divisions(); });
    for (QCheckBox* c : {chk_closed_, chk_status_, chk_personal_})
        box->addWidget(c);
    auto* caption = new QLabel(QStringLiteral("Подразделения (ничего не отмечено: все)"), page);
    caption->setFont(touch_font(14, true));
    box->addWidget(caption);
    list_divisions_ = new QListWidget(page);
    list_divisions_->setObjectName(QStringLiteral("list_divisions"));
    list_divisions_->setFont(touch_font(16));
    box->addWidget(list_divisions_, 1);
    // A tap anywhere on the row toggles the division.
    connect(list_divisions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Rows mirror divisions_ in order, so the row index picks the division. fill_divisions
        // leaves items not user-checkable, so this handler alone flips the tick, stores it and
        // redraws the check.
        const int i = list_divisions_->row(item);
        if (i < 0 || i >= divisions_.size())
            return;
        kitchen_division& d = divisions_[i];
        d.ticked = !d.ticked;
        set_division_ticked(d.id, d.ticked, personal(), app_state.employee_id);
        item->setCheckState(d.ticked ? Qt::Checked : Qt::Unchecked);
    });
    return page;
}

bool TFM_COOK::stages() const { return chk_status_->isChecked(); }
bool TFM_COOK::personal() const { return chk_personal_->isChecked(); }

void TFM_COOK::show_settings(bool shown)
{
    pages_->setCurrentIndex(shown ? 1 : 0);
    // Leaving the settings reapplies the status option, which may have changed there; apply_stages
    // also reads the list again.
    if (!shown)
        apply_stages(stages(), stage_new);
}

void TFM_COOK::fill_divisions()
{
    const QString error = read_divisions(main_db(), personal(), app_state.employee_id, divisions_);
    // A failed read is only logged; the list is still rebuilt from whatever divisions_ then holds.
    if (!error.isEmpty())
        add_log(QStringLiteral("Повар: подразделения не прочитаны: ") + error);
    list_divisions_->clear();
    for (const kitchen_division& d : divisions_) {
        auto* item = new QListWidgetItem(d.name, list_divisions_);
        // Enabled but not checkable, so a tap goes only to the itemClicked handler on the settings
        // page.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(d.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TFM_COOK::activate()
{
    // Every activation starts on the list page, even if the settings were left open.
    pages_->setCurrentIndex(0);
    for (QCheckBox* c : {chk_closed_, chk_status_, chk_personal_}) {
        const QSignalBlocker quiet(c);  // reading the options must not write them back
        c->setChecked(option_on(c->property("option").toByteArray().constData()));
    }
    // Divisions are read before apply_stages because its list read filters by the ticked
    // divisions.
    fill_divisions();
    apply_stages(stages(), stage_new);
}

void TFM_COOK::showEvent(QShowEvent* event)
{
    DishScreen::showEvent(event);
    activate();
}

QString TFM_COOK::read_rows(dish_rows& rows)
{
    dish_query q;
    q.change_id = get_change_id();
    q.closed_orders = chk_closed_->isChecked();
    // With stages off the base keeps stage_new, and any_stage is read as new dishes too.
    q.stage = shown_stage() == any_stage ? stage_new : shown_stage();
    q.division_ids = ticked_division_ids(divisions_);
    // Only the handed list is capped, at handed_rows_limit rows; the other stages pass 0.
    q.row_limit = q.stage == stage_handed ? handed_rows_limit : 0;
    return read_dishes(main_db(), q, current_time(), rows);
}

dish_tone TFM_COOK::tone_of(const dish_row& row) const { return cook_tone(row, stages(), shown_stage()); }

void TFM_COOK::read_failed(const QString& error) { add_log(QStringLiteral("Повар: список блюд не прочитан: ") + error); }

QHash<DishScreen::Column, int> TFM_COOK::width_divisors() const
{
    return {{col_name, 3}, {col_division, 4}, {col_note, 9}};
}

void TFM_COOK::dish_double_tapped(QTreeWidgetItem* item)
{
    const dish_row* found = dish_of(item);
    if (!found)
        return;
    const dish_row dish = *found;  // the list is read again below
    // Without stages every dish is treated as new and moved straight to stage_handed.
    const int shown = stages() ? shown_stage() : stage_new;
    if (stages()) {
        if (!ask_yes_no(QStringLiteral("Переместить \"") + dish.item_name + QStringLiteral("\" в следующую стадию?")))
            return;
        // The question is asked first; a dish already on the handed page then gets the last-stage
        // message and is not moved.
        if (shown == stage_handed) {
            show_message(QStringLiteral("Товар \"") + dish.item_name + QStringLiteral("\" находится в последней стадии!"));
            return;
        }
    } else if (!ask_yes_no(QStringLiteral("Приготовить \"") + dish.item_name + QStringLiteral("\"?"))) {
        return;
    }
    // The move names both the stage the dish is shown in and the target stage, so the move can
    // report a dish that has already left that stage.
    const dish_move_result r = move_dish(main_db(), dish.tid, shown, stages() ? shown + 1 : int(stage_handed));
    // Moved by another screen meanwhile: the list below shows where it is now.
    if (r.outcome == dish_move::failed)
        show_message((stages() ? QStringLiteral("Ошибка при запросе на перенос блюда в следующаю стадию... ")
                               : QStringLiteral("Ошибка при запросе на готовку блюда... "))
                     + QLatin1Char('\n') + r.error);
    // The list is refreshed after every attempt, failed or not.
    show_list();
}

void open_cook_window()
{
    TFM_COOK window;
    apply_window_mode(&window);
    // The base starts only its clock timer, so the list refresh is started here before the modal
    // loop. The window lives on the stack and is destroyed when exec returns.
    window.refresh_timer().start();
    window.exec();
}
