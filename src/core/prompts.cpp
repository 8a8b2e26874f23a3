#include "core/prompts.h"

#include "core/program_log.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Used when no window can ask (batch tools, a start before the windows exist): nobody can
// answer, so every question is declined and written to the program log.
class UnattendedPrompts final : public Prompts {
public:
    bool show_message(const QString& text, const QString& mode, bool, int, int) override
    {
        add_log(QStringLiteral("[без окна] ") + text + (mode.isEmpty() ? QString() : QStringLiteral(" [") + mode + ']'));
        return false;
    }
    QString ask_keyboard_input(const QString& initial, bool, const QString& caption, bool) override
    {
        add_log(QStringLiteral("[без окна] ") + caption);
        return initial;
    }
    QString ask_virtual_keyboard(bool) override { return {}; }
    void show_info(const QString& text) override { add_log(QStringLiteral("[без окна] ") + text); }
    void hide_info() override {}
    void show_hint_popup(const QStringList&) override {}
};

UnattendedPrompts unattended;
Prompts* current = &unattended;

// Windows live on the window thread. A prompt asked from a background thread (the
// synchronisation) is shown there, and the asking thread waits for the answer.
template <class F>
auto on_window_thread(F ask)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    decltype(ask()) answer{};
    QMetaObject::invokeMethod(app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

template <class F>
void on_window_thread_void(F action)
{
    on_window_thread([&] {
        action();
        return true;
    });
}

}  // namespace

void set_prompts(Prompts* p) { current = p ? p : &unattended; }
Prompts& prompts() { return *current; }

bool show_message(const QString& text, const QString& mode, bool auto_close, int sound, int close_after_ms)
{
    return on_window_thread([&] { return current->show_message(text, mode, auto_close, sound, close_after_ms); });
}

bool ask_yes_no(const QString& text) { return show_message(text, QStringLiteral("dlg"), false, sound_question, 0); }

QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption, bool fraction_mode)
{
    return on_window_thread([&] { return current->ask_keyboard_input(initial, password_mode, caption, fraction_mode); });
}

QString ask_virtual_keyboard(bool password_mode)
{
    return on_window_thread([password_mode] { return current->ask_virtual_keyboard(password_mode); });
}
void show_info(const QString& text)
{
    on_window_thread_void([&] { current->show_info(text); });
}
void hide_info()
{
    on_window_thread_void([] { current->hide_info(); });
}
void show_hint_popup(const QStringList& messages)
{
    on_window_thread_void([&] { current->show_hint_popup(messages); });
}
