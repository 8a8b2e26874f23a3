/*
 * Gives a prompt its look: paint_prompt_frame draws a solid accent border inside the prompt's own
 * rect. ScreenDimmer lays a translucent Shade over each other visible top-level window for as long
 * as the dimmer object lives. Each Shade follows its window's size through an event filter.
 */
#include "ui/prompt_look.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

// Keeps a shade over the whole of its window when the window changes size under it.
class Shade final : public QWidget {
public:
    explicit Shade(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("dim_shade"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(16, 24, 32, 120);"));
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Returns false so the window still handles its own resize.
        return false;
    }
};

}  // namespace

void paint_prompt_frame(QWidget* prompt)
{
    constexpr int width = 3;
    const QColor accent(0x1f, 0x6f, 0xb2);
    QPainter p(prompt);
    const QRect r = prompt->rect();
    p.fillRect(QRect(r.left(), r.top(), r.width(), width), accent);
    // r.bottom() is top + height - 1, so for a 100 px high prompt the bottom strip covers rows 97
    // to 99.
    p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), accent);
    p.fillRect(QRect(r.left(), r.top(), width, r.height()), accent);
    p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), accent);
}

ScreenDimmer::ScreenDimmer(const QWidget* prompt)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Popups and tooltips are left undimmed, as are hidden windows and the prompt itself.
        if (window == prompt || !window->isVisible() || type == Qt::Popup || type == Qt::ToolTip)
            continue;
        shades_.append(new Shade(window));
    }
}

ScreenDimmer::~ScreenDimmer()
{
    for (const QPointer<QWidget>& shade : std::as_const(shades_))
        delete shade.data();  // gone already when its window was
}
