#include "data/db_base.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/local_settings.h"
#include "data/sql.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <optional>
#include <QVariant>

#include <optional>
#include <sqlite3.h>

namespace {

// How often an SQLite database waits for the disk: at every commit, or at its checkpoints only.
enum class SqliteSync { every_commit, at_checkpoints };

const QString sqlite_driver = QStringLiteral("QSQLITE");
const QString mysql_driver = QStringLiteral("QMYSQL");

const QString damaged_question = QStringLiteral(
    "Файл базы данных поврежден, хотите создать новый? Если нажмете нет, то будет предоставлен выбор для "
    "подключения к другому типу БД.");

const QString lost_connection_question =
    QStringLiteral("Отсутвует подключение к Базе данных!") + QStringLiteral("\r\n") +
    QStringLiteral("Проверьте включен ли компьютер и установлено ли сетевое подключение к компьютеру, на котором "
                   "установлена база данных. ") +
    QStringLiteral("\r\n") + QStringLiteral("Нажмите \"Да\" чтобы программа попыталась сама установить подключение.") +
    QStringLiteral("\r\n") + QStringLiteral("Нажмите \"Нет\", чтобы закрыть программу.");

// Changes whenever the main connection is opened anew, so that a transaction begun on the old
// one is known to be lost (see main_connection_serial).
quint64 main_generation = 0;

// Tracks the per-thread connections handed out, so DisconnectSync can give back all of a thread's.
QMutex thread_connections_mutex;
QHash<QString, Qt::HANDLE> thread_connections;
QAtomicInteger<quint64> thread_connection_counter;

QString normalized_type(const QString& base_type)
{
    if (base_type.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("sqlite");
    if (base_type.compare(QLatin1String("mysql"), Qt::CaseInsensitive) == 0 ||
        base_type.compare(QLatin1String("mariaDB"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("mysql");
    return {};
}

QString error_text(const QSqlError& e) { return e.text().trimmed(); }

// SQL's NOW() on SQLite: the program clock, so every row written gets the time the rest of the
// program sees (and tests can move it).
void sqlite_now(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray text = sql_datetime(current_time()).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// SQL's UNIX_TIMESTAMP() on SQLite, for the session stamps: the same program clock in Unix seconds.
void sqlite_unix_timestamp(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_int64(ctx, current_time().toSecsSinceEpoch());
}

sqlite3* sqlite_handle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// Closing must never delete the write-ahead log: next to a damaged file it may hold the only
// copy of the last transactions, and it moves aside together with that file.
void keep_wal_on_close(sqlite3* handle)
{
    int persist = 1;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
}

QString register_sqlite_functions(const QSqlDatabase& db)
{
    sqlite3* handle = sqlite_handle(db);
    if (!handle)
        return QStringLiteral("нет доступа к соединению SQLite");
    keep_wal_on_close(handle);
    for (const auto& [name, function] : {std::pair{"NOW", &sqlite_now}, std::pair{"UNIX_TIMESTAMP", &sqlite_unix_timestamp}}) {
        const int rc =
            sqlite3_create_function_v2(handle, name, 0, SQLITE_UTF8, nullptr, function, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(handle));
    }
    return {};
}

// Opens an SQLite file the way every connection of the program needs it: NOW() and
// UNIX_TIMESTAMP() available, write-ahead log (a killed program never leaves half a transaction),
// writers waiting up to 5 s for each other. SQLite opens lazily, so a probe read makes a damaged or
// foreign file fail here rather than in the first query of some window.
// The orders database syncs the disk at every commit, so a power cut loses no sale. The journal
// database syncs at its checkpoints only: it never tears either, and a commit that only waited for
// the disk to write one journal line made saving an order wait for the disk twice.
QString open_sqlite(QSqlDatabase& db, const QString& path, SqliteSync sync)
{
    db.close();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return error_text(db.lastError());
    QString err = register_sqlite_functions(db);
    if (err.isEmpty()) {
        QSqlQuery q(db);
        // With the log kept on close (see register_sqlite_functions), a size limit makes a clean
        // close empty it after its checkpoint, so only an unclean end leaves frames behind.
        const char* synchronous = sync == SqliteSync::every_commit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
        for (const char* statement : {"PRAGMA busy_timeout=5000", "PRAGMA journal_mode=WAL", synchronous,
                                      "PRAGMA journal_size_limit=67108864", "SELECT count(*) FROM sqlite_master"}) {
            if (!q.exec(QString::fromLatin1(statement))) {
                err = error_text(q.lastError());
                break;
            }
        }
    }
    if (!err.isEmpty())
        db.close();
    return err;
}

// What a database holds that the back office does not have yet: the open shifts and the orders
// not uploaded. Empty where the table could not be read.
struct UnsentWork {
    std::optional<qint64> open_shifts;
    std::optional<qint64> unsent_orders;
};

std::optional<qint64> count_rows(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

UnsentWork unsent_work(const QSqlDatabase& db)
{
    return {count_rows(db, QStringLiteral("SELECT count(*) FROM d_changes WHERE closed=0")),
            count_rows(db, QStringLiteral("SELECT count(*) FROM d_order WHERE idlink IS NULL"))};
}

// The same, read from a file that cannot be opened as a database any more. The connection is
// read-only (nothing in the file changes, its write-ahead log stays) and loads what it can of a
// damaged schema: the tables described before the damage stay readable.
UnsentWork unsent_work_of_damaged_file(const QString& path)
{
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("damaged_file_") + QString::number(++counter);
    UnsentWork work;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite_driver, name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            if (sqlite3* handle = sqlite_handle(db)) {
                keep_wal_on_close(handle);
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("PRAGMA writable_schema=ON")))
                    work = unsent_work(db);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return work;
}

// Asks before a damaged file is moved aside. The file is never deleted, but what it holds and
// the back office lacks no longer reaches it from a new database: when such work can be read, the
// question says what it is and a second "Да" is needed.
bool confirm_moving_damaged_file(const QString& path)
{
    const UnsentWork work = unsent_work_of_damaged_file(path);
    const qint64 orders = work.unsent_orders.value_or(0);
    const bool open_shift = work.open_shifts.value_or(0) > 0;
    if (orders == 0 && !open_shift)
        return ask_yes_no(damaged_question);

    QString found;
    if (orders > 0)
        found += QStringLiteral("\r\nВ файле есть счета, не отправленные в облако: ") + QString::number(orders) + '.';
    if (open_shift)
        found += QStringLiteral("\r\nВ файле есть незакрытая смена.");
    if (!ask_yes_no(damaged_question + QStringLiteral("\r\n") + found))
        return false;

    QString what;
    if (orders > 0 && open_shift)
        what = QStringLiteral("Счета, не отправленные в облако (%1), и незакрытая смена останутся").arg(orders);
    else if (orders > 0)
        what = QStringLiteral("Счета, не отправленные в облако (%1), останутся").arg(orders);
    else
        what = QStringLiteral("Незакрытая смена останется");
    return ask_yes_no(what + QStringLiteral(
                                 " только в старом файле базы данных и в новую базу не попадут. Файл не будет "
                                 "удален: он будет переименован и сохранен в папке программы.\r\nВсе равно создать "
                                 "новую базу данных?"));
}

QString open_mysql(QSqlDatabase& db, const ConnectionDefinition& d)
{
    db.close();
    db.setHostName(d.server);
    db.setPort(d.port);
    db.setUserName(d.user);
    db.setPassword(d.password);
    db.setDatabaseName(d.database);
    // A server that does not answer must not freeze the window for long.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
    if (!db.open())
        return error_text(db.lastError());
    return {};
}

// The named connection of the calling thread with the given driver (re-made when the driver
// changed, reused otherwise so that other holders of the handle keep a working object).
QSqlDatabase named_connection(const QString& name, const QString& driver)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() == driver)
            return db;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

QString open_on_definition(QSqlDatabase& db, const ConnectionDefinition& d)
{
    if (d.base_type == QLatin1String("sqlite"))
        return open_sqlite(db, d.file_path, SqliteSync::every_commit);
    if (d.base_type == QLatin1String("mysql"))
        return open_mysql(db, d);
    return QStringLiteral("не выбран тип базы данных");
}

QString driver_of(const ConnectionDefinition& d) { return d.base_type == QLatin1String("mysql") ? mysql_driver : sqlite_driver; }

bool parse_port(const QString& text, int* port)
{
    bool ok = false;
    const int p = text.trimmed().isEmpty() ? 3306 : text.trimmed().toInt(&ok);
    if (text.trimmed().isEmpty())
        ok = true;
    if (!ok || p < 1 || p > 65535)
        return false;
    *port = p;
    return true;
}

// A server connection from the answers of the connection window; an unusable port is told to the
// user and gives nothing.
std::optional<ConnectionDefinition> server_definition(const QString& user, const QString& password,
                                                      const QString& port, const QString& server)
{
    ConnectionDefinition d;
    d.base_type = QStringLiteral("mysql");
    if (!parse_port(port, &d.port)) {
        show_message(QStringLiteral("Ошибка при подключении к БД: неверный номер порта \"") + port + '"');
        return std::nullopt;
    }
    d.user = user;
    d.password = password;
    d.server = server;
    return d;
}

bool rename_if_free(const QString& from, const QString& to)
{
    if (!QFile::exists(from) || QFile::exists(to))
        return false;
    return QFile::rename(from, to);
}

// A database file moves with its write-ahead log: committed transactions may still live only there.
void rename_database_file(const QString& from, const QString& to)
{
    if (!rename_if_free(from, to))
        return;
    for (const char* companion : {"-wal", "-shm"})
        rename_if_free(from + QLatin1String(companion), to + QLatin1String(companion));
}

// The account part of the stored workplace login ("workplace.account").
QString account_part_of_login()
{
    const QString login = get_local_setting(QStringLiteral("sqlite_base_name"));
    const int dot = login.indexOf('.');
    const QString n = dot < 0 ? login : login.mid(dot + 1);
    // It becomes a file name in the program folder: nothing that leaves that folder.
    if (n == QLatin1String(".") || n == QLatin1String("..") || n.contains('/') || n.contains('\\') ||
        n.contains(QChar(0))) {
        add_log(QStringLiteral("Недопустимое имя файла базы данных в настройке sqlite_base_name: ") + n);
        return {};
    }
    return n;
}


}  // namespace

// ---------------------------------------------------------------------------------------------

TDM_BASE& TDM_BASE::instance()
{
    static TDM_BASE* base = new TDM_BASE;  // lives to the end of the process, like the program's module
    return *base;
}

TDM_BASE::TDM_BASE()
{
    // The watchdog timer must run on the window thread, whichever thread asked first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    tmr_check_conn_.setInterval(5000);
    connect(&tmr_check_conn_, &QTimer::timeout, this, &TDM_BASE::check_database_connection);
}

QSqlDatabase TDM_BASE::dbConnect() const { return QSqlDatabase::database(db_names::main, false); }
QSqlDatabase TDM_BASE::dbLogs() const { return QSqlDatabase::database(db_names::logs, false); }

ConnectionDefinition TDM_BASE::definition() const
{
    QMutexLocker lock(&mutex_);
    return definition_;
}

QString TDM_BASE::logs_file_path() const
{
    QMutexLocker lock(&mutex_);
    return logs_path_;
}

QString TDM_BASE::open_main(const ConnectionDefinition& d)
{
    {
        QMutexLocker lock(&mutex_);
        definition_ = d;
    }
    QSqlDatabase db = named_connection(db_names::main, driver_of(d));
    const QString err = open_on_definition(db, d);
    ++main_generation;
    return err;
}

bool TDM_BASE::connectToDB(const QString& base_type, const QString& user, const QString& port, const QString& server,
                           const QString& name, const QString& password)
{
    const QString type = normalized_type(base_type);
    if (type.isEmpty()) {
        show_message(QStringLiteral("Ошибка при подключении к БД: неизвестный тип базы данных \"") + base_type + '"');
        return false;
    }

    ConnectionDefinition d;
    if (type == QLatin1String("sqlite")) {
        d.base_type = type;
        if (app_state.program_dir.isEmpty()) {
            show_message(QStringLiteral("Ошибка при подключении к БД: не задана папка программы"));
            return false;
        }
        if (app_state.base_file_name.isEmpty())
            app_state.base_file_name = default_base_file_name;
        d.file_path = app_state.program_dir + '/' + app_state.base_file_name;
    } else {
        const std::optional<ConnectionDefinition> on_server = server_definition(user, password, port, server);
        if (!on_server)
            return false;
        d = *on_server;
        d.base_type = type;
        d.database = name;
    }

    const QString err = open_main(d);
    if (err.isEmpty()) {
        app_state.base_type = type;
        return true;
    }

    if (type == QLatin1String("mysql")) {
        if (err.contains(QLatin1String("Unknown database"), Qt::CaseInsensitive)) {
            if (!ask_yes_no(QStringLiteral("База ") + name + QStringLiteral(" не найдена! Хотите создать?")))
                return false;
            if (!createBase(name, user, port, server, password))
                return false;
            return connectToDB(base_type, user, port, server, name, password);
        }
        show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
        return false;
    }

    if (is_damaged_sqlite_error(err)) {
        dbConnect().close();
        if (!confirm_moving_damaged_file(d.file_path))
            return false;
        const QString moved = move_file_aside(d.file_path, QStringLiteral(".bak"));
        if (moved.isEmpty()) {
            show_message(QStringLiteral("Не удалось переименовать поврежденный файл базы данных ") + d.file_path);
            return false;
        }
        add_log(QStringLiteral("Поврежденный файл базы данных перемещен в ") + moved);
        return connectToDB(base_type, user, port, server, name, password);
    }
    show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
    return false;
}

bool TDM_BASE::connectToServer(const QString& user, const QString& password, const QString& port, const QString& server)
{
    const std::optional<ConnectionDefinition> d = server_definition(user, password, port, server);
    if (!d)
        return false;
    const QString err = open_main(*d);
    if (err.isEmpty())
        return true;
    show_message(QStringLiteral("Ошибка при подключении к БД: ") + err);
    return false;
}

bool TDM_BASE::createBase(const QString& name, const QString& user, const QString& port, const QString& server,
                          const QString& password)
{
    // The name goes into CREATE DATABASE as an identifier, which cannot be a bound value.
    if (!is_plain_identifier(name)) {
        show_message(QStringLiteral("Ошибка при создании БД: недопустимое имя базы данных \"") + name +
                     QStringLiteral("\". Имя может содержать только латинские буквы, цифры и знак подчеркивания "
                                    "(не более 64 символов)."));
        return false;
    }
    if (!connectToServer(user, password, port, server))
        return false;
    QSqlQuery q(dbConnect());
    if (!q.exec(QStringLiteral("CREATE DATABASE `") + name + QStringLiteral("` CHARACTER SET utf8 COLLATE utf8_bin"))) {
        show_message(QStringLiteral("Ошибка при создании БД: ") + error_text(q.lastError()));
        return false;
    }
    add_log(QStringLiteral("Создана база данных ") + name);
    return true;
}

bool TDM_BASE::can_reCreateBase()
{
    const UnsentWork work = unsent_work(dbConnect());
    return work.open_shifts == 0 && work.unsent_orders == 0;
}

void TDM_BASE::checkConfigTable(const QString& schema, const QString& type)
{
    const bool mysql = normalized_type(type) == QLatin1String("mysql");
    QSqlDatabase db = dbConnect();
    bool exists = false;
    {
        QSqlQuery q(db);
        if (mysql) {
            q.prepare(QStringLiteral(
                "SELECT table_name FROM INFORMATION_SCHEMA.TABLES WHERE table_name = ? and table_schema = ?"));
            q.addBindValue(QStringLiteral("c_base"));
            q.addBindValue(schema);
        } else {
            q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? and name = ? ORDER BY name"));
            q.addBindValue(QStringLiteral("table"));
            q.addBindValue(QStringLiteral("c_base"));
        }
        if (!q.exec()) {
            add_log(QStringLiteral("Ошибка выполнения запроса на создание таблицы конфига базы! ") + error_text(q.lastError()));
            return;
        }
        exists = q.next();
    }

    if (!exists) {
        QSqlQuery q(db);
        const QString create = mysql
            ? QStringLiteral("CREATE TABLE c_base (  id int NOT NULL AUTO_INCREMENT ,  key_name   varchar(50) NOT NULL "
                             "UNIQUE,  key_value  varchar(50) NOT NULL,  PRIMARY KEY (`id`));")
            : QStringLiteral("CREATE TABLE c_base (  id         integer PRIMARY KEY AUTOINCREMENT NOT NULL,  key_name   "
                             "varchar(50) NOT NULL UNIQUE,  key_value  varchar(50) NOT NULL);");
        if (!q.exec(create)) {
            add_log(QStringLiteral("Ошибка выполнения запроса на создание таблицы конфига базы! ") + error_text(q.lastError()));
            return;
        }
        set_option(QStringLiteral("base_version"), QStringLiteral("-1"), db);
        return;
    }

    if (!mysql) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT id FROM c_base WHERE key_name=?"));
        q.addBindValue(QStringLiteral("base_version"));
        if (q.exec() && !q.next())
            set_option(QStringLiteral("base_version"), QStringLiteral("-1"), db);
    }
}

bool TDM_BASE::checkIntegrity(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("pragma integrity_check"))) {
        show_message(QStringLiteral("Ошибка при проверке целостности БД...") + QStringLiteral("\r\n") + error_text(q.lastError()));
        return false;
    }
    if (!q.next())
        return false;
    const int column = q.record().indexOf(QStringLiteral("integrity_check"));
    return q.value(column < 0 ? 0 : column).toString() == QLatin1String("ok");
}

bool TDM_BASE::connectToLogsDb() { return open_logs(0); }

bool TDM_BASE::open_logs(int attempt)
{
    // Moving aside and recreating is tried a few times only, so a folder where no file can be
    // made does not loop for ever.
    constexpr int max_attempts = 3;
    const QString failed = QStringLiteral("Ошибка при подключении к логам... Пересоздание логов не удалось...") +
                           QStringLiteral("\r\n");
    if (app_state.program_dir.isEmpty()) {
        show_message(failed + QStringLiteral("не задана папка программы"));
        return false;
    }
    const QString path = app_state.program_dir + '/' + logs_base_file_name();
    {
        QMutexLocker lock(&mutex_);
        logs_path_ = path;
    }
    QSqlDatabase db = named_connection(db_names::logs, sqlite_driver);
    const QString err = open_sqlite(db, path, SqliteSync::at_checkpoints);
    if (!err.isEmpty()) {
        if (is_damaged_sqlite_error(err) && attempt < max_attempts) {
            db.close();
            const QString moved = move_file_aside(path, QStringLiteral(".corrupted_"));
            if (!moved.isEmpty()) {
                add_log(QStringLiteral("Поврежденная база логов перемещена в ") + moved);
                return open_logs(attempt + 1);
            }
        }
        show_message(failed + err);
        return false;
    }

    if (checkIntegrity(db)) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? and name = ? ORDER BY name"));
        q.addBindValue(QStringLiteral("table"));
        q.addBindValue(QStringLiteral("z_logs"));
        if (q.exec() && !q.next()) {
            QSqlQuery create(db);
            if (!create.exec(QStringLiteral(
                    "CREATE TABLE z_logs (    id           integer PRIMARY KEY NOT NULL,    idlink       varchar(50) "
                    "DEFAULT NULL,    dt           datetime DEFAULT NULL,    ip           bigint DEFAULT NULL,    userid "
                    "      int DEFAULT NULL,    usertype     varchar(50) DEFAULT NULL,    type         int DEFAULT 0,    "
                    "front_descr  varchar(5000) DEFAULT NULL  )")))
                show_message(error_text(create.lastError()));
        }
        return true;
    }

