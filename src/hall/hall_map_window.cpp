/*
 * One dialog serves three modes of the hall map. "use" picks a table for an order and ends with
 * chosen_object_. "of" opens or starts orders from the tables. "create" is the designer, whose
 * panel and mouse handling are built in hall_designer.cpp. The constructor builds the halls
 * column, the scrolled map and the bottom row, starts a one-second clock, and calls show_loc,
 * which picks a hall. show_restaruant_map then reads the placed tables of location_id_ and keeps
 * one button per table id in buttons_. It scales each button by zoom_, restyles it only when its
 * look changes, and sizes the map. choose_object runs the dialog and reads the chosen table, and
 * install_table_map registers it as the program's chooser.
 */
#include "hall/hall_map_window.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/prompts.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/header_edits.h"
#include "sales_ui/open_sales_window.h"
#include "ui/touch_style.h"
#include "ui/window_mode.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The three values of type_ this window accepts; choose_object refuses any other.
const QString mode_use = QStringLiteral("use");
const QString mode_of = QStringLiteral("of");
const QString mode_create = QStringLiteral("create");
const QLatin1String designer_colour("#ff8c00");

// Empty unless set_sales_opener stored a function. When set, open_sales calls it in place of
// open_sales_window.
TFM_OBJECT_DESIGN::SalesOpener& opener_override()
{
    static TFM_OBJECT_DESIGN::SalesOpener opener;
    return opener;
}

// How a table looks: free or busy, its rounding, movable in designer mode, chosen there.
struct table_look {
    // Compared with 1 everywhere: 1 is busy, any other value free.
    int status = 0;
    // Used as the border radius in pixels, already scaled.
    int shape = 0;
    bool designer = false;
    bool selected = false;
    int zoom_percent = 100;

    // Packs the look into one number, which redraws compare with the button's "look" property.
    // Example: zoom 125, selected, designer, status 1, shape 20 gives ((125*4+2+1)*4+1)*100000+20
    // = 201300020. Two looks share a key only if status exceeds 3 or shape reaches 100000.
    qint64 key() const
    {
        return ((qint64(zoom_percent) * 4 + int(selected) * 2 + int(designer)) * 4 + status) * 100000 + shape;
    }
};

// The border colour marks designer mode, or a busy or free table. A chosen table gets another
// background and a 5-pixel border instead of 2.
QString table_style(const table_look& look)
{
    const QLatin1String bevel = look.designer ? designer_colour
                                : look.status == 1 ? QLatin1String("#d00000")
                                                   : QLatin1String("#00a000");
    // No minimum size of the program's buttons: a table is as large as the designer made it.
    return QStringLiteral("QPushButton { background: %1; color: black; border: %2px solid %3; border-radius: %4px;"
                          " min-width: 0px; min-height: 0px; padding: 2px; }")
        .arg(look.selected ? QLatin1String("#ffe4b5") : QLatin1String("#fff8dc"))
        .arg(look.selected ? 5 : 2)
        .arg(bevel)
        .arg(look.shape);
}

void show_strip(QLabel* strip, const table_look& look)
{
    if (look.designer) {
        strip->setText(QStringLiteral("Можно двигать"));
        strip->setStyleSheet(QStringLiteral("background: %1; color: black;").arg(designer_colour));
        // Sizes follow the zoom with integer division: 7 pt at 100 percent, 8 pt at 125 percent
        // (8.75 truncated).
        strip->setFont(touch_font(7 * look.zoom_percent / 100, true));  // small: it must fit a table of 100 pixels
        return;
    }
    strip->setText(look.status == 1 ? QStringLiteral("Занят") : QStringLiteral("Свободен"));
    strip->setStyleSheet(look.status == 1 ? QStringLiteral("background: #d00000; color: white;")
                                          : QStringLiteral("background: #90ee90; color: black;"));
    strip->setFont(touch_font(10 * look.zoom_percent / 100, true));
}

