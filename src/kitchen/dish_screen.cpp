/*
 * Lays out the shared kitchen dish screen: employee and clock labels, four stage buttons, an
 * options menu and a tree grid whose top-level items are orders and whose children are dishes.
 * show_list reads rows through the virtual read_rows. fill then rebuilds the tree from them,
 * colours each dish by the virtual tone_of and keeps rows_ as the table that item indexes point
 * into. The one-second clock timer starts at once. The refresh timer only gets its interval and
 * runs show_list once the owner starts it. Subclasses set the stage through apply_stages and get a
 * tapped dish back through dish_of.
 */
#include "kitchen/dish_screen.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "sales/order_store.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor stage_colour(28, 152, 204);
const QColor stage_pressed(70, 222, 70);
constexpr int row_role = Qt::UserRole;  // index of the dish in rows_, -1 on a header

QString column_title(DishScreen::Column c)
{
    switch (c) {
    case DishScreen::col_name: return QStringLiteral("Блюдо");
    case DishScreen::col_ordered: return QStringLiteral("Зак");
    case DishScreen::col_refused: return QStringLiteral("Отк");
    case DishScreen::col_total: return QStringLiteral("Кол");
    case DishScreen::col_start: return QStringLiteral("Старт");
    case DishScreen::col_elapsed: return QStringLiteral("Прошло м.");
    case DishScreen::col_norm: return QStringLiteral("Норма м.");
    case DishScreen::col_note: return QStringLiteral("Примечание");
    case DishScreen::col_division: return QStringLiteral("Подразделение");
    }
    return {};
}

QString column_text(DishScreen::Column c, const dish_row& r)
{
    switch (c) {
    case DishScreen::col_name: return r.item_name;
    case DishScreen::col_ordered: return r.ordered_text();
    case DishScreen::col_refused: return r.refused_text();
    case DishScreen::col_total: return r.total_text();
    case DishScreen::col_start: return r.start_time;
    case DishScreen::col_elapsed: return QString::number(r.elapsed_minutes);
    // A zero cook time leaves the norm cell blank instead of showing 0.
    case DishScreen::col_norm: return r.cook_time ? QString::number(r.cook_time) : QString();
    case DishScreen::col_note: return r.item_note;
    case DishScreen::col_division: return r.div_name;
    }
    return {};
}

// Background and text of a tone; plain keeps the grid's own.
std::pair<QColor, QColor> tone_colours(dish_tone tone)
{
    const QColor tip = QPalette().color(QPalette::ToolTipBase);
    switch (tone) {
    // Two invalid colours; fill checks isValid and then sets neither the background nor the text.
    case dish_tone::plain: return {};
    // Read from a default palette on each call.
    case dish_tone::due: return {tip, Qt::black};
    case dish_tone::urgent: return {QColor(128, 0, 0), Qt::white};
    case dish_tone::late: return {Qt::red, Qt::white};
    case dish_tone::overdue: return {Qt::black, Qt::white};
    case dish_tone::muted: return {QColor(228, 228, 228), Qt::black};
    case dish_tone::started: return {QColor(192, 220, 192), Qt::black};
    }
    return {};
}

QPushButton* touch_button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(touch_font(14, true));
    b->setMinimumHeight(56);
    return b;
}

}  // namespace

