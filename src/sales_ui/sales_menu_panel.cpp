/*
 * Shows the sales menu either as pages of tile buttons in div_menu_ or as one scrolling table. The
 * two views share one stacked widget, one tab bar and one list of rows, menu_store_. load_level()
 * fills menu_store_ with a level's rows and search() with matches; both then restart paging_ and
 * call show_rows(), which draws whichever view is current. The buttons are built by
 * initBlockMenu() on each resize of div_menu_ and only relabelled by construct_menu(), each button
 * carrying its row index in a property. A tap on a group loads that level, a tap on an item
 * outside the stop list emits item_clicked, and every handled tap ends with done_with_tap.
 */
#include "sales_ui/sales_menu_panel.h"

#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "sales/menu_levels.h"
#include "sales/menu_search.h"
#include "ui/touch_style.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Upper bound on the tiles built for one area, whatever its size.
constexpr int max_buttons = 1024;
// Spacing in pixels: between columns, between rows, and around the tile area.
constexpr int gap_x = 3;
constexpr int gap_y = 5;
constexpr int margin = 5;

// Workplace settings of zero or less fall back to 125 by 80 pixels per tile, before scaling.
int button_width() { return workplace_config.btn_w > 0 ? workplace_config.btn_w : 125; }
int button_height() { return workplace_config.btn_h > 0 ? workplace_config.btn_h : 80; }

// The tile sizes and the font are those of the panel at 1024x768; where the panel has more room
// (a large screen) tiles and font grow with it, so the menu fills the panel and reads from afar.
double tile_scale(QSize area)
{
    constexpr double reference_width = 400;
    constexpr double reference_height = 420;
    constexpr double largest = 1.8;
    // The smaller of the two ratios wins, clamped to 1.0–1.8. An 800x630 area gives 2.0 and 1.5,
    // so 1.5; a 300x400 area stays at 1.0; a 1000x900 area is capped at 1.8.
    return std::clamp(std::min(area.width() / reference_width, area.height() / reference_height), 1.0, largest);
}

QFont button_font(double scale)
{
    const int size = workplace_config.btn_size > 0 ? workplace_config.btn_size : 12;
    // The point size rounds to nearest: 12 at scale 1.5 gives 18, and at 1.8 gives 21.6, so 22.
    QFont f = touch_font(int(size * scale + 0.5), true);
    // A configured family replaces the default one; size and boldness stay.
    if (!workplace_config.btn_font.isEmpty())
        f.setFamily(workplace_config.btn_font);
    return f;
}

// A style sheet is parsed and the widget and its children polished again on every set, even
// of the same text: most buttons of a level shown again keep their look.
void set_style_sheet(QWidget* w, const QString& sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

menu_display_rules display_rules()
{
    // Both settings are read afresh on each call, so a change in workplace_config shows on the
    // next redraw.
    return {workplace_config.warn_about_remains, workplace_config.warehouseid};
}

// Each value is both the tab index in pc_menu_view_ and the page index in views_, since both are
// filled in the same order.
constexpr int view_buttons = 0;
constexpr int view_list = 1;
constexpr int list_row_height = 56;  // a finger-sized row

// The list view's search kinds, in the order of menu_search_type.
const QStringList& search_type_names()
{
    static const QStringList names{QStringLiteral("Наименование"), QStringLiteral("Штрих-код"),
                                   QStringLiteral("PLU-код"), QStringLiteral("Код товара"), QStringLiteral("Артикул")};
    return names;
}

void paint_cell(QTableWidgetItem* cell, const QColor& background, const QColor& text)
{
    cell->setBackground(background);
    cell->setForeground(text);
}

}  // namespace

