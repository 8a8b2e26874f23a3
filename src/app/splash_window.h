#pragma once

#include <QWidget>

class QLabel;

// The start-up splash: tells what the program is doing while it connects.
class TFM_LOGO : public QWidget {
    Q_OBJECT
public:
    explicit TFM_LOGO(QWidget* parent = nullptr);
    // Shows the text and paints it at once: start-up steps run on the window thread.
    void show_step(const QString& text);

private:
    QLabel* lbl_step_;  // "Label1"
};
