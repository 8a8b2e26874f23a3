#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// What a character typed into the keypad field does.
enum class KeypadAction {
    pass,    // goes into the field
    drop,    // ignored
    weight,  // the whole field becomes the weight on the scales
};

// Key rule of the keypad prompt. Password mode takes everything (codes and card swipes).
// Number mode takes digits and the card-swipe marks "!#%&;=?@^"; with fractions on it also takes
// one "," or "." and turns "*" into a scale reading.
KeypadAction keypad_action(QChar ch, const QString& current, bool password_mode, bool fraction_mode);

// Value of an accepted prompt: a password as typed; a number with "," as "." or, when nothing was
// typed, the initial value.
QString keypad_result(const QString& typed, const QString& initial, bool password_mode);

// The numeric touch keypad prompt (also for passwords). Made once and reused; the mode of the
// prompt lives in the window while it is open.
class TFM_KEY_BOARD final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_KEY_BOARD(QWidget* parent = nullptr);

    // Sets the window up for one prompt without showing it.
    void prepare(const QString& initial, bool password_mode, const QString& caption, bool fraction_mode);
    // Shows the prepared prompt modally; the value when accepted, else the initial text.
    QString run();
    QString ask(const QString& initial, bool password_mode, const QString& caption, bool fraction_mode);

    bool password_mode() const { return password_mode_; }
    bool fraction_mode() const { return fraction_mode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* make_keypad(const QString& name);
    void press_key(QChar ch);
    void press_backspace();
    void refresh_keys();

    QLabel* caption_label_ = nullptr;
    QLineEdit* edt_value_ = nullptr;     // "Edit1"
    QWidget* password_pad_ = nullptr;   // "AdvSmoothTouchKeyBoard1": password entry
    QWidget* number_pad_ = nullptr;     // "TouchKeyboard1": numbers
    QPushButton* btn_accept_ = nullptr;
    QPushButton* btn_close_ = nullptr;
    QString initial_;
    bool password_mode_ = false;
    bool fraction_mode_ = false;
};
