#include "ui/touch_prompts.h"

#include "ui/hint_popup.h"
#include "ui/info_window.h"
#include "ui/keypad_window.h"
#include "ui/message_window.h"
#include "ui/virtual_keyboard.h"

#include <QCoreApplication>
#include <QCursor>

TouchPrompts::~TouchPrompts()
{
    delete keypad_;
    delete info_;
    delete hint_;
}

TFM_KEY_BOARD* TouchPrompts::keypad_window() const { return keypad_; }
TFM_INF_FORM* TouchPrompts::info_window() const { return info_; }
HintPopup* TouchPrompts::hint_popup() const { return hint_; }

bool TouchPrompts::show_message(const QString& text, const QString& mode, bool auto_close, int sound,
                                int close_after_ms)
{
    return TFM_MESSAGE::ask(text, mode, auto_close, sound, close_after_ms);
}

QString TouchPrompts::ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                                         bool fraction_mode)
{
    if (!keypad_)
        keypad_ = new TFM_KEY_BOARD;
    // A prompt asked while the keypad is already open (from a timer, say) gets a window of its own
    // rather than re-entering the open one and wiping its field.
    if (keypad_->isVisible()) {
        TFM_KEY_BOARD nested;
        return nested.ask(initial, password_mode, caption, fraction_mode);
    }
    return keypad_->ask(initial, password_mode, caption, fraction_mode);
}

QString TouchPrompts::ask_virtual_keyboard(bool password_mode) { return TFM_VIRTUAL_BOARD::ask(password_mode); }

void TouchPrompts::show_info(const QString& text)
{
    delete info_;
    info_ = new TFM_INF_FORM;
    info_->set_text(text);
    info_->show();
    info_->raise();
    // The caller usually starts a long step right away; let the window paint first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TouchPrompts::hide_info()
{
    if (!info_)
        return;
    info_->close();
    delete info_;
}

void TouchPrompts::show_hint_popup(const QStringList& messages)
{
    if (!hint_)
        hint_ = new HintPopup;
    hint_->set_pages(messages);
    hint_->popup_at(QCursor::pos());
}
