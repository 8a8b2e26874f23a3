#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QLineEdit;
class QPushButton;

// What the login window shows for a refused login: the "message" of the back office's JSON reply,
// or the reply itself (with a hint about the internet when the host was not found).
QString login_response_message(const QString& response);

// Outcome of one "Вход" press: logged in, or the text to show (empty: nothing to show).
struct LoginAttempt {
    bool ok = false;
    QString message;
};
// Tries the stored session first, then the typed login and password.
LoginAttempt try_workplace_login(const QSqlDatabase& db, const QString& login, const QString& password, bool remember);

// The workplace login window: the installation is bound to one workplace of one back-office
// account by its login ("workplace.account") and password.
class TFM_LOGIN : public QDialog {
    Q_OBJECT
public:
    explicit TFM_LOGIN(const QSqlDatabase& db, QWidget* parent = nullptr);
    void log_in();  // "Вход"

private:
    QSqlDatabase db_;
    QLineEdit* edtLogin_;
    QLineEdit* edtPathword_;
    QCheckBox* chkRememberAccount_;
    QPushButton* btn_login_;  // "Button1": "Вход"
};

// Start-up gate: the remembered login (stored session, then stored password) silently; otherwise
// the login window when allowed. True when the workplace is logged in (online or offline).
// The splash, when given, is hidden before the window shows.
bool workplace_login(const QSqlDatabase& db, bool may_show_window, QWidget* splash = nullptr);
