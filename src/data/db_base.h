#pragma once

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

// The workstation's database: connections (db_connection.cpp), the option store c_base
// (db_options.cpp) and transactions on the main connection (db_transaction.cpp).

// Names of the long-lived connections. The main, sync and print connections open the same
// database (one shared definition); the logs database is a separate SQLite file.
// Qt connections belong to the thread that made them, so the sync and print threads get
// connections of their own whose names start with these (ConnectSync, connect_print).
namespace db_names {
inline const QString main = QStringLiteral("dbConnect");
inline const QString sync = QStringLiteral("dbConnect2");
inline const QString print = QStringLiteral("db_connect_print");
inline const QString logs = QStringLiteral("dbLogs");
}  // namespace db_names

// Default name of the local SQLite file in the program folder.
inline const QString default_base_file_name = QStringLiteral("quorelpos_DB");

// The one connection definition the main, sync and print connections share.
struct ConnectionDefinition {
    QString base_type;   // "sqlite" or "mysql"; empty before the first connect
    QString file_path;   // SQLite: program_dir + "/" + base_file_name
    QString user;        // MySQL
    QString password;
    QString server;
    int port = 3306;
    QString database;    // empty: the server without a database (connectToServer)
};

// Database connections of the workstation: chooses and opens the local database (SQLite file or
// MySQL/MariaDB server), repairs what can be repaired, and watches the connection while the
// program runs. Lives for the whole run on the window thread; reached through instance().
class TDM_BASE : public QObject {
    Q_OBJECT
public:
    static TDM_BASE& instance();

    // Configures the shared definition and opens the main connection. base_type is "sqlite",
    // "mysql" or "mariaDB" (same as "mysql"). Errors are handled here: an unknown MySQL database
    // is offered for creation, a damaged SQLite file is offered to be moved aside; anything else
    // is shown. On success app_state.base_type is "sqlite" or "mysql".
    bool connectToDB(const QString& base_type, const QString& user = {}, const QString& port = {},
                     const QString& server = {}, const QString& name = {}, const QString& password = {});
    // Opens the main connection on a MySQL server without choosing a database.
    bool connectToServer(const QString& user, const QString& password, const QString& port, const QString& server);
    // CREATE DATABASE name (plain identifiers only: letters, digits, underscore).
    bool createBase(const QString& name, const QString& user, const QString& port, const QString& server,
                    const QString& password);
    // True when no shift is open and every order has been uploaded, so the local file could be
    // replaced by a new one without losing anything.
    bool can_reCreateBase();
    // Makes sure the option table c_base exists (type "sqlite" or "mysql").
    void checkConfigTable(const QString& schema, const QString& type);
    // SQLite "pragma integrity_check" reads "ok".
    bool checkIntegrity(const QSqlDatabase& db);
    // Opens (and when damaged, moves aside and recreates) the logs database with z_logs.
    bool connectToLogsDb();
    // Closes the main, logs and this thread's sync connections and forgets the definition.
    void disconnectDB();

    // A new connection on the shared definition for the calling thread. The caller owns it and
    // gives it back with release_connection() (or DisconnectSync()) in the same thread. Check
    // isOpen(): a failure is written to the program log.
    QSqlDatabase ConnectSync();
    QSqlDatabase ConnectSyncLogs();
    QSqlDatabase connect_print();
    static void release_connection(QSqlDatabase& db);
    // Releases every connection ConnectSync/ConnectSyncLogs/connect_print gave the calling thread.
    void DisconnectSync();

    // Connection watchdog. start_watchdog() runs it once at once and then every 5 s; declining
    // to reconnect emits quit_requested() and leaves the timer stopped.
    void check_database_connection();
    void start_watchdog();
    void stop_watchdog();
    bool watchdog_active() const { return tmr_check_conn_.isActive(); }

    QSqlDatabase dbConnect() const;
    QSqlDatabase dbLogs() const;
    ConnectionDefinition definition() const;
    // Full path of the logs database as last opened (empty before connectToLogsDb).
    QString logs_file_path() const;

signals:
    // The user declined to reconnect after losing the database: the program must end.
    void quit_requested();

private:
    TDM_BASE();
    QString open_main(const ConnectionDefinition& d);
    bool ping_main();
    bool open_logs(int attempt);
    QSqlDatabase open_thread_connection(const QString& prefix, bool logs);

    mutable QMutex mutex_;            // guards what the sync and print threads read
    ConnectionDefinition definition_;
    QString logs_path_;
    QTimer tmr_check_conn_;
};

// Chooses app_state.base_file_name in app_state.program_dir (files of the default name move to
// the account name of the stored workplace login). Called at start and at exit.
void resolve_base_file_name();
// File name (inside program_dir) of the logs database: the account part of the stored login
// followed by "log".
QString logs_base_file_name();

// Error texts of SQLite that mean the file cannot be used as it is (damaged, or encrypted by an
// earlier version, which we do not read).
bool is_damaged_sqlite_error(const QString& error_text);
// Renames path to path + infix + dd.MM.yyyy + a random number (another number when that name is
// taken), with its -wal/-shm companions. Returns the new path, empty when nothing could be moved.
QString move_file_aside(const QString& path, const QString& infix);
// Letters, digits and underscore only, 1..64 characters: safe to use as a MySQL database name.
bool is_plain_identifier(const QString& name);

// Option store (c_base). get_option returns default_value when the key has no row (or the read
// failed, which is logged). set_option inserts or updates; a failed write is logged only.
QString get_option(const QString& key, const QString& default_value, const QSqlDatabase& db);
QString get_option(const QString& key, const QString& default_value = {});
void set_option(const QString& key, const QString& value, const QSqlDatabase& db);
void set_option(const QString& key, const QString& value);

// Explicit transactions on the main connection. A failed statement is journaled and logged; its
// text ("Ошибка выполнения запроса при Commit! ..." and the like) is returned for the caller to
// show, and the transaction is over by then (a failed COMMIT is rolled back).
struct [[nodiscard]] TransactionStep {
    QString error;  // empty on success
    explicit operator bool() const { return error.isEmpty(); }
};
TransactionStep begin_transaction();
TransactionStep commit_transaction();
TransactionStep rollback_transaction();
// True between a successful begin_transaction and its commit or rollback.
bool in_transaction();
// The main connection was closed: whatever transaction it held is gone with it.
void forget_transaction();
// Changes every time the main connection is opened again: statements prepared on it before are gone.
quint64 main_connection_serial();