SalesMenuPanel::SalesMenuPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_menu"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    pc_menu_view_ = new QTabBar(this);
    pc_menu_view_->setObjectName(QStringLiteral("pc_menu_view"));
    pc_menu_view_->addTab(QStringLiteral("Меню блоками"));
    pc_menu_view_->addTab(QStringLiteral("Меню списком"));
    pc_menu_view_->setExpanding(true);
    pc_menu_view_->setFont(touch_font(13, true));
    pc_menu_view_->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 44px; padding: 0px 12px; }"));
    v->addWidget(pc_menu_view_);

    auto* search_row = new QHBoxLayout;
    cmb_search_type_ = new QComboBox(this);
    cmb_search_type_->setObjectName(QStringLiteral("cmb_search_type"));
    cmb_search_type_->addItems(search_type_names());
    cmb_search_type_->setMinimumHeight(48);
    search_row->addWidget(cmb_search_type_);
    edt_search_ = new QLineEdit(this);
    edt_search_->setObjectName(QStringLiteral("edt_search"));
    edt_search_->setPlaceholderText(QStringLiteral("Поиск по названию"));
    edt_search_->setMinimumHeight(48);
    btn_search_ = new QPushButton(QStringLiteral("Х"), this);
    btn_search_->setObjectName(QStringLiteral("btn_search"));
    set_touch_min_size(btn_search_, 64, 56);
    btn_search_->setMaximumWidth(72);
    // A touch screen has no keys to type a name with: the on-screen keyboard types it.
    btn_keyboard_ = new QPushButton(QStringLiteral("⌨"), this);
    btn_keyboard_->setObjectName(QStringLiteral("Image2"));
    btn_keyboard_->setFocusPolicy(Qt::NoFocus);
    set_touch_min_size(btn_keyboard_, 64, 56);
    btn_keyboard_->setMaximumWidth(72);
    search_row->addWidget(edt_search_, 1);
    search_row->addWidget(btn_keyboard_);
    search_row->addWidget(btn_search_);
    v->addLayout(search_row);

    views_ = new QStackedWidget(this);
    v->addWidget(views_, 1);
    div_menu_ = new QWidget(views_);
    div_menu_->setObjectName(QStringLiteral("div_menu"));
    views_->addWidget(div_menu_);
    // Resizes of the tile area reach eventFilter, which rebuilds the buttons.
    div_menu_->installEventFilter(this);
    grid_list_menu_ = new QTableWidget(views_);
    grid_list_menu_->setObjectName(QStringLiteral("grid_list_menu"));
    grid_list_menu_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_list_menu_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_list_menu_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_list_menu_->setWordWrap(true);
    grid_list_menu_->verticalHeader()->hide();
    grid_list_menu_->verticalHeader()->setMinimumSectionSize(list_row_height);
    grid_list_menu_->verticalHeader()->setDefaultSectionSize(list_row_height);
    grid_list_menu_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    views_->addWidget(grid_list_menu_);
    // Over both views: the list shows it as well as the buttons.
    pnl_no_menu_ = new QLabel(QStringLiteral("Возможно Вы не настроили товары для отображения!"), views_);
    pnl_no_menu_->setObjectName(QStringLiteral("pnl_no_menu"));
    pnl_no_menu_->setWordWrap(true);
    pnl_no_menu_->setAlignment(Qt::AlignCenter);
    set_touch_role(pnl_no_menu_, "warning");
    pnl_no_menu_->hide();

    auto* scroll_row = new QHBoxLayout;
    btn_up_scroll_ = new QPushButton(this);
    btn_up_scroll_->setObjectName(QStringLiteral("btn_up_scroll"));
    btn_down_scroll_ = new QPushButton(this);
    btn_down_scroll_->setObjectName(QStringLiteral("btn_down_scroll"));
    for (QPushButton* b : {btn_up_scroll_, btn_down_scroll_}) {
        b->setMinimumHeight(64);
        b->setFont(touch_font(14, true));
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; }"));
        scroll_row->addWidget(b, 1);
    }
    v->addLayout(scroll_row);
    // Captions come from paging_ before any rows are loaded.
    refresh_scroll_captions();

    // The saved view is restored; any value other than the list opens the buttons.
    show_view(workplace_config.menuType == view_list ? view_list : view_buttons);

    connect(btn_up_scroll_, &QPushButton::clicked, this, &SalesMenuPanel::btn_up_scrollMouseUp);
    connect(btn_down_scroll_, &QPushButton::clicked, this, &SalesMenuPanel::btn_down_scrollMouseUp);
    connect(btn_search_, &QPushButton::clicked, this, &SalesMenuPanel::btn_searchClick);
    connect(btn_keyboard_, &QPushButton::clicked, this, &SalesMenuPanel::keyboard_asked);
    // Each edit searches at once. Enter and a change of search kind run the same search again with
    // the current text.
    connect(edt_search_, &QLineEdit::textChanged, this, &SalesMenuPanel::search);
    connect(edt_search_, &QLineEdit::returnPressed, this, [this] { search(edt_search_->text()); });
    connect(cmb_search_type_, &QComboBox::currentIndexChanged, this, [this] { search(edt_search_->text()); });
    connect(pc_menu_view_, &QTabBar::currentChanged, this, &SalesMenuPanel::pc_menu_viewChange);
    // A touch screen has no double click: one tap on a row does what a tap on its button does.
    connect(grid_list_menu_, &QTableWidget::cellClicked, this, [this](int row, int) { menuClick(row); });
}

