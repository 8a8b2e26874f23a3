#pragma once

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProcess;
class QPushButton;
class QRadioButton;

// The database connection window: tries the stored connection first and only shows itself when
// that fails, so the user can fix the MySQL fields or choose SQLite.
class TFM_CONNECT : public QDialog {
    Q_OBJECT
public:
    explicit TFM_CONNECT(QWidget* parent = nullptr);

    // Start-up: connect with the stored settings; show the window only when that fails.
    // True when a database is connected.
    bool connectForm();
    // Fills the MySQL fields from the local settings.
    void get_connect_settings();
    // Connects with app_state.base_type and the fields; nothing is shown but the prompts.
    bool try_connect();

    // The user picked an item of cmbBase (0 MySQL, 1 SQLite); SQLite asks for confirmation.
    void cmbBaseClick(int item);
    // Selects an item without asking (the program's own choice).
    void select_base_item(int item);
    int base_item() const;

    void btnMySQLConnectClick();
    void btnSQLiteConnectClick();
    void btnExitClick();
    // Checks the local MySQL/MariaDB service without blocking the window; the answer is shown
    // when the check ends and also reported by auto_setup_finished().
    void btnAutoMySQLClick();

    // What the user is told about the service, from the output of the state query.
    static QString service_state_message(bool started, int exit_code, const QString& output, const QString& failure);
    // The command that reports the service state (tests replace it).
    static void set_service_query(const QString& program, const QStringList& arguments);

signals:
    void auto_setup_finished(const QString& message);

private:
    void show_mysql_layout();
    void show_sqlite_layout();
    void hide_help();

    QGroupBox* cmbBase_ = nullptr;
    QButtonGroup* base_items_ = nullptr;
    QRadioButton* item_mysql_ = nullptr;
    QRadioButton* item_sqlite_ = nullptr;
    QWidget* layoutMySQL_ = nullptr;
    QWidget* layoutSQLite_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* db_ = nullptr;
    QLineEdit* edtPort_ = nullptr;
    QPushButton* btnMySQLConnect_ = nullptr;
    QPushButton* btnSQLiteConnect_ = nullptr;
    QLabel* reMySQL_ = nullptr;
    QLabel* reSqlite_ = nullptr;
    QPushButton* btnAutoMySQL_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QProcess* service_query_ = nullptr;
};
