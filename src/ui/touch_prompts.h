#pragma once

#include "core/prompts.h"

#include <QPointer>

class TFM_KEY_BOARD;
class TFM_INF_FORM;
class HintPopup;

// The touch windows behind the program's prompts; main installs one with set_prompts().
// Message boxes and the on-screen keyboard are made per call; the keypad, the information window
// and the hint popup are kept here (at most one of each).
class TouchPrompts final : public Prompts {
public:
    TouchPrompts() = default;
    ~TouchPrompts() override;
    TouchPrompts(const TouchPrompts&) = delete;
    TouchPrompts& operator=(const TouchPrompts&) = delete;

    bool show_message(const QString& text, const QString& mode, bool auto_close, int sound,
                      int close_after_ms) override;
    QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                               bool fraction_mode) override;
    QString ask_virtual_keyboard(bool password_mode) override;
    void show_info(const QString& text) override;
    void hide_info() override;
    void show_hint_popup(const QStringList& messages) override;

    // The kept windows, null until first used (and the information window after hide_info).
    TFM_KEY_BOARD* keypad_window() const;
    TFM_INF_FORM* info_window() const;
    HintPopup* hint_popup() const;

private:
    QPointer<TFM_KEY_BOARD> keypad_;
    QPointer<TFM_INF_FORM> info_;
    QPointer<HintPopup> hint_;
};