// The caption as a table shows it: the largest size, up to 14 pt on a large table, at which every
// line fits the table above its status strip; a line too long even at the smallest size (a waiter's
// long name) ends in "…".
QString fitted_caption(const QString& text, int width, int height, int strip_height, int& pt)
{
    constexpr int min_pt = 7;
    const int room = width - 10;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (pt = std::clamp(std::min(width, height) / 9, min_pt, 14); pt > min_pt; --pt) {
        const QFontMetrics metrics(touch_font(pt, true));
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= room && metrics.lineSpacing() * int(lines.size() - 1) <= height - strip_height - 4)
            return text;
    }
    const QFontMetrics metrics(touch_font(pt, true));
    QStringList shown;
    for (const QString& line : lines)
        shown << metrics.elidedText(line, Qt::ElideRight, room);
    return shown.join(QLatin1Char('\n'));
}

// The size boxes' value (local settings obj_height, obj_width): empty or unreadable means 200.
int stored_side(const char* key)
{
    bool ok = false;
    const int side = get_local_setting(QLatin1String(key)).toInt(&ok);
    return ok && side > 0 ? side : 200;
}

}  // namespace

void TFM_OBJECT_DESIGN::set_sales_opener(SalesOpener opener) { opener_override() = std::move(opener); }

TFM_OBJECT_DESIGN::TFM_OBJECT_DESIGN(const QString& type, int order_id, int object_id, QWidget* parent)
    : QDialog(parent),
      type_(type),
      income_order_id_(order_id),
      income_object_id_(object_id),
      default_height_(stored_side("obj_height")),
      default_width_(stored_side("obj_width"))
{
    setObjectName(QStringLiteral("TFM_OBJECT_DESIGN"));
    setWindowTitle(QStringLiteral("Дизайнер столов"));
    // The halls, the map and (in the designer) the tables not on it side by side; the buttons in
    // one row across the window under them.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    auto* panels = new QHBoxLayout;
    root->addLayout(panels, 1);

    loc_panel_ = new QWidget(this);
    loc_panel_->setObjectName(QStringLiteral("pnl_locations"));
    loc_layout_ = new QVBoxLayout(loc_panel_);
    loc_layout_->setContentsMargins(0, 0, 0, 0);
    // In create mode, the halls and the designer panel share the left column.
    if (creating()) {  // the designer's panel under the halls leaves the map its width
        auto* left = new QVBoxLayout;
        left->addWidget(loc_panel_, 0, Qt::AlignTop);
        left->addWidget(build_designer_panel(), 1);
        panels->addLayout(left);
    } else {
        panels->addWidget(loc_panel_);
    }

    map_ = new QWidget;
    map_->setObjectName(QStringLiteral("pnl_map"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scr_map"));
    scroll_->setWidget(map_);
    // The map keeps the size fit_map gives it, so the scroll area scrolls once the tables reach
    // past the viewport.
    scroll_->setWidgetResizable(false);
    panels->addWidget(scroll_, 1);
    build_bottom_row(root);
    // This reaches only the buttons built so far: the bottom row and the designer panel. Hall and
    // table buttons are made later, in show_loc and show_restaruant_map, and size themselves.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setFont(touch_font(14, true));
        b->setMinimumSize(160, 64);
        b->setFocusPolicy(Qt::NoFocus);
    }

    tmr_clock_.setInterval(1000);
    connect(&tmr_clock_, &QTimer::timeout, this, &TFM_OBJECT_DESIGN::show_time);
    tmr_clock_.start();
    show_time();
    // Called last, once every widget it fills exists.
    show_loc();
}

void TFM_OBJECT_DESIGN::build_bottom_row(QVBoxLayout* root)
{
    auto* bottom = new QHBoxLayout;
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    lbl_time_->setFont(touch_font(14, true));
    bottom->addWidget(lbl_time_, 1);
    if (type_ == mode_use) {
        auto* btn_none = new QPushButton(QStringLiteral("Без стола"), this);
        btn_none->setObjectName(QStringLiteral("btn_no_table"));
        bottom->addWidget(btn_none);
        // "No table" accepts the dialog with id 0.
        connect(btn_none, &QPushButton::clicked, this, [this] {
            chosen_object_ = 0;
            accept();
        });
    }
    if (creating())
        add_designer_buttons(bottom);
    auto* btn_close = new QPushButton(type_ == mode_use ? QStringLiteral("Отмена") : QStringLiteral("Выход"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    bottom->addWidget(btn_close);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    root->addLayout(bottom);
}

void TFM_OBJECT_DESIGN::show_time() { lbl_time_->setText(current_time().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))); }

void TFM_OBJECT_DESIGN::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // No button takes focus, so the scroll area holds it.
    scroll_->setFocus();
}