    db.close();
    if (attempt < max_attempts) {
        const QString moved = move_file_aside(path, QStringLiteral(".corrupted_"));
        if (!moved.isEmpty()) {
            add_log(QStringLiteral("Поврежденная база логов перемещена в ") + moved);
            return open_logs(attempt + 1);
        }
    }
    show_message(failed + QStringLiteral("файл ") + path + QStringLiteral(" поврежден"));
    return false;
}

void TDM_BASE::disconnectDB()
{
    if (QSqlDatabase::contains(db_names::main))
        dbConnect().close();
    if (QSqlDatabase::contains(db_names::logs))
        dbLogs().close();
    DisconnectSync();
    forget_transaction();
    QMutexLocker lock(&mutex_);
    definition_ = ConnectionDefinition();
    logs_path_.clear();
}

QSqlDatabase TDM_BASE::open_thread_connection(const QString& prefix, bool logs)
{
    const ConnectionDefinition d = definition();
    const QString logs_path = logs_file_path();
    const QString name = prefix + '_' + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16) +
                         '_' + QString::number(++thread_connection_counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(logs ? sqlite_driver : driver_of(d), name);
    {
        QMutexLocker lock(&thread_connections_mutex);
        thread_connections.insert(name, QThread::currentThreadId());
    }
    QString err;
    if (logs)
        err = logs_path.isEmpty() ? QStringLiteral("база логов не открыта") : open_sqlite(db, logs_path, SqliteSync::at_checkpoints);
    else
        err = open_on_definition(db, d);
    if (!err.isEmpty())
        add_log(QStringLiteral("Ошибка при подключении к БД (") + prefix + QStringLiteral("): ") + err);
    return db;
}

