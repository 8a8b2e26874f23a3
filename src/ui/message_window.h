#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;

// The program's one message box. A new window is made for each message and destroyed after it
// closes. Mode "dlg" asks Да/Нет; a mode containing "HELP" shows the mode text in a help pane
// under the message; any other mode shows "Прочитано".
class TFM_MESSAGE final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_MESSAGE(QWidget* parent = nullptr);

    // Fills the window for one message without showing it.
    void prepare(const QString& text, const QString& mode, bool auto_close = false, int close_after_ms = 0);
    // Shows the prepared window modally; true exactly when "Да" was pressed.
    bool run();

    // The whole message: sound, window, answer.
    static bool ask(const QString& text, const QString& mode, bool auto_close, int sound, int close_after_ms);

    // Lines appended under the help text of a "HELP" mode.
    static QString help_site_line();
    static QString help_support_line();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void fit_to_text();
    void answer_key(int key);

    QScrollArea* text_area_ = nullptr;
    QLabel* label_msg = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_no = nullptr;
    QPushButton* btn_confirm = nullptr;
    QTextEdit* memoHelp = nullptr;
    QTimer* tmr_close = nullptr;
    bool auto_close_ = false;
    int close_after_ms_ = 0;
    int pressed_key_ = 0;  // Enter or Escape pressed on this window, answered when it comes up
};

// The beep of a message sound kind: 0 error, 1 and 4 information, 2 warning, 5 question, 6 default;
// other kinds are silent. Returns whether a sound was made.
bool play_message_sound(int sound);