void TFM_OBJECT_DESIGN::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Tables of 100 pixels are a fingertip on 1024x768; on a larger screen the map grows with it.
    const double zoom = std::clamp(std::min(width() / 1024.0, height() / 768.0), 1.0, 2.0);
    // Only a new zoom needs the tables redrawn. Otherwise the map is just refitted to the new
    // viewport with the last extents.
    if (zoom != zoom_) {
        zoom_ = zoom;
        show_restaruant_map();
    } else {
        fit_map(map_right_, map_bottom_);
    }
}

// The map fills the visible area at least, so a table can be dragged anywhere on it, and grows
// with the tables beyond it.
void TFM_OBJECT_DESIGN::fit_map(int right, int bottom)
{
    // The extents are kept so that resizeEvent can refit the map without reading the tables again.
    map_right_ = right;
    map_bottom_ = bottom;
    const QSize room = scroll_->maximumViewportSize();
    const QSize size(std::max(right + 10, room.width()), std::max(bottom + 10, room.height()));
    if (map_->size() != size)
        map_->resize(size);
}

void TFM_OBJECT_DESIGN::show_loc()
{
    // Without halls, the map is drawn for location_id_ as it stands and the halls column is
    // hidden.
    loc_panel_->setVisible(workplace_config.use_location == 1);
    if (workplace_config.use_location != 1) {
        if (creating())
            show_table();
        else
            show_restaruant_map();
        return;
    }
    hall_locations halls;
    if (const QString error = read_locations(halls); !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при отображении карты ресторана... ") + error);
        return;
    }
    // The designer lists the halls; the other modes show one button per hall.
    if (creating()) {
        show_location_grid(halls);
        return;
    }
    QPushButton* first = nullptr;
    for (const hall_location& h : halls) {
        auto* b = new QPushButton(h.name, loc_panel_);
        b->setObjectName(QStringLiteral("btn_loc_") + QString::number(h.id));
        b->setProperty("tag", h.id);
        b->setFont(touch_font(14, true));
        b->setMinimumSize(180, 72);
        b->setFocusPolicy(Qt::NoFocus);
        loc_layout_->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { choose_location(b); });
        if (!first)
            first = b;
    }
    loc_layout_->addStretch(1);
    // The first hall is chosen at once. With no halls the map is still drawn.
    if (first)
        choose_location(first);
    else
        show_restaruant_map();
}

void TFM_OBJECT_DESIGN::choose_location(QPushButton* button)
{
    // The previously chosen hall button goes back to the plain look.
    if (cur_loc_)
        cur_loc_->setStyleSheet(QStringLiteral("background: #fff8dc; color: black;"));
    cur_loc_ = button;
    cur_loc_->setStyleSheet(QStringLiteral("background: #808080; color: #fff8dc;"));
    location_id_ = button->property("tag").toInt();
    show_restaruant_map();
}

