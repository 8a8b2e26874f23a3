#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

// Names of the long-lived connections. The main, sync and print connections open the same
// database (one shared definition); the logs database is a separate SQLite file.
namespace db_names {
inline const QString main = QStringLiteral("dbConnect");
inline const QString sync = QStringLiteral("dbConnect2");
inline const QString print = QStringLiteral("db_connect_print");
inline const QString logs = QStringLiteral("dbLogs");
}  // namespace db_names

// The one connection definition the main, sync and print connections share.
struct ConnectionDefinition {
    QString base_type;   // "sqlite" or "mysql"
    QString file_path;   // SQLite: program_dir + "/" + base_file_name
    QString user;        // MySQL
    QString password;
    QString server;
    int port = 3306;
    QString database;
};

// Database connections of the workstation: chooses and opens the local database (SQLite file or
// MySQL/MariaDB server), repairs what can be repaired, and watches the connection while the
// program runs. Lives for the whole run; windows reach it through instance().
class TDM_BASE : public QObject {
    Q_OBJECT
public:
    static TDM_BASE& instance();

    // Configures the shared definition and opens the main connection. Errors are handled here
    // (unknown MySQL database -> offer to create it; damaged SQLite file -> offer to move it aside).
    bool connectToDB(const QString& base_type, const QString& user = {}, const QString& port = {},
                     const QString& server = {}, const QString& name = {}, const QString& password = {});
    bool connectToServer(const QString& user, const QString& password, const QString& port, const QString& server);
    bool createBase(const QString& name, const QString& user, const QString& port, const QString& server,
                    const QString& password);
    // True when no shift is open and every order has been uploaded.
    bool can_reCreateBase();
    void checkConfigTable(const QString& schema, const QString& type);
    bool checkIntegrity(const QSqlDatabase& db);
    bool connectToLogsDb();
    void disconnectDB();

    // A new connection on the shared definition for the calling thread. The caller owns it and
    // gives it back with release_connection() in the same thread.
    QSqlDatabase ConnectSync();
    QSqlDatabase ConnectSyncLogs();
    static void release_connection(QSqlDatabase& db);
    void DisconnectSync();

    // Connection watchdog; start_watchdog() runs it once at once and then every 5 s.
    void tmr_check_connTimer();
    void start_watchdog();
    void stop_watchdog();

    QSqlDatabase dbConnect() const;
    QSqlDatabase dbLogs() const;
    const ConnectionDefinition& definition() const { return definition_; }

signals:
    // The user declined to reconnect after losing the database: the program must end.
    void quit_requested();

private:
    TDM_BASE();
    ConnectionDefinition definition_;
    QTimer tmr_check_conn_;
};

// Chooses app_state.base_file_name in app_state.program_dir (renames files of the default name
// to the account name of the stored workplace login). Called at start and at exit.
void resolve_base_file_name();

// Option store (c_base). get_option returns default_value when the key has no row; errors reach
// the caller as an empty optional-free default. set_option logs a failed write.
QString get_option(const QString& key, const QString& default_value, const QSqlDatabase& db);
QString get_option(const QString& key, const QString& default_value = {});
void set_option(const QString& key, const QString& value, const QSqlDatabase& db);
void set_option(const QString& key, const QString& value);

// Explicit transactions on the main connection; false (journaled, logged and shown) on failure.
bool begin_transaction();
bool commit_transaction();
bool rollback_transaction();

// Journal of sensitive order actions (z_strange_actions). Types 2..10 are recorded only for
// orders that were unlocked before (type 1).
void add_strange_action(int type, qint64 order_id, qint64 item_id, double order_value);
