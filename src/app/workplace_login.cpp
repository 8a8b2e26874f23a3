/*
 * Logs the workplace in to the back office. workplace_login first tries the remembered session
 * cookies, then the stored login and password, with no window, and falls back to the TFM_LOGIN
 * dialog only when allowed. In the dialog, the "Вход" button and Enter in the password field both
 * call log_in, which passes the typed values to try_workplace_login; that helper keeps the same
 * cookie-then-password order through WorkplaceLogin. The local settings saveLogin, login and pass
 * prefill the dialog and drive the silent attempt.
 */
#include "app/workplace_login.h"

#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "core/prompts.h"
#include "data/local_settings.h"
#include "ui/touch_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString login_response_message(const QString& response) { return TDM_HTTP::get_json_value(response, QStringLiteral("message")); }

LoginAttempt try_workplace_login(const QSqlDatabase& db, const QString& login, const QString& password, bool remember)
{
    // A login without a dot is refused before any request: "kassa" fails, while "kassa.myaccount"
    // goes on.
    if (!login.contains(QLatin1Char('.')))
        return {false, QStringLiteral("Введен неверный логин. Нужно вводить \"логин рабочего места\".\"имя аккаунта\"")};
    WorkplaceLogin flow(db);
    // The stored session is tried first even when new credentials were typed; if it still works,
    // the typed values are never sent.
    if (flow.tryLoginUseCookies(false))
        return {true, {}};
    QString response;
    if (flow.tryLogin(login, password, remember, response, false))
        return {true, {}};
    // An empty reply gives an empty message, so the window shows nothing for it.
    return {false, response.isEmpty() ? QString() : login_response_message(response)};
}

namespace {

// A field that can be filled from the on-screen keyboard: the workstation may have no keyboard.
// A password stays masked on the keyboard as in its field.
QWidget* with_keyboard_button(QLineEdit* edit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* keyboard = new QPushButton(QStringLiteral("⌨"), row);
    keyboard->setObjectName(edit->objectName() + QStringLiteral("_keyboard"));
    // NoFocus keeps the text field focused when the button is pressed.
    keyboard->setFocusPolicy(Qt::NoFocus);
    set_touch_min_size(keyboard, 72, 56);
    keyboard->setMaximumWidth(96);
    QObject::connect(keyboard, &QPushButton::clicked, edit, [edit] {
        // Any echo mode other than Normal masks the keyboard, so the password field gets a masked
        // one. An empty result keeps the field's text, so cancelling the keyboard does not clear
        // it.
        const QString typed = ask_virtual_keyboard(edit->echoMode() != QLineEdit::Normal);
        if (!typed.isEmpty())
            edit->setText(typed);
    });
    layout->addWidget(edit, 1);
    layout->addWidget(keyboard);
    return row;
}

}  // namespace

TFM_LOGIN::TFM_LOGIN(const QSqlDatabase& db, QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint), db_(db)
{
    setObjectName(QStringLiteral("TFM_LOGIN"));
    setWindowTitle(QStringLiteral("Авторизация"));
    setMinimumSize(820, 460);

    auto* title = new QLabel(QStringLiteral("Авторизация"), this);
    title->setProperty("role", QStringLiteral("title"));
    edtLogin_ = new QLineEdit(this);
    edtLogin_->setObjectName(QStringLiteral("edtLogin"));
    edtPathword_ = new QLineEdit(this);
    edtPathword_->setObjectName(QStringLiteral("edtPathword"));
    edtPathword_->setEchoMode(QLineEdit::Password);
    auto* hint = new QLabel(QStringLiteral("Пример: kassa.myaccount"), this);
    hint->setProperty("role", QStringLiteral("muted"));
    chkRememberAccount_ = new QCheckBox(QStringLiteral("Запомнить"), this);
    chkRememberAccount_->setObjectName(QStringLiteral("chkRememberAccount"));
    chkRememberAccount_->setChecked(true);
    btn_login_ = new QPushButton(QStringLiteral("Вход"), this);
    btn_login_->setObjectName(QStringLiteral("Button1"));
    set_touch_role(btn_login_, "primary");
    set_touch_min_size(btn_login_, 220, 64);
    auto* btn_exit = new QPushButton(QStringLiteral("Выход"), this);
    btn_exit->setObjectName(QStringLiteral("button2"));
    set_touch_min_size(btn_exit, 220, 64);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Логин \"Рабочего места\":"), this), 0, 0);
    form->addWidget(with_keyboard_button(edtLogin_, this), 0, 1);
    form->addWidget(hint, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Пароль:"), this), 2, 0);
    form->addWidget(with_keyboard_button(edtPathword_, this), 2, 1);
    form->addWidget(chkRememberAccount_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_login_);
    buttons->addWidget(btn_exit);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(32, 24, 32, 24);
    root->addWidget(title);
    root->addLayout(form);
    root->addStretch();
    root->addLayout(buttons);

    connect(btn_login_, &QPushButton::clicked, this, &TFM_LOGIN::log_in);
    connect(edtPathword_, &QLineEdit::returnPressed, this, &TFM_LOGIN::log_in);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);

    // Remembered unless the user once chose not to: a first start offers to remember.
    chkRememberAccount_->setChecked(get_local_setting(QStringLiteral("saveLogin")) != QLatin1String("0"));
    edtLogin_->setText(get_local_setting(QStringLiteral("login")));
    edtPathword_->setText(get_local_setting(QStringLiteral("pass")));
}

void TFM_LOGIN::log_in()
{
    // log_in is reached from both the button and Enter. While an attempt is under way, the
    // disabled button makes any further call return at once.
    if (!btn_login_->isEnabled())
        return;
    btn_login_->setEnabled(false);
    const LoginAttempt attempt = try_workplace_login(db_, edtLogin_->text().trimmed(), edtPathword_->text(),
                                                     chkRememberAccount_->isChecked());
    btn_login_->setEnabled(true);
    if (attempt.ok)
        accept();
    else if (!attempt.message.isEmpty())
        show_message(attempt.message);
}

bool workplace_login(const QSqlDatabase& db, bool may_show_window, QWidget* splash)
{
    QString response;
    const QString login = get_local_setting(QStringLiteral("login"));
    // Only "1" allows the silent attempt; a missing setting does not, though the dialog treats a
    // missing one as checked.
    if (get_local_setting(QStringLiteral("saveLogin")) == QLatin1String("1") && !login.isEmpty()) {
        WorkplaceLogin flow(db);
        if (flow.tryLoginUseCookies(false))
            return true;
        if (flow.tryLogin(login, get_local_setting(QStringLiteral("pass")), true, response, false))
            return true;
    }
    // With no window allowed, a failed silent login returns false without showing any message.
    if (!may_show_window)
        return false;
    if (splash)
        splash->hide();
    // The reply of the stored-password attempt is shown before the window opens. It stays empty
    // when the silent attempt was skipped or failed without a reply.
    if (!response.isEmpty())
        show_message(login_response_message(response));
    TFM_LOGIN window(db);
    // True only when the dialog was accepted, which log_in does after a successful attempt;
    // "Выход" rejects it.
    return window.exec() == QDialog::Accepted;
}
