#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;

// "Перезагрузка счета" (TFM_RELOAD_ORDER): a closed order, found by its close date and number, is
// sent to the back office again with the next upload.
class TFM_RELOAD_ORDER final : public QDialog {
    Q_OBJECT
public:
    explicit TFM_RELOAD_ORDER(QWidget* parent = nullptr);
    bool reloaded() const { return reloaded_; }

private:
    void reload();

    bool reloaded_ = false;
    QDateEdit* date_ = nullptr;
    QPushButton* number_ = nullptr;
};

// Opens the reload window; true when an order was marked for upload.
bool reload_order_window();
