#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Введите или отсканируйте штрих-код сертификата": the cashier scans or types a gift
// certificate's barcode and the back office confirms it (sales/certificate_check.h). Closes with
// OK only with a confirmed instance; a refusal shows the back office's reason and stays open for
// another barcode.
class TFM_CERTIFICATE_CHECK final : public QDialog {
    Q_OBJECT
public:
    // kind "sale" or "use"; certificate_id: the certificate type (s_certificates.id).
    TFM_CERTIFICATE_CHECK(const QString& kind, int certificate_id, QWidget* parent = nullptr);

    // The confirmed instance after OK, 0 otherwise.
    int instance_id() const { return instance_id_; }

    // Not while a check runs: its answer would find the window gone.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btn_acceptClick();
    void edt_bar_codeClick();

    QString kind_;
    int certificate_id_ = 0;
    int instance_id_ = 0;
    bool busy_ = false;  // a check is running (the reply is awaited in a local event loop)
    QLineEdit* edt_bar_code_ = nullptr;
    QLabel* lbl_status_ = nullptr;
    QPushButton* btn_accept_ = nullptr;
};

// check_certificate through the window.
bool certificate_check_window(const QString& kind, int certificate_id, int& instance_id);
// Makes check_certificate (sales/certificate_check.h) open the window.
void install_certificate_check_window();
