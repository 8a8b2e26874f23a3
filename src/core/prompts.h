#pragma once

#include <QString>
#include <QStringList>

// Every question, message and keypad entry of the program goes through this one interface.
// The touch windows implement it; tests install a scripted one and check what was asked.
class Prompts {
public:
    virtual ~Prompts() = default;

    // Modal message box. mode "dlg" asks Да/Нет; a mode containing "HELP" shows the mode text in
    // a help pane; anything else shows "Прочитано". True exactly when "Да" was chosen.
    virtual bool show_message(const QString& text, const QString& mode, bool auto_close, int sound,
                              int close_after_ms) = 0;
    // Numeric keypad (or password) prompt; returns the initial text when cancelled.
    virtual QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption,
                                       bool fraction_mode) = 0;
    // Full on-screen keyboard; empty when closed without accepting. In password mode the typed
    // text is masked, as in a password field.
    virtual QString ask_virtual_keyboard(bool password_mode) = 0;
    virtual void show_info(const QString& text) = 0;
    virtual void hide_info() = 0;
    virtual void show_hint_popup(const QStringList& messages) = 0;
};

// Installs the prompts the program uses (not owned). nullptr restores the non-interactive
// default, which logs every prompt and answers "no" / the initial value.
void set_prompts(Prompts* p);
Prompts& prompts();

// Sounds of show_message.
enum MessageSound { sound_error = 0, sound_info = 1, sound_warning = 2, sound_question = 5, sound_default = 6,
                    sound_none = -1 };

bool show_message(const QString& text, const QString& mode = {}, bool auto_close = false,
                  int sound = sound_none, int close_after_ms = 0);
// Yes/No question in the message box; true for "Да".
bool ask_yes_no(const QString& text);
QString ask_keyboard_input(const QString& initial, bool password_mode, const QString& caption = {},
                           bool fraction_mode = false);
QString ask_virtual_keyboard(bool password_mode = false);
void show_info(const QString& text);
void hide_info();
void show_hint_popup(const QStringList& messages);