int SalesMenuPanel::view() const
{
    return views_->currentIndex();
}

void SalesMenuPanel::pc_menu_viewChange(int view)
{
    // Indices other than the two views are ignored.
    if (view != view_buttons && view != view_list)
        return;
    workplace_config.menuType = view;
    // Kept both in memory and in the local settings, so the next panel built opens in this view.
    set_local_setting(QStringLiteral("menuType"), QString::number(view));
    show_view(view);
    // The button view searches names only: a code typed for the list would find nothing there.
    search(edt_search_->text());
}

void SalesMenuPanel::show_view(int view)
{
    {
        // Blocked so that setting the tab here emits no currentChanged. Otherwise
        // pc_menu_viewChange would run again, save the setting and search again.
        const QSignalBlocker quiet(pc_menu_view_);
        pc_menu_view_->setCurrentIndex(view);
    }
    views_->setCurrentIndex(view);
    // Only the list searches by codes; the list scrolls, so it has no pages.
    cmb_search_type_->setVisible(search_shown_ && view == view_list);
    btn_up_scroll_->setVisible(view == view_buttons);
    btn_down_scroll_->setVisible(view == view_buttons);
}

void SalesMenuPanel::set_search_shown(bool shown)
{
    search_shown_ = shown;
    edt_search_->setVisible(shown);
    btn_keyboard_->setVisible(shown);
    btn_search_->setVisible(shown);
    // The kind chooser appears only when search is shown and the list is current; show_view keeps
    // the same rule.
    cmb_search_type_->setVisible(shown && view() == view_list);
}

void SalesMenuPanel::show_rows()
{
    if (view() == view_list)
        construct_menu_list();
    else
        construct_menu();
}

void SalesMenuPanel::load_level(int parent_id)
{
    // Rows are read for the parent, priced with price_type_id_, and only then is paging restarted
    // at the new count and the view drawn.
    menu_context ctx = current_menu_context();
    menu_level(ctx, menu_store_, parent_id);
    apply_price_type_to_menu(ctx, menu_store_, price_type_id_);
    // The names the search walks are read meanwhile, off the window thread.
    prepare_menu_search(ctx);
    // Only a level load records its parent; a search leaves cur_parent_id_ as it was.
    cur_parent_id_ = parent_id;
    paging_.start(int(menu_store_.size()), button_count());
    show_rows();
}

void SalesMenuPanel::search(const QString& text)
{
    // Blank or space-only text returns to the top level, parent 0.
    if (text.trimmed().isEmpty()) {
        load_level(0);
        return;
    }
    menu_context ctx = current_menu_context();
    // The button view always searches by name. The list uses the chosen kind, whose combo index is
    // cast straight to menu_search_type.
    const auto type = view() == view_list ? menu_search_type(cmb_search_type_->currentIndex()) : menu_search_type::name;
    // Matches are sought under parent 0 with the trimmed text.
    menu_sql(ctx, menu_store_, 0, text.trimmed(), type);
    apply_price_type_to_menu(ctx, menu_store_, price_type_id_);
    paging_.start(int(menu_store_.size()), button_count());
    show_rows();
}

void SalesMenuPanel::set_search_text(const QString& text)
{
    edt_search_->setText(text);
}

void SalesMenuPanel::btn_searchClick()
{
    // Blocked so clear() does not fire textChanged into search(), which would load level 0 a
    // second time.
    const QSignalBlocker quiet(edt_search_);
    edt_search_->clear();
    load_level(0);
    emit done_with_tap();
}

bool SalesMenuPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The buttons are laid out for the area they have: rebuilt whenever the area changes size.
    if (watched == div_menu_ && event->type() == QEvent::Resize)
        initBlockMenu();
    return QWidget::eventFilter(watched, event);
}