QSqlDatabase TDM_BASE::ConnectSync() { return open_thread_connection(db_names::sync, false); }
QSqlDatabase TDM_BASE::ConnectSyncLogs() { return open_thread_connection(db_names::logs + QStringLiteral("_sync"), true); }
QSqlDatabase TDM_BASE::connect_print() { return open_thread_connection(db_names::print, false); }

void TDM_BASE::release_connection(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (name.isEmpty())
        return;
    QSqlDatabase::removeDatabase(name);
    QMutexLocker lock(&thread_connections_mutex);
    thread_connections.remove(name);
}

void TDM_BASE::DisconnectSync()
{
    QStringList mine;
    {
        QMutexLocker lock(&thread_connections_mutex);
        for (auto it = thread_connections.cbegin(); it != thread_connections.cend(); ++it)
            if (it.value() == QThread::currentThreadId())
                mine << it.key();
    }
    for (const QString& name : mine) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        release_connection(db);
    }
}

// ---------------------------------------------------------------------------------------------
// Watchdog

bool TDM_BASE::ping_main()
{
    const ConnectionDefinition d = definition();
    if (d.base_type.isEmpty())
        return false;
    {
        QSqlDatabase db = dbConnect();
        if (db.isOpen()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT 1")))
                return true;
        }
    }
    // Like a lost network link the server dropped us: open again quietly before asking anyone.
    // Never inside a transaction: its first half is gone with the old connection.
    if (in_transaction())
        return false;
    if (!open_main(d).isEmpty())
        return false;
    QSqlQuery q(dbConnect());
    if (!q.exec(QStringLiteral("SELECT 1")))
        return false;
    add_log(QStringLiteral("Подключение к базе данных восстановлено"));
    return true;
}