DishScreen::DishScreen(const QString& object_name, const QString& title, const QString& handed_caption,
                       QList<Column> columns, int header_points, int refresh_ms, QWidget* parent)
    : QDialog(parent), columns_(std::move(columns)), header_points_(header_points)
{
    setObjectName(object_name);
    setWindowTitle(title);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 8);
    top_ = new QHBoxLayout;
    lbl_emp_ = new QLabel(this);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp"));
    lbl_emp_->setFont(touch_font(14, true));
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    lbl_time_->setFont(touch_font(14, true));
    // The employee above the clock: the buttons beside them keep their room on a small screen.
    auto* who_and_when = new QVBoxLayout;
    who_and_when->addWidget(lbl_emp_);
    who_and_when->addWidget(lbl_time_);
    top_->addLayout(who_and_when, 1);
    root->addLayout(top_);

    auto* stages = new QHBoxLayout;
    const QStringList captions{QStringLiteral("Новые заказы"), QStringLiteral("Готовятся"),
                               QStringLiteral("Завершенные"), handed_caption};
    // The button index is passed as the stage itself, so the captions' order must match the stage
    // numbers that select_stage and paint_stage_buttons compare against.
    for (int s = 0; s < 4; ++s) {
        stage_buttons_[s] = touch_button(this, "", captions[s]);
        stage_buttons_[s]->setObjectName(QStringLiteral("btn_stage_%1").arg(s));
        stages->addWidget(stage_buttons_[s], 1);
        connect(stage_buttons_[s], &QPushButton::clicked, this, [this, s] { select_stage(s); });
    }
    auto* options = touch_button(this, "btn_options", QStringLiteral("Опции"));
    auto* menu = new QMenu(options);
    menu->addAction(QStringLiteral("Свернуть всё"), this, [this] {
        // The flag outlives the grid's items, so fill can reapply the chosen state after each
        // refresh.
        expand_all_ = false;
        grid_->collapseAll();
    });
    menu->addAction(QStringLiteral("Развернуть всё"), this, [this] {
        expand_all_ = true;
        grid_->expandAll();
    });
    options->setMenu(menu);
    top_->addWidget(options);
    root->addLayout(stages);

    body_ = new QVBoxLayout;
    // Built after the top bar so it sits below it. Subclasses may move it out of body_, as
    // TFM_COOK does.
    build_grid(columns_, header_points);
    body_->addWidget(grid_, 1);
    root->addLayout(body_, 1);

    tmr_clock_.setInterval(1000);
    connect(&tmr_clock_, &QTimer::timeout, this, &DishScreen::show_time);
    tmr_clock_.start();
    // Only the interval is set here; this timer is not started.
    tmr_refresh_.setInterval(refresh_ms);
    connect(&tmr_refresh_, &QTimer::timeout, this, &DishScreen::show_list);
    // Filled once at construction so the labels are not empty during the first second.
    show_time();
}

void DishScreen::build_grid(const QList<Column>& columns, int header_points)
{
    grid_ = new QTreeWidget(this);
    grid_->setObjectName(QStringLiteral("grid_dishes"));
    grid_->setColumnCount(int(columns.size()));
    QStringList titles;
    for (Column c : columns)
        titles << column_title(c);
    grid_->setHeaderLabels(titles);
    grid_->setFont(touch_font(header_points));
    grid_->setWordWrap(true);
    grid_->setUniformRowHeights(false);
    // Double click stays free for the dish action; order headers open and close on a single tap
    // instead.
    grid_->setExpandsOnDoubleClick(false);
    grid_->setRootIsDecorated(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->header()->setStretchLastSection(true);  // the division takes what is left
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->header()->setFont(touch_font(12, true));
    grid_->setStyleSheet(QStringLiteral("QTreeView::item{padding:6px 2px;}"));
    // A tap on an order's header opens or closes it.
    connect(grid_, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        // Only order headers toggle; a dish item has a parent and is ignored here.
        if (!item->parent())
            item->setExpanded(!item->isExpanded());
    });
}

