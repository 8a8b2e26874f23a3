#pragma once

#include "core/prompts.h"

// The touch windows behind the program's prompts.
class TouchPrompts final : public Prompts {
public:
    bool show_message(const QString& text, const QString& mode, bool auto_close, int sound,
                      int close_after_ms) override;
    QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                               bool fraction_mode) override;
    QString ask_virtual_keyboard() override;
    void show_info(const QString& text) override;
    void hide_info() override;
    void show_hint_popup(const QStringList& messages) override;
};