// One button per table id, made on first sight and reused on every redraw and every hall. In
// create mode the button and its strip carry object_id and use this window's filter, which is how
// designer_event gets drags and strip taps.
QPushButton* TFM_OBJECT_DESIGN::table_button(const placed_object& o)
{
    QPushButton* b = buttons_.value(o.object_id);
    if (!b) {
        b = new QPushButton(map_);
        b->setObjectName(QStringLiteral("btn_obj_") + QString::number(o.object_id));
        b->setFocusPolicy(Qt::NoFocus);
        auto* strip = new QLabel(b);
        strip->setObjectName(QStringLiteral("lbl_status"));
        strip->setAlignment(Qt::AlignCenter);
        connect(b, &QPushButton::clicked, this, [this, id = o.object_id] { btn_temp_objClick(id); });
        if (creating()) {  // the designer drags tables and frees them by their strip
            for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(strip)}) {
                w->setProperty("object_id", o.object_id);
                w->installEventFilter(this);
            }
        }
        buttons_.insert(o.object_id, b);
    }
    return b;
}

void TFM_OBJECT_DESIGN::show_restaruant_map()
{
    placed_objects rows;
    const hall_map_query query{workplace_config.use_location == 1, location_id_, get_change_id(), app_state.employee_id};
    if (const QString error = read_hall_map(query, rows); !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при отображении карты ресторана... ") + error);
        return;
    }
    // Holds the ids drawn this time, so that buttons of other tables can be hidden afterwards.
    QSet<int> shown;
    int right = 0;
    int bottom = 0;
    for (const placed_object& o : rows) {
        QPushButton* b = table_button(o);
        // Stored in the pixels of the smallest screen; drawn larger on a larger one.
        const int w = scaled(o.width > 0 ? o.width : default_width_);
        const int h = scaled(o.height > 0 ? o.height : default_height_);
        const QString text = o.name + QLatin1Char('\n') + o.orders_text;
        // The caption is refitted only when its text or size changes, since fitted_caption
        // measures the text at several font sizes.
        if (b->property("caption").toString() != text || b->size() != QSize(w, h)) {
            b->setProperty("caption", text);
            int pt = 0;
            // The strip height passed here matches the strip placed below, so the caption keeps
            // clear of it.
            const QString shown = fitted_caption(text, w, h, scaled(24), pt);
            b->setFont(touch_font(pt, true));
            b->setText(shown);
        }
        b->setGeometry(scaled(o.x), scaled(o.y), w, h);
        // A style sheet is parsed anew on every change: a table's look is set only when it changes.
        const table_look look{o.status, scaled(o.shape), design_mode_, design_mode_ && o.object_id == cur_obj_,
                              qRound(zoom_ * 100)};
        if (b->property("look") != look.key()) {
            b->setProperty("look", look.key());
            b->setStyleSheet(table_style(look));
            show_strip(b->findChild<QLabel*>(QStringLiteral("lbl_status")), look);
        }
        // The strip is placed on every redraw because the table's height may have changed. It sits
        // 2 pixels in from the sides, along the bottom.
        b->findChild<QLabel*>(QStringLiteral("lbl_status"))->setGeometry(2, h - scaled(24), w - 4, scaled(22));
        // btn_temp_objClick and designer_event read this to tell busy tables (1) from free ones.
        b->setProperty("status", o.status);
        b->show();
        shown.insert(o.object_id);
        // Extents of the outer edges, passed to fit_map.
        right = std::max(right, b->geometry().right() + 1);
        bottom = std::max(bottom, b->geometry().bottom() + 1);
    }
    // Tables of another hall stay for the next time their hall is shown.
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        if (!shown.contains(it.key()))
            it.value()->hide();
    fit_map(right, bottom);
    // Kept for free_place and for table names in open_table_settings.
    objects_ = std::move(rows);
}

void TFM_OBJECT_DESIGN::btn_temp_objClick(int object_id)
{
    QPushButton* b = buttons_.value(object_id);
    const bool busy = b && b->property("status").toInt() == 1;
    // In "use" mode a busy table needs a yes before it is chosen; the dialog then closes with that
    // table.
    if (type_ == mode_use) {
        if (busy && !ask_yes_no(QStringLiteral("Этот стол занят, хотите добавить еще один счет к этому столу?")))
            return;
        chosen_object_ = object_id;
        accept();
        return;
    }
    if (type_ == mode_of) {
        if (busy)
            open_order_by_object(object_id);
        else
            open_sales(0, object_id);
    }
    // In create mode, tapping a table offers to remove it from the map.
    if (creating())
        remove_object(object_id);
    scroll_->setFocus();
}

