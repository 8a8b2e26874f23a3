#pragma once

#include <QWidget>

class QLabel;

// Small "please wait" window shown without waiting while a long step runs. At most one exists;
// TouchPrompts owns it.
class TFM_INF_FORM final : public QWidget {
    Q_OBJECT
public:
    explicit TFM_INF_FORM(QWidget* parent = nullptr);
    void set_text(const QString& text);
    QString text() const;

private:
    QLabel* lbl_text_ = nullptr;  // "Label1"
};