void DishScreen::show_time()
{
    lbl_emp_->setText(QStringLiteral("Сотрудник: ") + app_state.employee_name);
    lbl_time_->setText(current_time().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void DishScreen::apply_stages(bool shown, int stage_when_hidden)
{
    // While hidden, the buttons leave the stage fixed at stage_when_hidden; when shown, the stage
    // always restarts at stage_new.
    for (QPushButton* b : stage_buttons_)
        b->setVisible(shown);
    stage_ = shown ? stage_new : stage_when_hidden;
    paint_stage_buttons();
    show_list();
}

void DishScreen::select_stage(int stage)
{
    stage_ = stage;
    paint_stage_buttons();
    show_list();
}

void DishScreen::paint_stage_buttons()
{
    for (int s = 0; s < 4; ++s) {
        // The selected stage is drawn in the pressed colour, the others in the plain one.
        const QColor c = s == stage_ ? stage_pressed : stage_colour;
        stage_buttons_[s]->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:#ffffff;border:1px solid %1;}").arg(c.name()));
    }
}

const dish_row* DishScreen::dish_of(QTreeWidgetItem* item) const
{
    // Headers have no parent and carry -1, so they never yield a dish.
    if (!item || !item->parent())
        return nullptr;
    const int i = item->data(0, row_role).toInt();
    // rows_ is replaced on each fill, so the stored index is checked against the current size, and
    // the pointer is valid only until the next refresh.
    return i >= 0 && i < rows_.size() ? &rows_[i] : nullptr;
}

QTreeWidgetItem* DishScreen::group_of_tid(int tid) const
{
    // A linear scan over every header and dish; it returns null when the tid is not shown.
    for (int g = 0; g < grid_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = grid_->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            if (const dish_row* d = dish_of(group->child(c)); d && d->tid == tid)
                return group;
    }
    return nullptr;
}

void DishScreen::show_list()
{
    // A kitchen workstation may never open the sales window, which otherwise makes the indexes
    // the shift's dish list is read by.
    (void)ensure_order_indexes(TDM_BASE::instance().dbConnect());
    dish_rows rows;
    const QString error = read_rows(rows);
    // On a failed read, the grid and rows_ keep the previous list; only read_failed is told.
    if (!error.isEmpty()) {
        read_failed(error);
        return;
    }
    fill(rows);
}

void DishScreen::fill(const dish_rows& rows)
{
    QTreeWidgetItem* current = grid_->currentItem();
    // A selected dish is reduced to its order header, so the selection is remembered by the
    // order's text in column 0.
    if (current && current->parent())
        current = current->parent();
    const QString remembered = current ? current->text(0) : QString();

    // The items are built apart and handed to the list at once: added one by one, every row
    // would lay the list out again.
    grid_->setUpdatesEnabled(false);
    grid_->clear();
    rows_ = rows;
    QHash<QString, QTreeWidgetItem*> groups;
    QList<QTreeWidgetItem*> order;
    QFont header_font(QStringLiteral("Calibri"), header_points_);
    for (int i = 0; i < rows_.size(); ++i) {
        const dish_row& r = rows_[i];
        // Dishes are grouped by order id even when they are not adjacent, and headers keep the
        // order of first appearance. Rows for orders A, B, A give header A with two dishes, then
        // B.
        QTreeWidgetItem*& group = groups[r.order_idout];
        if (!group) {
            group = new QTreeWidgetItem(QStringList{r.order_idout});
            group->setData(0, row_role, -1);
            group->setFont(0, header_font);
            group->setBackground(0, QColor(128, 128, 128));
            group->setForeground(0, Qt::white);
            order.append(group);
        }
        auto* item = new QTreeWidgetItem(group);
        // dish_of reads this index back; rows_ was replaced just above, so the indexes match.
        item->setData(0, row_role, i);
        const auto [back, text] = tone_colours(tone_of(r));
        for (int c = 0; c < columns_.size(); ++c) {
            item->setText(c, column_text(columns_[c], r));
            if (back.isValid()) {
                item->setBackground(c, back);
                item->setForeground(c, text);
            }
        }
    }
    // Spanning is set only after the headers have joined the tree.
    grid_->addTopLevelItems(order);
    for (QTreeWidgetItem* group : order)
        group->setFirstColumnSpanned(true);
    if (expand_all_)
        grid_->expandAll();
    // The remembered order is reselected and opened even when expand_all_ is off; an order missing
    // from the new list leaves nothing selected.
    if (!remembered.isEmpty())
        if (QTreeWidgetItem* again = groups.value(remembered)) {
            grid_->setCurrentItem(again);
            again->setExpanded(true);
        }
    fit_columns();
    grid_->setUpdatesEnabled(true);
}

void DishScreen::fit_columns()
{
    // The dish name takes a third and the note a ninth, as the kitchen is used to; the short
    // columns are never cut below their caption; the division, last, takes what is left, and on a
    // narrow screen the dish name gives way for it down to a quarter.
    const int width = grid_->viewport()->width() - grid_->indentation();
    const QHash<Column, int> divisors = width_divisors();
    const int min_short = grid_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 20;
    int used = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        const Column c = columns_[i];
        if (c == col_name || c == col_division)
            continue;
        // Columns with a divisor get that share of the width, and the others get their header's
        // size hint; both are at least the width of "00:00" plus 20.
        const int w = divisors.contains(c) ? std::max(min_short, width / divisors.value(c))
                                           : std::max(min_short, grid_->header()->sectionSizeHint(i));
        grid_->setColumnWidth(i, w);
        used += w;
    }
    const int division_min = width / 8;
    // A worked case: a width of 1200 with 500 used by the short columns leaves 1200 - 500 - 150 =
    // 550, so the name gets min(400, 550) = 400. With 800 used it would get 250, raised to the
    // floor of 300. The division is not sized here; the stretched last section takes what is left.
    const int name = std::max(width / 4, std::min(width / 3, width - used - division_min));
    grid_->setColumnWidth(int(columns_.indexOf(col_name)), name);
}

void DishScreen::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The widths are shares of the viewport, so every resize recomputes them.
    fit_columns();
}
