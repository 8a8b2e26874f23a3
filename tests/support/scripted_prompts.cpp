/*
 * ScriptedPrompts registers itself through set_prompts for its lifetime and clears the
 * registration on destruction. Every call appends a Shown record to shown_ in order. Questions
 * take answers from answers_ first in, first out, and an empty queue adds a gtest failure and
 * yields an empty string.
 */
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

ScriptedPrompts::ScriptedPrompts() { set_prompts(this); }
ScriptedPrompts::~ScriptedPrompts() { set_prompts(nullptr); }

QStringList ScriptedPrompts::messages() const
{
    QStringList out;
    for (const Shown& s : shown_)
        if (s.kind == QLatin1String("message"))
            out << s.text;
    return out;
}

QString ScriptedPrompts::next_answer(const QString& what)
{
    if (answers_.empty()) {
        ADD_FAILURE() << "no scripted answer for: " << what.toStdString();
        return {};
    }
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

// Only the "dlg" mode consumes an answer; any other mode is recorded and returns false.
bool ScriptedPrompts::show_message(const QString& text, const QString& mode, bool, int, int)
{
    shown_.push_back({QStringLiteral("message"), text, mode});
    // The probe runs before the answer is taken, while the program still waits on the message.
    if (probe_)
        probe_(text);
    if (mode != QLatin1String("dlg"))
        return false;
    const QString a = next_answer(text);
    // Any answer other than the strings pushed by answer_yes and answer_no is reported and counts
    // as no.
    if (a != QStringLiteral("Да") && a != QStringLiteral("Нет"))
        ADD_FAILURE() << "expected Да/Нет for \"" << text.toStdString() << "\", script has " << a.toStdString();
    return a == QStringLiteral("Да");
}

QString ScriptedPrompts::ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                                           bool fraction_mode)
{
    shown_.push_back({QStringLiteral("keypad"), caption, password_mode ? QStringLiteral("password") : QStringLiteral("number"),
                      fraction_mode});
    const QString a = next_answer(caption);
    // "<cancel>" returns initial unchanged, as a closed keypad would.
    return a == QLatin1String("<cancel>") ? initial : a;
}

QString ScriptedPrompts::ask_virtual_keyboard(bool password_mode)
{
    shown_.push_back({QStringLiteral("keyboard"), {}, password_mode ? QStringLiteral("password") : QStringLiteral("text")});
    const QString a = next_answer(QStringLiteral("virtual keyboard"));
    // Here "<cancel>" yields an empty string, since this prompt has no initial text.
    return a == QLatin1String("<cancel>") ? QString() : a;
}

void ScriptedPrompts::show_info(const QString& text) { shown_.push_back({QStringLiteral("info"), text, {}}); }
void ScriptedPrompts::hide_info() { shown_.push_back({QStringLiteral("hide_info"), {}, {}}); }
void ScriptedPrompts::show_hint_popup(const QStringList& messages)
{
    shown_.push_back({QStringLiteral("hint"), messages.join('\n'), {}});
}