void TDM_BASE::check_database_connection()
{
    tmr_check_conn_.stop();
    // The window thread may be pumping events in the middle of a payment; the connection is
    // not touched until that transaction ends.
    if (in_transaction()) {
        tmr_check_conn_.start();
        return;
    }
    for (;;) {
        QString type = get_local_setting(QStringLiteral("base_type"));
        if (type.isEmpty())
            type = app_state.base_type;
        const QString user = get_local_setting(QStringLiteral("base_user_name"), QStringLiteral("root"));
        const QString password = get_local_setting(QStringLiteral("base_user_pass"));
        const QString name = get_local_setting(QStringLiteral("base_name"), QStringLiteral("quorelpos"));
        const QString server = get_local_setting(QStringLiteral("server"), QStringLiteral("127.0.0.1"));
        const QString port = get_local_setting(QStringLiteral("server_port"), QStringLiteral("3306"));

        if (ping_main())
            break;
        if (!ask_yes_no(lost_connection_question)) {
            add_log(QStringLiteral("Нет подключения к базе данных, программа закрывается по выбору пользователя"));
            emit quit_requested();
            return;
        }
        if (connectToDB(type, user, port, server, name, password))
            break;
    }
    tmr_check_conn_.start();
}

void TDM_BASE::start_watchdog()
{
    check_database_connection();
}

