/*
 * Draws a push button's text cut to the width the style's contents rectangle leaves, ending in an
 * ellipsis, while text() keeps the whole string; paintEvent takes the shortened text from
 * shown_text, which measures text_room.
 */
#include "sales_ui/elided_button.h"

#include "ui/touch_style.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ElidedButton::ElidedButton(QWidget* parent) : QPushButton(parent) { setProperty(touch_elides_property, true); }

// Width inside the button's border and padding (the style sheet's box model included).
int ElidedButton::text_room() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
}

QString ElidedButton::shown_text() const { return fontMetrics().elidedText(text(), Qt::ElideRight, text_room()); }

void ElidedButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the option's copy is shortened, so text() still returns the full string.
    option.text = shown_text();
    painter.drawControl(QStyle::CE_PushButton, option);
}
