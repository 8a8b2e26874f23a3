// The designer of the hall map (mode "create"): the hall list, the tables not yet on the map,
// designer mode with dragging and the size boxes, automatic placing, removing and freeing tables,
// and the table settings. Every change goes through hall_objects; the map is redrawn after it.
#include "hall/hall_map_window.h"

#include "core/prompts.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "hall/object_size_dialog.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Prefix shared by auto_place and add_chosen_object for their error texts.
const QString placing_error = QStringLiteral("Ошибка при добавлении стола на карту... ");
constexpr int left_column_width = 260;
// Prefix for errors from moving, resizing or editing a table that is already placed.
const QString change_error = QStringLiteral("Ошибка при изменении стола на карте... ");

// The box is changed only through type_size, which the event filter calls on a tap. value is the
// side it first shows.
QLineEdit* size_box(const char* name, int value, QWidget* parent)
{
    auto* box = new QLineEdit(QString::number(value), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);  // typed on the keypad that a tap opens
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setFont(touch_font(16, true));
    box->setMinimumHeight(56);
    return box;
}

// Items are 56 pixels high so that a fingertip picks one row.
QListWidget* touch_list(const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(touch_font(14, true));
    list->setStyleSheet(QStringLiteral("QListWidget::item { min-height: 56px; }"));
    return list;
}

// The caption and colour show the mode the button will leave when tapped again. The orange matches
// the tables' designer look.
void show_design_caption(QPushButton* b, bool on)
{
    b->setText(on ? QStringLiteral("Режим дизайнера:ВКЛ.") : QStringLiteral("Режим дизайнера:ВЫКЛ."));
    b->setStyleSheet(on ? QStringLiteral("background: #ff8c00; color: black;")
                        : QStringLiteral("background: #42c842; color: black;"));
}

}  // namespace

// The panel stays hidden until set_design_mode(true). grid_objects_ is filled by
// show_unplaced_objects. The size boxes start from default_height_ and default_width_, which the
// constructor has already read from local settings.
QWidget* TFM_OBJECT_DESIGN::build_designer_panel()
{
    pnl_designer_ = new QWidget(this);
    pnl_designer_->setObjectName(QStringLiteral("pnl_designer"));
    pnl_designer_->setFixedWidth(left_column_width);
    pnl_designer_->hide();
    auto* column = new QVBoxLayout(pnl_designer_);
    column->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Не на карте:"), pnl_designer_);
    caption->setFont(touch_font(14, true));
    column->addWidget(caption);
    grid_objects_ = touch_list("grid_objects", pnl_designer_);
    column->addWidget(grid_objects_, 1);
    auto* btn_add = new QPushButton(QStringLiteral("Поставить на карту"), pnl_designer_);
    btn_add->setObjectName(QStringLiteral("btn_add_object"));
    connect(btn_add, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::add_chosen_object);
    column->addWidget(btn_add);

    auto* sizes = new QHBoxLayout;
    edt_height_ = size_box("edt_obj_height", default_height_, pnl_designer_);
    edt_width_ = size_box("edt_obj_width", default_width_, pnl_designer_);
    // Both boxes send their mouse events to this window's eventFilter, so a tap reaches type_size
    // instead of the read-only box.
    for (QLineEdit* box : {edt_height_, edt_width_}) {
        box->installEventFilter(this);
        auto* label = new QLabel(box == edt_height_ ? QStringLiteral("В:") : QStringLiteral("Ш:"), pnl_designer_);
        label->setFont(touch_font(14, true));
        sizes->addWidget(label);
        sizes->addWidget(box, 1);
    }
    column->addLayout(sizes);
    auto* btn_settings = new QPushButton(QStringLiteral("Настройки стола"), pnl_designer_);
    btn_settings->setObjectName(QStringLiteral("btn_table_settings"));
    connect(btn_settings, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::open_table_settings);
    column->addWidget(btn_settings);
    lbl_position_ = new QLabel(pnl_designer_);
    lbl_position_->setObjectName(QStringLiteral("lbl_position"));
    lbl_position_->setFont(touch_font(14, true));
    lbl_position_->setAlignment(Qt::AlignCenter);
    column->addWidget(lbl_position_);
    return pnl_designer_;
}