void TFM_OBJECT_DESIGN::open_order_by_object(int object_id)
{
    object_orders orders;
    if (const QString error = read_object_orders(object_id, get_change_id(), orders); !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при отображении карты ресторана... ") + error);
        return;
    }
    if (orders.isEmpty()) {  // left from an order no longer open: the table is free to use
        open_sales(0, object_id);
        return;
    }
    int chosen = 0;
    // With several open orders on the table, the user picks one from a list of order numbers and
    // guest counts. data.current is the chosen row.
    if (orders.size() > 1) {
        record_set data;
        data.columns = {QStringLiteral("idout"), QStringLiteral("guestcount")};
        for (const object_order& o : orders)
            data.rows.append({o.idout, o.guests});
        if (!choose_record(data, {QStringLiteral("idout"), QStringLiteral("guestcount"), QStringLiteral("Счет №"),
                                  QStringLiteral("Гостей"), {}, {}},
                           this))
            return;
        chosen = data.current;
    }
    // Only the employee the order belongs to may open it.
    if (orders.at(chosen).employee_id != app_state.employee_id) {
        show_message(QStringLiteral("Счет закреплен за другим сотрудником..."));
        return;
    }
    open_sales(orders.at(chosen).order_id, 0);
}

void TFM_OBJECT_DESIGN::open_sales(int order_id, int object_id)
{
    bool close_interface = false;
    if (opener_override())
        opener_override()(close_interface, order_id, object_id);
    else if (order_id != 0)
        open_sales_window(sales_mode_show, close_interface, order_id);
    else
        open_sales_window(sales_mode_new, close_interface, 0, {}, {}, 0, 0, object_id);
    // The sales window may ask for the map to close. Otherwise the map is redrawn so the table
    // shows its new state.
    if (close_interface)
        reject();
    else
        show_restaruant_map();
}

object_choice_result choose_object(const QString& type, int order_id, int object_id)
{
    // Any mode other than the three is refused with a message and an empty result.
    if (type != mode_use && type != mode_of && type != mode_create) {
        show_message(type == QLatin1String("game")
                         ? QStringLiteral("Карта зала для повременных тарифов пока недоступна в этой версии программы.")
                         : QStringLiteral("Неизвестный режим карты зала: ") + type);
        return {};
    }
    // Opened over a modal window (the designer from the settings), the map is modal too: a
    // window beside a modal one would take no taps.
    QWidget* modal = QApplication::activeModalWidget();
    TFM_OBJECT_DESIGN window(type, order_id, object_id, modal);
    int closed_with = 0;
    if (modal) {
        apply_window_mode(&window);
        closed_with = window.exec();
    } else {
        closed_with = show_form(&window, true);
    }
    // Anything but acceptance, such as Cancel, Exit or a failed read below, gives an empty result
    // whose chosen is false.
    if (closed_with != QDialog::Accepted)
        return {};
    object_choice_result result;
    if (const QString error = read_chosen_object(window.chosen_object_id(), result.object); !error.isEmpty()) {
        show_message(QStringLiteral("Ошибка при выборе стола... ") + error);
        return {};
    }
    result.chosen = true;
    return result;
}

void install_table_map()
{
    // The chooser returns nullopt when nothing was chosen, and otherwise the table's id, name and
    // service percent.
    set_table_map_chooser([](int order_id, int object_id) -> std::optional<object_choice> {
        const object_choice_result r = choose_object(mode_use, order_id, object_id);
        if (!r.chosen)
            return std::nullopt;
        return object_choice{r.object.id, r.object.name, r.object.service_percent};
    });
}