void SalesMenuPanel::initBlockMenu()
{
    // Old buttons are deleted together with their caption and badge children before the new set is
    // laid out.
    qDeleteAll(buttons_);
    buttons_.clear();
    tile_scale_ = tile_scale(div_menu_->size());
    const int w = int(button_width() * tile_scale_);
    const int h = int(button_height() * tile_scale_);
    const int area_w = div_menu_->width();
    const int area_h = div_menu_->height();
    // In an 800x600 area the scale is 1.43, giving tiles of 178 by 114. per_row is then 795 / 181
    // = 4, and wide is (800 - 10 - 9) / 4 = 195. At least one column is kept even when a tile is
    // wider than the area.
    const int per_row = std::max(1, (area_w - margin) / (w + gap_x));
    // Spread what is left of the width over the buttons: larger targets, no ragged right edge.
    const int wide = std::max(w, (area_w - 2 * margin - (per_row - 1) * gap_x) / per_row);
    for (int n = 0; n < max_buttons; ++n) {
        // Rows are added until a tile would pass the bottom edge. In the 800x600 case the fifth
        // row ends at 595 and the sixth would start at 600, so 20 buttons are built.
        const int top = margin + (n / per_row) * (h + gap_y);
        if (top + h > area_h)
            break;
        const int left = margin + (n % per_row) * (wide + gap_x);
        auto* b = new QPushButton(div_menu_);
        b->setObjectName(QStringLiteral("btn_menu_%1").arg(n));
        b->setGeometry(left, top, wide, h);
        // A push button cannot wrap its text; long names wrap in a label laid over it.
        auto* caption = new QLabel(b);
        caption->setObjectName(QStringLiteral("caption"));
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setGeometry(4, 2, wide - 8, h - 24);  // above the price badge
        auto* badge = new QLabel(b);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The row is read from the button's property at tap time, because construct_menu()
        // reassigns it on every page.
        connect(b, &QPushButton::clicked, this, [this, b] { menuClick(b->property("row").toInt()); });
        buttons_.append(b);
    }
    // The empty-menu notice covers at most the top 120 pixels and is raised above the new buttons.
    pnl_no_menu_->setGeometry(0, 0, area_w, std::min(area_h, 120));
    pnl_no_menu_->raise();
    // Paging is restarted with the new button count before drawing.
    paging_.start(int(menu_store_.size()), button_count());
    show_rows();
}

void SalesMenuPanel::refresh_scroll_captions()
{
    btn_up_scroll_->setText(paging_.up_caption());
    btn_down_scroll_->setText(paging_.down_caption());
}

void SalesMenuPanel::construct_menu()
{
    // The notice shows only when no rows are loaded, in either view.
    pnl_no_menu_->setVisible(menu_store_.isEmpty());
    int next = 0;
    // Buttons are filled in order with rows first_no through last_no of paging_, stopping early at
    // the end of menu_store_ or of the buttons.
    for (int i = paging_.first_no; i <= paging_.last_no && i < menu_store_.size() && next < buttons_.size(); ++i) {
        QPushButton* b = buttons_.at(next++);
        b->setProperty("row", i);
        style_button(b, menu_store_.at(i));
        b->show();
    }
    // Buttons left over on a short last page are hidden, not deleted.
    for (; next < buttons_.size(); ++next)
        buttons_.at(next)->hide();
    refresh_scroll_captions();
}

void SalesMenuPanel::construct_menu_list()
{
    const menu_display_rules rules = display_rules();
    const QStringList header = menu_list_header(rules);
    pnl_no_menu_->setVisible(menu_store_.isEmpty());
    // The table is rebuilt whole on each call: contents cleared, columns and rows set again, then
    // every cell created.
    grid_list_menu_->clear();
    grid_list_menu_->setColumnCount(int(header.size()));
    grid_list_menu_->setHorizontalHeaderLabels(header);
    grid_list_menu_->setRowCount(int(menu_store_.size()));
    // The list uses the same scaled font as the tiles.
    grid_list_menu_->setFont(button_font(tile_scale_));
    QHeaderView* columns = grid_list_menu_->horizontalHeader();
    // The name column takes the spare width; the other columns fit their contents.
    columns->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header.size(); ++c)
        columns->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    const QColor cream(0xff, 0xf8, 0xe7);
    const QColor path_blue(28, 152, 204);
    const QColor group_grey(148, 148, 148);
    const QColor stock_red(192, 80, 77);
    for (int i = 0; i < menu_store_.size(); ++i) {
        const menu_struct& row = menu_store_.at(i);
        const menu_list_row line = menu_list_line(row, rules);
        // Cells are taken from this list by column index; the header decides how many are used.
        const QStringList texts{line.name, line.price, line.stock};
        for (int c = 0; c < header.size(); ++c) {
            auto* cell = new QTableWidgetItem(texts.at(c));
            if (c > 0)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_list_menu_->setItem(i, c, cell);
        }
        QTableWidgetItem* name = grid_list_menu_->item(i, 0);
        // Groups paint every cell white on blue or grey. Items paint cream first, then override
        // the name cell for stop-listed rows and the stock column when there is one.
        switch (row_look(row)) {
        case menu_row_look::path_group:
        case menu_row_look::group: {
            const QColor bg = row_look(row) == menu_row_look::path_group ? path_blue : group_grey;
            for (int c = 0; c < header.size(); ++c)
                paint_cell(grid_list_menu_->item(i, c), bg, Qt::white);
            break;
        }
        case menu_row_look::item:
        case menu_row_look::stopped_item:
            for (int c = 0; c < header.size(); ++c)
                paint_cell(grid_list_menu_->item(i, c), cream, Qt::black);
            if (row.in_stop_list == 1)
                paint_cell(name, Qt::black, Qt::white);
            if (header.size() > 2)
                paint_cell(grid_list_menu_->item(i, 2), line.stock_out ? QColor(Qt::black) : cream,
                           line.stock_out ? QColor(Qt::white) : stock_red);
            break;
        }
    }
    grid_list_menu_->resizeRowsToContents();
    // Each rebuild returns the view to the first row.
    grid_list_menu_->scrollToTop();
}

