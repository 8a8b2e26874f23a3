#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

// The full on-screen keyboard for text: a Russian (ЙЦУКЕН) and an English layout, one shown at a
// time, each with digits, space and backspace. Made for each use.
class TFM_VIRTUAL_BOARD final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_VIRTUAL_BOARD(QWidget* parent = nullptr);

    // Password mode masks the typed text with "*", as a password field does.
    void set_password_mode(bool password_mode);
    // Shows the keyboard modally; the typed text when accepted, else an empty text.
    QString run();
    static QString ask(bool password_mode = false);

    bool russian_shown() const;
    bool capitals() const { return capitals_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* make_layout(const QString& name, const QList<QString>& letter_rows, const QString& extra_keys);
    QPushButton* make_key(QWidget* parent, const QString& name, const QString& caption, int width_units = 1);
    void type_text(const QString& text);
    void swap_language();
    void toggle_capitals();

    QLineEdit* edt_text_ = nullptr;       // "Edit1"
    QWidget* en_key = nullptr;
    QWidget* ru_key = nullptr;
    QPushButton* btn_language_ = nullptr;  // "Button1": shows the other layout
    QPushButton* btn_accept_ = nullptr;    // "Panel7": "Принять"
    QPushButton* btn_close_ = nullptr;     // "Panel4": "Закрыть"
    QList<QPushButton*> letter_keys_;
    QList<QPushButton*> shift_keys_;
    bool capitals_ = true;
};
