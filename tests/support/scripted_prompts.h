#pragma once

#include "core/prompts.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Answers the program's questions from a script and remembers everything it was shown.
// Installs itself for its lifetime. A question with no scripted answer fails the test.
class ScriptedPrompts final : public Prompts {
public:
    struct Shown {
        QString kind;  // "message", "keypad", "keyboard", "info", "hint"
        QString text;  // message text, keypad caption, info text
        QString mode;  // message mode; "password" or "number" for the keypad, "password" or "text" for the keyboard
        bool fraction = false;  // a keypad that takes a decimal separator
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    void answer_yes() { answers_.push_back(QStringLiteral("Да")); }
    void answer_no() { answers_.push_back(QStringLiteral("Нет")); }
    // Text typed on the next keypad or keyboard prompt; "<cancel>" cancels it.
    void type(const QString& text) { answers_.push_back(text); }

    const std::vector<Shown>& shown() const { return shown_; }
    QStringList messages() const;  // texts of every message box, in order
    bool all_answers_used() const { return answers_.empty(); }
    // Runs while each message is on screen: a test looks at what the program holds meanwhile.
    void while_showing(std::function<void(const QString& text)> probe) { probe_ = std::move(probe); }

    bool show_message(const QString& text, const QString& mode, bool auto_close, int sound,
                      int close_after_ms) override;
    QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                               bool fraction_mode) override;
    QString ask_virtual_keyboard(bool password_mode) override;
    void show_info(const QString& text) override;
    void hide_info() override;
    void show_hint_popup(const QStringList& messages) override;

private:
    QString next_answer(const QString& what);
    std::deque<QString> answers_;
    std::vector<Shown> shown_;
    std::function<void(const QString& text)> probe_;
};
