#include "sales_ui/sales_menu_panel.h"

#include "data/workplace_config.h"
#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int max_buttons = 1024;
constexpr int gap_x = 3;
constexpr int gap_y = 5;
constexpr int margin = 5;

int button_width() { return workplace_config.btn_w > 0 ? workplace_config.btn_w : 125; }
int button_height() { return workplace_config.btn_h > 0 ? workplace_config.btn_h : 80; }

QFont button_font()
{
    const int size = workplace_config.btn_size > 0 ? workplace_config.btn_size : 12;
    QFont f = touch_font(size, true);
    if (!workplace_config.btn_font.isEmpty())
        f.setFamily(workplace_config.btn_font);
    return f;
}

menu_display_rules display_rules()
{
    return {workplace_config.warn_about_remains, workplace_config.warehouseid};
}

}  // namespace

SalesMenuPanel::SalesMenuPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_menu"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    auto* search_row = new QHBoxLayout;
    edt_search_ = new QLineEdit(this);
    edt_search_->setObjectName(QStringLiteral("edt_search"));
    edt_search_->setPlaceholderText(QStringLiteral("Поиск по названию"));
    edt_search_->setMinimumHeight(48);
    btn_search_ = new QPushButton(QStringLiteral("Х"), this);
    btn_search_->setObjectName(QStringLiteral("btn_search"));
    set_touch_min_size(btn_search_, 64, 56);
    btn_search_->setMaximumWidth(72);
    search_row->addWidget(edt_search_, 1);
    search_row->addWidget(btn_search_);
    v->addLayout(search_row);

    div_menu_ = new QWidget(this);
    div_menu_->setObjectName(QStringLiteral("div_menu"));
    v->addWidget(div_menu_, 1);
    pnl_no_menu_ = new QLabel(QStringLiteral("Возможно Вы не настроили товары для отображения!"), div_menu_);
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
    refresh_scroll_captions();

    connect(btn_up_scroll_, &QPushButton::clicked, this, &SalesMenuPanel::btn_up_scrollMouseUp);
    connect(btn_down_scroll_, &QPushButton::clicked, this, &SalesMenuPanel::btn_down_scrollMouseUp);
    connect(btn_search_, &QPushButton::clicked, this, &SalesMenuPanel::btn_searchClick);
    connect(edt_search_, &QLineEdit::textChanged, this, &SalesMenuPanel::search);
    connect(edt_search_, &QLineEdit::returnPressed, this, [this] { search(edt_search_->text()); });
}

void SalesMenuPanel::load_level(int parent_id)
{
    menu_context ctx = current_menu_context();
    menu_sql(ctx, menu_store_, parent_id);
    apply_price_type_to_menu(ctx, menu_store_, price_type_id_);
    cur_parent_id_ = parent_id;
    paging_.start(int(menu_store_.size()), button_count());
    construct_menu();
}

void SalesMenuPanel::search(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        load_level(0);
        return;
    }
    menu_context ctx = current_menu_context();
    menu_sql(ctx, menu_store_, 0, text.trimmed());
    apply_price_type_to_menu(ctx, menu_store_, price_type_id_);
    paging_.start(int(menu_store_.size()), button_count());
    construct_menu();
}

void SalesMenuPanel::btn_searchClick()
{
    const QSignalBlocker quiet(edt_search_);
    edt_search_->clear();
    load_level(0);
    emit done_with_tap();
}

void SalesMenuPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    initBlockMenu();
}

void SalesMenuPanel::initBlockMenu()
{
    qDeleteAll(buttons_);
    buttons_.clear();
    const int w = button_width();
    const int h = button_height();
    const int area_w = div_menu_->width();
    const int area_h = div_menu_->height();
    const int per_row = std::max(1, (area_w - margin) / (w + gap_x));
    // Spread what is left of the width over the buttons: larger targets, no ragged right edge.
    const int wide = std::max(w, (area_w - 2 * margin - (per_row - 1) * gap_x) / per_row);
    for (int n = 0; n < max_buttons; ++n) {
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
        caption->setGeometry(4, 2, wide - 8, h - 20);
        auto* badge = new QLabel(b);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(b, &QPushButton::clicked, this, [this, b] { menuClick(b->property("row").toInt()); });
        buttons_.append(b);
    }
    pnl_no_menu_->setGeometry(0, 0, area_w, std::min(area_h, 120));
    paging_.start(int(menu_store_.size()), button_count());
    construct_menu();
}

void SalesMenuPanel::refresh_scroll_captions()
{
    btn_up_scroll_->setText(paging_.up_caption());
    btn_down_scroll_->setText(paging_.down_caption());
}

void SalesMenuPanel::construct_menu()
{
    pnl_no_menu_->setVisible(menu_store_.isEmpty());
    for (QPushButton* b : buttons_)
        b->hide();
    int next = 0;
    for (int i = paging_.first_no; i <= paging_.last_no && i < menu_store_.size() && next < buttons_.size(); ++i) {
        QPushButton* b = buttons_.at(next++);
        b->setProperty("row", i);
        style_button(b, menu_store_.at(i));
        b->show();
    }
    refresh_scroll_captions();
}

void SalesMenuPanel::style_button(QPushButton* b, const menu_struct& row)
{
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
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #c9b98f; border-radius: 8px; "
                                    "min-width: 0px; min-height: 0px; padding: 0px; }"
                                    "QPushButton:pressed { background: #cfe1f3; }"
                                    "QLabel#caption { color: %2; background: transparent; }")
                         .arg(background, colour));
    auto* caption = b->findChild<QLabel*>(QStringLiteral("caption"));
    caption->setFont(button_font());
    caption->setText(text.caption);
    b->setAccessibleName(text.caption);
    b->setEnabled(look != menu_row_look::stopped_item);
    b->setProperty("stopped", look == menu_row_look::stopped_item);

    auto* badge = b->findChild<QLabel*>(QStringLiteral("badge"));
    badge->setVisible(!text.badge.isEmpty());
    badge->setText(text.badge);
    const QString badge_bg = text.stock_out ? QStringLiteral("black")
                           : workplace_config.warn_about_remains == 1 ? QStringLiteral("rgb(192,80,77)")
                                                                       : QStringLiteral("#1f6fb2");
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px; padding: 0px 4px; "
                                        "font-size: 10pt; font-weight: bold; }")
                             .arg(badge_bg));
    badge->adjustSize();
    badge->move(b->width() - badge->width() - 4, b->height() - badge->height() - 3);
}

void SalesMenuPanel::menuClick(int index)
{
    if (index < 0 || index >= menu_store_.size())
        return;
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
    if (paging_.page_up())
        construct_menu();
    emit done_with_tap();
}

void SalesMenuPanel::btn_down_scrollMouseUp()
{
    if (paging_.page_down(int(menu_store_.size())))
        construct_menu();
    emit done_with_tap();
}
