#include "ui/window_mode.h"

#include "data/local_settings.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>

void apply_window_mode(QWidget* window)
{
    const bool windowed = get_local_setting(QStringLiteral("windowed")) == QLatin1String("1");
    Qt::WindowFlags flags = window->windowFlags() & ~(Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint
                                                      | Qt::WindowSystemMenuHint);
    if (windowed)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    else
        flags |= Qt::FramelessWindowHint;
    const bool was_visible = window->isVisible();
    window->setWindowFlags(flags);  // hides the window; show it again below
    // Maximising is the window manager's work; with none (a bare X server, a kiosk session) the
    // window would keep its own small size. It gets the screen's size itself as well.
    if (const QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    if (was_visible)
        window->showMaximized();
    else
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

namespace {
// Ends the wait when the window is hidden without a result.
class HideWatcher : public QObject {
public:
    HideWatcher(QDialog* window, QEventLoop* loop) : window_(window), loop_(loop) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Hide) {
            if (window_->result() == 0)
                window_->setResult(form_result_close);
            loop_->quit();
        }
        return false;
    }

private:
    QDialog* window_;
    QEventLoop* loop_;
};
}  // namespace

int show_form(QDialog* window, bool apply_mode)
{
    if (get_local_setting(QStringLiteral("showModal")) == QLatin1String("1"))
        return window->exec();

    window->setResult(0);
    if (apply_mode)
        apply_window_mode(window);
    window->setWindowModality(Qt::NonModal);
    window->show();
    window->raise();
    window->activateWindow();

    QEventLoop loop;
    HideWatcher watcher(window, &loop);
    QObject::connect(window, &QDialog::finished, &loop, &QEventLoop::quit);
    if (window->isVisible())
        loop.exec();
    window->removeEventFilter(&watcher);
    return window->result() == 0 ? form_result_close : window->result();
}