void TFM_OBJECT_DESIGN::add_designer_buttons(QHBoxLayout* bottom)
{
    btn_design_ = new QPushButton(this);
    btn_design_->setObjectName(QStringLiteral("btn_design_mode"));
    show_design_caption(btn_design_, false);
    connect(btn_design_, &QPushButton::clicked, this, [this] { set_design_mode(!design_mode_); });
    bottom->addWidget(btn_design_);
    auto* btn_auto = new QPushButton(QStringLiteral("Разместить столы"), this);
    btn_auto->setObjectName(QStringLiteral("btn_auto_place"));
    connect(btn_auto, &QPushButton::clicked, this, &TFM_OBJECT_DESIGN::auto_place);
    bottom->addWidget(btn_auto);
}

// Each row keeps its hall id in Qt::UserRole. The row handler is connected before
// setCurrentRow(0), so choosing the first hall already fires it and draws that hall.
void TFM_OBJECT_DESIGN::show_location_grid(const hall_locations& halls)
{
    grid_locations_ = touch_list("grid_locations", loc_panel_);
    grid_locations_->setFixedWidth(left_column_width);
    grid_locations_->setMaximumHeight(250);  // room for the designer's panel under it
    for (const hall_location& h : halls) {
        auto* item = new QListWidgetItem(h.name, grid_locations_);
        item->setData(Qt::UserRole, h.id);
    }
    loc_layout_->addWidget(grid_locations_);
    connect(grid_locations_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 (an emptied list) means location 0. The chosen table is dropped so that size
        // changes cannot reach a table of another hall.
        location_id_ = row >= 0 ? grid_locations_->item(row)->data(Qt::UserRole).toInt() : 0;
        cur_obj_ = 0;
        show_table();
    });
    // With no halls no row change will fire, so the lists are drawn directly.
    if (halls.isEmpty())
        show_table();
    else
        grid_locations_->setCurrentRow(0);
}

void TFM_OBJECT_DESIGN::show_table()
{
    show_unplaced_objects();
    show_restaruant_map();
}

// On a read error the list is left as it was. Each item keeps the object id in UserRole and
// pos_port in UserRole + 1, which add_chosen_object reads back.
void TFM_OBJECT_DESIGN::show_unplaced_objects()
{
    QList<object_placement> rows;
    if (const QString error = read_unplaced_objects(workplace_config.use_location == 1, location_id_, rows);
        !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при отображении карты ресторана... ") + error);
        return;
    }
    grid_objects_->clear();
    for (const object_placement& p : rows) {
        auto* item = new QListWidgetItem(p.name, grid_objects_);
        item->setData(Qt::UserRole, p.object_id);
        item->setData(Qt::UserRole + 1, p.pos_port);
    }
}

// move_ is reset so that a drag interrupted by the toggle does not go on. Leaving designer mode
// also drops the chosen table, which takes away its highlight.
void TFM_OBJECT_DESIGN::set_design_mode(bool on)
{
    design_mode_ = on;
    move_ = false;
    if (!on)
        cur_obj_ = 0;
    show_design_caption(btn_design_, on);
    pnl_designer_->setVisible(on);
    lbl_position_->clear();
    show_table();
}

// message is an informative answer rather than an error. Both lists are redrawn either way, since
// tables move from one to the other.
void TFM_OBJECT_DESIGN::auto_place()
{
    QString message;
    if (const QString error = auto_place_objects(workplace_config.use_location == 1, message); !error.isEmpty())
        show_message(placing_error + error);
    else if (!message.isEmpty())
        show_message(message);
    show_table();
}

