/*
 * Builds and drives the hint window: a scrollable, word-wrapped label for the current page, a
 * prev/next row with a counter, and a single-shot timer that hides the window show_ms after it is
 * shown. set_pages replaces the pages and goes to page 0. show_page clamps the index, updates the
 * buttons and resizes through fit_size. popup_at places the window inside the screen and starts
 * the timer, and flipping pages while visible restarts it.
 */
#include "ui/hint_popup.h"

#include "ui/touch_style.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

HintPopup::HintPopup(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("hint_popup"));
    // Tool, frameless and on top, and shown without activation, so the popup does not take focus
    // from the window underneath.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#hint_popup { background: #fffbe6; border: 2px solid #c9b458; border-radius: 6px; }"
                                 "#hint_popup QLabel { background: transparent; }"));

    // DejaVu Sans in place of the original Trebuchet MS; 12 pt rather than 10 so a hint is
    // readable on a 1920x1080 panel at arm's length.
    const QFont font = touch_font(12);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("hint_text"));
    text_->setFont(font);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::AutoText);
    text_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // External opening is off so that a click goes through linkActivated to open_link, which hides
    // the popup first.
    text_->setOpenExternalLinks(false);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(text_, &QLabel::linkActivated, this, &HintPopup::open_link);

    area_ = new QScrollArea(this);
    // The label is the scroll area's widget; fit_size sets the area's size, and the page scrolls
    // only vertically.
    area_->setWidget(text_);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);

    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("hint_counter"));
    counter_->setFont(font);
    counter_->setAlignment(Qt::AlignCenter);

    prev_ = new QPushButton(QStringLiteral("◀"), this);
    prev_->setObjectName(QStringLiteral("hint_prev"));
    next_ = new QPushButton(QStringLiteral("▶"), this);
    next_->setObjectName(QStringLiteral("hint_next"));
    for (QPushButton* b : {prev_, next_}) {
        // Buttons take no focus, so tapping them does not move focus into the popup.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(font);
        set_touch_min_size(b, 64, 48);
    }
    // show_page clamps, so a press past either end stays on the first or last page.
    connect(prev_, &QPushButton::clicked, this, [this] { show_page(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { show_page(current_ + 1); });

    hide_timer_ = new QTimer(this);
    hide_timer_->setObjectName(QStringLiteral("hint_timer"));
    // Single-shot: popup_at and show_page restart it, and each countdown hides the window once.
    hide_timer_->setSingleShot(true);
    hide_timer_->setInterval(show_ms);
    connect(hide_timer_, &QTimer::timeout, this, &QWidget::hide);

    auto* nav = new QHBoxLayout;
    nav->addWidget(prev_);
    nav->addWidget(counter_, 1);
    nav->addWidget(next_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 10, 12, 10);
    main->setSpacing(8);
    main->addWidget(area_, 1);
    main->addLayout(nav);
}

void HintPopup::set_pages(const QStringList& messages)
{
    pages_ = messages;
    show_page(0);
}

void HintPopup::show_page(int index)
{
    // With no pages the text and counter are cleared and both buttons disabled; current_ and the
    // visibility are left as they were.
    if (pages_.isEmpty()) {
        text_->clear();
        counter_->clear();
        prev_->setEnabled(false);
        next_->setEnabled(false);
        return;
    }
    // With 3 pages an index of 5 shows the third page as "3 of 3", with next disabled.
    current_ = std::clamp(index, 0, int(pages_.size()) - 1);
    text_->setText(pages_.at(current_));
    counter_->setText(QStringLiteral("%1 of %2").arg(current_ + 1).arg(pages_.size()));
    prev_->setEnabled(current_ > 0);
    next_->setEnabled(current_ + 1 < pages_.size());
    // A single page hides both buttons.
    prev_->setVisible(pages_.size() > 1);
    next_->setVisible(pages_.size() > 1);
    fit_size();
    // Reading another page is a sign of interest: give it the full time again.
    if (isVisible())
        hide_timer_->start();
}

// Grows with the text up to the largest allowed size; beyond that the page scrolls.
void HintPopup::fit_size()
{
    // Polishing first makes the size hints below reflect the style sheet and fonts.
    ensurePolished();
    const QMargins m = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int nav_height = std::max(prev_->sizeHint().height(), counter_->sizeHint().height());
    // With the 12 px side margins the text may be at most 500 - 24 = 476 wide; the height room
    // also leaves out the top and bottom margins, the spacing and the button row.
    const int room_width = max_width - m.left() - m.right();
    const int room_height = max_height - m.top() - m.bottom() - spacing - nav_height;

    // A short text is still laid out 240 wide; a long one is capped at the room and wrapped, and
    // heightForWidth gives its height at that width.
    int text_width = std::clamp(text_->sizeHint().width(), 240, room_width);
    int text_height = text_->heightForWidth(text_width);
    int area_width = text_width;
    // When the text is too tall, the width leaves room for the vertical scroll bar beside it and
    // the height is capped, so the rest scrolls.
    if (text_height > room_height) {
        const int bar = area_->verticalScrollBar()->sizeHint().width();
        text_width = std::min(text_width, room_width - bar);
        area_width = text_width + bar;
        text_height = room_height;
    }
    area_->setFixedSize(area_width, text_height);
    // adjustSize fits the window to the fixed area and the button row; the resize keeps the result
    // within 500 by 450.
    adjustSize();
    resize(std::min(width(), max_width), std::min(height(), max_height));
}

void HintPopup::popup_at(const QPoint& pos)
{
    if (pages_.isEmpty()) {
        hide();
        return;
    }
    QPoint p = pos;
    // The screen under pos is used, or the primary one when pos is on none; with no screen at all
    // the point is used as given.
    if (QScreen* s = QGuiApplication::screenAt(pos) ? QGuiApplication::screenAt(pos) : QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // The window is kept inside the available area; when it is wider or taller than the
        // screen, its left or top edge sits on the screen's edge.
        p.setX(std::clamp(p.x(), r.left(), std::max(r.left(), r.right() - width())));
        p.setY(std::clamp(p.y(), r.top(), std::max(r.top(), r.bottom() - height())));
    }
    // The page is not changed here; whichever page set_pages or show_page left current is shown.
    move(p);
    show();
    raise();
    // Each call restarts the full show_ms countdown.
    hide_timer_->start();
}

void HintPopup::open_link(const QString& link)
{
    // The popup hides before the link is handed to the system's handler.
    hide();
    QDesktopServices::openUrl(QUrl(link));
}
