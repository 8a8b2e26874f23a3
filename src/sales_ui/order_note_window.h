#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QPlainTextEdit;
class QPushButton;

// A comment typed on the touch screen: a memo with a Russian and an English on-screen keyboard
// (one shown at a time), "Добавить" and "Отмена". The order's comment ("Комментарий к счету")
// and the shift's ("Примечание к смене") are typed here.
class TFM_ORDER_NOTE final : public QDialog {
    Q_OBJECT
public:
    TFM_ORDER_NOTE(const QString& caption, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    bool russian_shown() const;

private:
    QWidget* make_pad(const QString& name, const QStringList& letter_rows);
    void type_text(const QString& text);
    void swap_language();

    QPlainTextEdit* memo_ = nullptr;
    QWidget* ru_key_ = nullptr;
    QWidget* en_key_ = nullptr;
    QPushButton* btn_language_ = nullptr;
};

// Shows the window; the memo's text when "Добавить" was tapped, nothing when cancelled.
std::optional<QString> ask_note_text(const QString& caption, const QString& text, QWidget* parent = nullptr);