// A new table starts at the default sides and at free_place within objects_, the tables of the
// last drawing. The settings dialog may then change all of these before it is stored.
void TFM_OBJECT_DESIGN::add_chosen_object()
{
    const QListWidgetItem* item = grid_objects_->currentItem();
    if (!item) {
        show_message(QStringLiteral("Выберите стол в списке \"Не на карте\"."));
        return;
    }
    object_placement p;
    p.object_id = item->data(Qt::UserRole).toInt();
    p.name = item->text();
    p.pos_port = item->data(Qt::UserRole + 1).toInt();
    p.height = default_height_;
    p.width = default_width_;
    const QPoint at = free_place(objects_, default_height_);
    p.x = at.x();
    p.y = at.y();
    TFM_OBJECT_SIZE settings(p, this);
    if (settings.exec() != QDialog::Accepted)
        return;
    QString message;
    if (const QString error = add_object_to_map(settings.placement(), message); !error.isEmpty())
        show_message(placing_error + error);
    else if (!message.isEmpty())
        show_message(message);
    // The added table becomes the chosen one, so later size changes and table settings act on it.
    cur_obj_ = p.object_id;
    show_table();
}

// Reached by tapping a table in create mode. A table with an order is refused before asking.
// remove_object_from_map may still answer with a message, and in that case the button is kept.
void TFM_OBJECT_DESIGN::remove_object(int object_id)
{
    if (object_has_order(object_id)) {
        show_message(QStringLiteral("Стол занят и не может быть удален..."));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Убрать выделенный стол из карты ресторана?")))
        return;
    QString message;
    const QString error = remove_object_from_map(object_id, message);
    if (!error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при удалении стола с карты... ") + error);
    } else if (!message.isEmpty()) {
        show_message(message);  // an order came onto it meanwhile
    } else if (QPushButton* b = buttons_.take(object_id)) {
        b->hide();  // its own click is running: deleted once that returns
        b->deleteLater();
    }
    show_table();
}

// Only the map is redrawn, since freeing does not change which tables are unplaced.
void TFM_OBJECT_DESIGN::btn_temp_objStatusClick(int object_id)
{
    if (!ask_yes_no(QStringLiteral("Освободить данный стол?")))
        return;
    if (const QString error = free_object(object_id); !error.isEmpty())
        show_message(QStringLiteral("Ошибка при попытке освободить стол... ") + error);
    show_restaruant_map();
}

bool TFM_OBJECT_DESIGN::eventFilter(QObject* watched, QEvent* event)
{
    // Designer handling applies only in create mode; other events go to the base class.
    if (creating() && designer_event(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Taps on the size boxes, and the mouse on a table and its status strip. True when taken.
bool TFM_OBJECT_DESIGN::designer_event(QObject* watched, QEvent* event)
{
    // Only mouse events are handled here; all others pass on.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    // Every mouse event on a size box is swallowed, so the box never selects text. The keypad
    // opens on release only, so one tap opens it once.
    if (watched == edt_height_ || watched == edt_width_) {
        if (type == QEvent::MouseButtonRelease)
            type_size(static_cast<QLineEdit*>(watched));
        return true;
    }
    // object_id is set only on tables and their strips in create mode; any other widget reads 0.
    const int id = watched->property("object_id").toInt();
    QPushButton* table = buttons_.value(id);
    // A table already removed from buttons_ is ignored.
    if (id == 0 || !table)
        return false;
    if (design_mode_) {
        if (watched != table)
            return false;  // a press on the strip reaches its table
        // A double click counts as a fresh press, so the second of two quick taps starts a drag
        // instead of being lost.
        drag_table(table, type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type,
                   static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    // The status strip of a busy table frees it; anywhere else the tap is the table's own.
    if (watched == table || table->property("status").toInt() != 1)
        return false;
    if (type == QEvent::MouseButtonRelease)
        btn_temp_objStatusClick(id);
    return true;
}

// A press records the pointer (p1_) and the table's position (drag_origin_), makes the table the
// chosen one, redraws, and raises it above the others. Later moves and the release use these
// values while move_ is set.
void TFM_OBJECT_DESIGN::drag_table(QPushButton* table, QEvent::Type type, QPoint global)
{
    const int id = table->property("object_id").toInt();
    if (type == QEvent::MouseButtonPress) {
        move_ = true;
        p1_ = global;
        drag_origin_ = table->pos();
        cur_obj_ = id;
        show_restaruant_map();  // the chosen table is marked
        table->raise();
        return;
    }
    if (!move_)
        return;
    // On the screen the table follows the pointer; stored is where it stands on the unzoomed map.
    const QPoint to(std::max(0, drag_origin_.x() + global.x() - p1_.x()),
                    std::max(0, drag_origin_.y() + global.y() - p1_.y()));
    // Example: origin (150,80), pressed at (400,300), pointer now at (350,320) gives to =
    // (100,100). At zoom 1.25 that is stored as (80,80). The max with 0 keeps a table from leaving
    // the map's top or left edge.
    const QPoint stored(qRound(to.x() / zoom_), qRound(to.y() / zoom_));
    if (type == QEvent::MouseMove) {
        table->move(to);
        lbl_position_->setText(QStringLiteral("(%1,%2)").arg(stored.x()).arg(stored.y()));
        return;
    }
    move_ = false;
    // A release where the table did not move stores nothing. The redraw after it sets the table
    // from the stored data, so a failed move puts it back.
    if (to != drag_origin_) {
        if (const QString error = move_object(id, stored.x(), stored.y()); !error.isEmpty())
            show_message(change_error + error);
    }
    show_restaruant_map();
}

// An answer equal to the box's text counts as cancelled. typed_number checks the range
// min_table_side to max_table_side, and an empty result stops here.
void TFM_OBJECT_DESIGN::type_size(QLineEdit* box)
{
    const bool height = box == edt_height_;
    const QString typed =
        ask_keyboard_input(box->text(), false, height ? QStringLiteral("Введите высоту") : QStringLiteral("Введите ширину"))
            .trimmed();
    if (typed == box->text())
        return;  // cancelled or unchanged
    const std::optional<int> side = typed_number(typed, min_table_side, max_table_side,
                                                 height ? QStringLiteral("Высота стола") : QStringLiteral("Ширина стола"));
    if (!side)
        return;
    box->setText(QString::number(*side));
    (height ? default_height_ : default_width_) = *side;
    // The side becomes the default for new tables and is kept in local settings, where stored_side
    // reads it when the window next opens. If a table is chosen, it is resized too.
    set_local_setting(height ? QStringLiteral("obj_height") : QStringLiteral("obj_width"), box->text());
    if (cur_obj_ != 0) {
        const QString error = height ? set_object_height(cur_obj_, *side) : set_object_width(cur_obj_, *side);
        if (!error.isEmpty())
            show_message(change_error + error);
    }
    show_restaruant_map();
}

// A table is chosen by pressing it in designer mode or by placing it from the list. The placement
// is read fresh before the dialog is filled.
void TFM_OBJECT_DESIGN::open_table_settings()
{
    if (cur_obj_ == 0) {
        show_message(QStringLiteral("Выберите стол на карте: нажмите на него."));
        return;
    }
    object_placement p;
    if (const QString error = read_object_placement(cur_obj_, p); !error.isEmpty()) {
        show_message(change_error + error);
        return;
    }
    // Named as the map shows it: the back office's name (a placed row may have none of its own).
    for (const placed_object& o : objects_)
        if (o.object_id == cur_obj_)
            p.name = o.name;
    TFM_OBJECT_SIZE settings(p, this);
    if (settings.exec() != QDialog::Accepted)
        return;
    if (const QString error = update_object_params(settings.placement()); !error.isEmpty())
        show_message(change_error + error);
    show_restaruant_map();
}