void SalesMenuPanel::style_button(QPushButton* b, const menu_struct& row)
{
    // Stopped items are painted grey like groups and disabled, so only the list view can pass taps
    // on them, and menuClick ignores those.
    const menu_row_look look = row_look(row);
    const menu_button_text text = menu_button(row, display_rules());
    QString background = QStringLiteral("#fff8e7");  // cream
    QString colour = QStringLiteral("#1f2933");
    switch (look) {
    case menu_row_look::path_group:
        background = QStringLiteral("rgb(28,152,204)");
        colour = QStringLiteral("white");
        break;
    case menu_row_look::group:
    case menu_row_look::stopped_item:
        background = QStringLiteral("rgb(148,148,148)");
        colour = QStringLiteral("white");
        break;
    case menu_row_look::item:
        break;
    }
    // Goes through set_style_sheet, so a button showing a row with the same look keeps its sheet
    // without parsing it again.
    set_style_sheet(b, QStringLiteral("QPushButton { background: %1; border: 1px solid #c9b98f; border-radius: 8px; "
                                      "min-width: 0px; min-height: 0px; padding: 0px; }"
                                      "QPushButton:pressed { background: #cfe1f3; }"
                                      "QLabel#caption { color: %2; background: transparent; }")
                           .arg(background, colour));
    auto* caption = b->findChild<QLabel*>(QStringLiteral("caption"));
    const QFont font = button_font(tile_scale_);
    // The font is set only when it differs, for the same reason as the style sheet.
    if (caption->font() != font)
        caption->setFont(font);
    caption->setText(text.caption);
    b->setAccessibleName(text.caption);
    b->setEnabled(look != menu_row_look::stopped_item);
    b->setProperty("stopped", look == menu_row_look::stopped_item);

    auto* badge = b->findChild<QLabel*>(QStringLiteral("badge"));
    badge->setVisible(!text.badge.isEmpty());
    badge->setText(text.badge);
    // Badge colour: black when stock is out, otherwise red when warn_about_remains is 1, otherwise
    // blue.
    const QString badge_bg = text.stock_out ? QStringLiteral("black")
                           : workplace_config.warn_about_remains == 1 ? QStringLiteral("rgb(192,80,77)")
                                                                       : QStringLiteral("#1f6fb2");
    set_style_sheet(badge, QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px; padding: 0px 4px; "
                                          "font-size: 10pt; font-weight: bold; }")
                               .arg(badge_bg));
    // The badge is sized to its text first, then pinned 4 pixels from the right and 3 from the
    // bottom of the button.
    badge->adjustSize();
    badge->move(b->width() - badge->width() - 4, b->height() - badge->height() - 3);
}

void SalesMenuPanel::menuClick(int index)
{
    // Out-of-range indices such as -1 return without emitting anything.
    if (index < 0 || index >= menu_store_.size())
        return;
    // Copied, so it stays valid when load_level refills menu_store_.
    const menu_struct row = menu_store_.at(index);
    if (row.isgroup == 1) {
        load_level(row.pos_id);
    } else if (row.in_stop_list != 1) {
        emit item_clicked(row);
    }
    emit done_with_tap();
}

void SalesMenuPanel::btn_up_scrollMouseUp()
{
    // Redrawn only when paging_ reports that the page moved; the tap is reported either way.
    if (paging_.page_up())
        construct_menu();
    emit done_with_tap();
}

void SalesMenuPanel::btn_down_scrollMouseUp()
{
    // Same as paging up, with the row count handed to paging_.
    if (paging_.page_down(int(menu_store_.size())))
        construct_menu();
    emit done_with_tap();
}