void TDM_BASE::stop_watchdog() { tmr_check_conn_.stop(); }

// ---------------------------------------------------------------------------------------------

void resolve_base_file_name()
{
    if (app_state.program_dir.isEmpty()) {
        app_state.base_file_name = default_base_file_name;
        return;
    }
    const QString dir = app_state.program_dir + '/';
    const QString n = account_part_of_login();
    QString base = default_base_file_name;
    if (!n.isEmpty()) {
        rename_database_file(dir + default_base_file_name, dir + n);
        rename_database_file(dir + default_base_file_name + QStringLiteral("log"), dir + n + QStringLiteral("log"));
        if (QFile::exists(dir + default_base_file_name))
            base = default_base_file_name;
        else if (!QFile::exists(dir + n))
            base = default_base_file_name;
        else
            base = n;
    }
    rename_database_file(dir + QStringLiteral("log"), dir + base + QStringLiteral("log"));
    app_state.base_file_name = base;
}

QString logs_base_file_name() { return account_part_of_login() + QStringLiteral("log"); }

bool is_damaged_sqlite_error(const QString& error_text)
{
    for (const char* marker : {"disk image", "is corrupted", "file is encrypted", "file is not a database"})
        if (error_text.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return true;
    return false;
}

QString move_file_aside(const QString& path, const QString& infix)
{
    if (!QFile::exists(path))
        return {};
    const QString stem = path + infix + short_date_text(current_time().date());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = stem + QString::number(QRandomGenerator::global()->bounded(100000));
        if (QFile::exists(target) || QFile::exists(target + QStringLiteral("-wal")) ||
            QFile::exists(target + QStringLiteral("-shm")))
            continue;
        if (!QFile::rename(path, target))
            return {};
        for (const char* companion : {"-wal", "-shm", "-journal"})
            if (QFile::exists(path + QLatin1String(companion)))
                QFile::rename(path + QLatin1String(companion), target + QLatin1String(companion));
        return target;
    }
    return {};
}

bool is_plain_identifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(name).hasMatch();
}

quint64 main_connection_serial() { return main_generation; }
