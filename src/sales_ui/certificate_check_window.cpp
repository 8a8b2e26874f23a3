/*
 * The window takes a gift certificate's barcode from a scanner or the on-screen keypad, sends it
 * to the back office with post_certificate_check, and closes with OK only when a confirmed
 * instance comes back. While a check runs, busy_ blocks the accept button, Enter, the keypad tap
 * and cancelling. certificate_check_window runs the window modally and returns the instance, and
 * install_certificate_check_window registers that function as the certificate checker.
 */
#include "sales_ui/certificate_check_window.h"

#include "core/prompts.h"
#include "sales/certificate_check.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFM_CERTIFICATE_CHECK::TFM_CERTIFICATE_CHECK(const QString& kind, int certificate_id, QWidget* parent)
    : QDialog(parent), kind_(kind), certificate_id_(certificate_id)
{
    setObjectName(QStringLiteral("TFM_CERTIFICATE_CHECK"));
    const QString caption = QStringLiteral("Введите или отсканируйте штрих-код сертификата");
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    title->setWordWrap(true);
    set_touch_role(title, "title");
    root->addWidget(title);

    // A scanner types into the box and ends with Enter; a tap opens the keypad instead.
    edt_bar_code_ = new QLineEdit(this);
    edt_bar_code_->setObjectName(QStringLiteral("edt_bar_code"));
    edt_bar_code_->setFont(touch_font(22));
    edt_bar_code_->setMaxLength(100);
    // The filter turns a tap on the box into the keypad (see eventFilter).
    edt_bar_code_->installEventFilter(this);
    root->addWidget(edt_bar_code_);

    lbl_status_ = new QLabel(this);
    lbl_status_->setObjectName(QStringLiteral("lbl_status"));
    set_touch_role(lbl_status_, "muted");
    root->addWidget(lbl_status_);
    root->addStretch();

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    // With no default button, the scanner's closing Enter goes only through returnPressed and
    // cannot press a button a second time.
    cancel->setAutoDefault(false);
    set_touch_role(cancel, "danger");
    btn_accept_ = new QPushButton(QStringLiteral("Принять"), this);
    btn_accept_->setObjectName(QStringLiteral("btn_accept"));
    btn_accept_->setAutoDefault(false);
    set_touch_role(btn_accept_, "primary");
    for (QPushButton* b : {cancel, btn_accept_})
        set_touch_min_size(b, 200, 64);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(btn_accept_);
    root->addLayout(buttons);

    connect(btn_accept_, &QPushButton::clicked, this, &TFM_CERTIFICATE_CHECK::btn_acceptClick);
    connect(edt_bar_code_, &QLineEdit::returnPressed, this, &TFM_CERTIFICATE_CHECK::btn_acceptClick);
    connect(cancel, &QPushButton::clicked, this, &TFM_CERTIFICATE_CHECK::reject);
    edt_bar_code_->setFocus();
    resize(640, 320);
}

void TFM_CERTIFICATE_CHECK::reject()
{
    // Escape and the window's close button also pass through reject, so none of them can close the
    // window while a check is running.
    if (!busy_)
        QDialog::reject();
}

bool TFM_CERTIFICATE_CHECK::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the release, so the keypad opens instead of the cursor being placed.
    // While a check runs, the tap is passed on as usual.
    if (watched == edt_bar_code_ && event->type() == QEvent::MouseButtonRelease && !busy_) {
        edt_bar_codeClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFM_CERTIFICATE_CHECK::edt_bar_codeClick()
{
    // The keypad gives back what was there when it is cancelled.
    edt_bar_code_->setText(
        ask_keyboard_input(edt_bar_code_->text(), false, QStringLiteral("Введите штрих-код сертификата"), false).trimmed());
    edt_bar_code_->setFocus();
}

void TFM_CERTIFICATE_CHECK::btn_acceptClick()
{
    if (busy_)
        return;
    const QString barcode = edt_bar_code_->text().trimmed();
    if (barcode.isEmpty()) {
        show_message(QStringLiteral("Введите штрих-код сертификата!"));
        edt_bar_code_->setFocus();
        return;
    }
    // The reply is awaited in a local event loop, so clicks can still arrive here. The input is
    // locked until the answer comes.
    busy_ = true;
    btn_accept_->setEnabled(false);
    edt_bar_code_->setReadOnly(true);
    lbl_status_->setText(QStringLiteral("Проверка сертификата..."));
    const certificate_check_reply reply = post_certificate_check(kind_, barcode, certificate_id_);
    // The input is unlocked before any message appears, so the cashier can retry at once after a
    // refusal or a lost connection.
    lbl_status_->clear();
    edt_bar_code_->setReadOnly(false);
    btn_accept_->setEnabled(true);
    busy_ = false;

    switch (reply.status) {
    case certificate_check_reply::Status::accepted:
        instance_id_ = reply.instance_id;
        accept();
        return;
    case certificate_check_reply::Status::no_instance:
        show_message(reply.message);
        // With no instance to hand back, the window closes as cancelled and instance_id_ stays 0.
        reject();
        return;
    case certificate_check_reply::Status::refused:
        show_message(reply.message);
        edt_bar_code_->clear();  // ready for another barcode
        break;
    // The barcode is kept so the same one can be sent again.
    case certificate_check_reply::Status::no_connection:
        show_message(reply.message);
        break;
    }
    edt_bar_code_->setFocus();
}

bool certificate_check_window(const QString& kind, int certificate_id, int& instance_id)
{
    TFM_CERTIFICATE_CHECK window(kind, certificate_id, QApplication::activeWindow());
    // OK alone is not enough. An accepted window with instance 0 still returns false and sets
    // instance_id to 0.
    const bool confirmed = window.exec() == QDialog::Accepted && window.instance_id() > 0;
    instance_id = confirmed ? window.instance_id() : 0;
    return confirmed;
}

void install_certificate_check_window() { set_certificate_checker(certificate_check_window); }
