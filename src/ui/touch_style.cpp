/*
 * Installs the program-wide touch look on a QApplication: Fusion style, a light palette built from
 * four fixed colours, the DejaVu Sans base font and the style sheet read from the touch resource.
 * set_touch_role and set_touch_min_size then adjust single widgets once the sheet is in place.
 */
#include "ui/touch_style.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

const QColor ink(0x1f, 0x29, 0x33);
const QColor paper(0xf3, 0xf5, 0xf7);
const QColor accent(0x1f, 0x6f, 0xb2);
const QColor muted(0x9a, 0xa5, 0xb1);

QPalette calm_palette()
{
    QPalette p;
    p.setColor(QPalette::Window, paper);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf6, 0xf8, 0xfa));
    p.setColor(QPalette::Text, ink);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, ink);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    p.setColor(QPalette::ToolTipText, ink);
    p.setColor(QPalette::PlaceholderText, QColor(0x7b, 0x87, 0x94));
    // Disabled labels, text and button captions all turn grey, whatever their enabled colour.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

}  // namespace

QFont touch_font(int point_size, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"), point_size);
    f.setBold(bold);
    return f;
}

QString touch_style_sheet()
{
    QFile f(QStringLiteral(":/ui/touch.qss"));
    // A missing or unreadable resource yields an empty sheet, so the program runs with palette and
    // font alone.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll());
}

void apply_touch_style(QApplication& app)
{
    // The sheet lives in this static library; without the explicit init the linker may drop it.
    Q_INIT_RESOURCE(touch);
    // If Fusion cannot be created, the current style is kept.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(calm_palette());
    app.setFont(touch_font(touch_base_font_pt));
    app.setStyleSheet(touch_style_sheet());
}

void set_touch_role(QWidget* w, const char* role)
{
    if (!w)
        return;
    w->setProperty(touch_role_property, QString::fromLatin1(role));
    // Style sheets match dynamic properties only when the widget is polished again.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

void set_touch_min_size(QWidget* w, int width, int height)
{
    if (!w)
        return;
    w->setMinimumSize(width, height);
    // This replaces any sheet the widget had; for 300 by 70 it sets "min-width: 300px; min-height:
    // 70px;".
    w->setStyleSheet(QStringLiteral("min-width: %1px; min-height: %2px;").arg(width).arg(height));
}
