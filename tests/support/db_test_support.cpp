/*
 * Helpers for the database tests: running one statement or reading one value, copying the
 * synchronisation's separate thread, running admin statements on the MariaDB server, damaging
 * SQLite files on purpose, and the per-engine fixture. Each helper that opens its own connection
 * gives it a name, lets its QSqlDatabase handle go out of scope in an inner block, and only then
 * calls removeDatabase, because Qt warns about and breaks a connection that is removed while a
 * handle to it still lives. EngineTest::SetUp clears global program state before connecting, and
 * TearDown drops the MariaDB database that SetUp created. LocalSchemaTest builds the schema only
 * after a base SetUp that neither skipped nor failed.
 */
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/reference_data.h"
#include "schema/local_schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <thread>

namespace db_test {

// Values are bound by position in list order. On a failed prepare or exec the result is the
// driver's error text with the SQL appended in brackets, so a failed expectation shows which
// statement broke.
QString exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return q.lastError().text() + QStringLiteral(" [") + sql + ']';
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError().text() + QStringLiteral(" [") + sql + ']';
    return {};
}

// Qt lets a connection be used only from the thread that created it, so the worker clones the
// caller's connection under its own name. The fixed name allows only one such call at a time.
QString synchronise(const QSqlDatabase& db, const QList<statement>& statements, const QStringList& tables)
{
    const QString name = QStringLiteral("test_synchronisation");
    const QString source = db.connectionName();
    QString error;
    std::thread sync([&] {
        {
            QSqlDatabase own = QSqlDatabase::cloneDatabase(source, name);
            if (!own.open())
                error = own.lastError().text();
            // Once one statement has failed, the rest are skipped, so the error returned is always
            // the first one.
            for (const statement& s : statements)
                if (error.isEmpty())
                    error = exec(own, s.sql, s.values);
            own.close();
        }
        // The handle's block has closed before this point. The tables are announced even after an
        // error, and on the worker thread, so listeners run where the synchronisation would run
        // them.
        QSqlDatabase::removeDatabase(name);
        for (const QString& table : tables)
            reference_data_changed(table);
    });
    // Joining before returning keeps the locals captured by reference alive for the whole of the
    // thread's work.
    sync.join();
    return error;
}

// A failed prepare, a failed exec and an empty result all give the same invalid QVariant, so
// callers cannot tell an error from "no row".
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return {};
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

// The table name is concatenated because identifiers cannot be bound. A missing table makes scalar
// invalid, which gives -1, unlike 0 for an empty table.
qint64 count(const QSqlDatabase& db, const QString& table)
{
    const QVariant v = scalar(db, QStringLiteral("SELECT count(*) FROM ") + table);
    return v.isValid() ? v.toLongLong() : -1;
}

// A UUID in the connection name keeps each call's connection apart from every other. No database
// name is set, so the SQL runs outside any schema.
QString mysql_admin_exec(const test_env::MysqlServer& server, const QString& sql)
{
    const QString name = QStringLiteral("test_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port.toInt());
        db.setUserName(server.user);
        db.setPassword(server.password);
        if (!db.open())
            err = db.lastError().text();
        else
            err = exec(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return err;
}

QString create_mysql_database(const test_env::MysqlServer& server, const QString& name)
{
    return mysql_admin_exec(server, QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" CHARACTER SET utf8 COLLATE utf8_bin"));
}

// False both when the schema is absent and when the server cannot be reached. The count must be
// exactly 1.
bool mysql_database_exists(const test_env::MysqlServer& server, const QString& name)
{
    const QString conn = QStringLiteral("test_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    bool exists = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn);
        db.setHostName(server.host);
        db.setPort(server.port.toInt());
        db.setUserName(server.user);
        db.setPassword(server.password);
        if (db.open())
            exists = scalar(db, QStringLiteral("SELECT count(*) FROM INFORMATION_SCHEMA.SCHEMATA WHERE schema_name=?"),
                            {name}).toInt() == 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return exists;
}

QStringList log_lines_starting(const QString& prefix)
{
    // Each line is copied, so removing its number leaves the log untouched. For example, "12)
    // Connected" becomes "Connected" before the prefix is compared.
    static const QRegularExpression number(QStringLiteral("^\\d+\\) "));
    QStringList out;
    for (QString line : ProgramLog::instance().lines()) {
        line.remove(number);
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

// The ASSERT macros return only from this helper, so a caller must check HasFatalFailure itself.
// With garbage_header, 8192 'x' bytes leave no SQLite header at all.
void write_damaged_sqlite(const QString& path, Damage how)
{
    if (how == Damage::garbage_header) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        return;
    }
    // A real database first, then its schema page overwritten behind the 100-byte file header.
    const QString name = QStringLiteral("test_damage_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        ASSERT_EQ(exec(db, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, v text)")), QString());
        ASSERT_EQ(exec(db, QStringLiteral("INSERT INTO t (v) VALUES ('kept')")), QString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file header is the first 100 bytes, so the 1000 bytes written from here overwrite the
    // rest of page 1, which holds the schema.
    ASSERT_TRUE(f.seek(100));
    f.write(QByteArray(1000, char(0xA5)));
}

// On MySQL the session timestamp is set in whole epoch seconds, so milliseconds are dropped, and
// only this connection sees it.
QString set_database_time(const QSqlDatabase& db, const QDateTime& t)
{
    if (db.driverName() != QLatin1String("QMYSQL")) {
        set_fixed_time(t);
        return {};
    }
    return exec(db, QStringLiteral("SET timestamp=") + QString::number(t.toSecsSinceEpoch()));
}

void destroy_last_schema_page(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The 112 bytes are the 100-byte file header plus the 12-byte header of page 1 as an interior
    // b-tree page.
    const QByteArray header = f.read(112);
    ASSERT_EQ(header.size(), 112);
    const auto byte = [&header](int i) { return quint32(quint8(header[i])); };
    // Page size at offset 16 (1 stands for 65536); page 1 holds the table list's root, which must
    // be an interior page (type 5) whose right-most child pointer (offset 108) is the last page.
    const quint32 size_field = byte(16) << 8 | byte(17);
    const qint64 page_size = size_field == 1 ? 65536 : size_field;
    ASSERT_EQ(byte(100), 5u) << "the table list fits on one page: create more tables first";
    // Page numbers start at 1, so page N starts at (N-1)*page_size. For example, a size field of
    // 0x10 0x00 gives 4096, and last = 7 makes the seek go to 24576.
    const quint32 last = byte(108) << 24 | byte(109) << 16 | byte(110) << 8 | byte(111);
    // This check keeps the write from landing on page 1 itself.
    ASSERT_GT(last, 1u);
    ASSERT_TRUE(f.seek((last - 1) * page_size));
    f.write(QByteArray(page_size, char(0xA5)));
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace db_test

void reset_db_state()
{
    TDM_BASE::instance().stop_watchdog();
    TDM_BASE::instance().disconnectDB();
    test_env::clear_local_settings();
    ProgramLog::instance().clear();
    set_fixed_time(QDateTime());
    app_state.base_file_name.clear();
    app_state.base_type.clear();
    app_state.local_account_id = 0;
}

void EngineTest::SetUp()
{
    // Resetting first means state left by an earlier test cannot reach this connection.
    reset_db_state();
    TDM_BASE& base = TDM_BASE::instance();
    if (mysql()) {
        // Without a configured server the test is skipped, not failed. The database is created
        // before connecting because connectToDB opens it by name.
        REQUIRE_MYSQL_OR_SKIP(server);
        server_ = server;
        database_ = test_env::unique_database_name();
        ASSERT_EQ(db_test::create_mysql_database(server, database_), QString());
        ASSERT_TRUE(base.connectToDB(QStringLiteral("mysql"), server.user, server.port, server.host, database_,
                                     server.password));
    } else {
        ASSERT_TRUE(base.connectToDB(QStringLiteral("sqlite")));
    }
    // On SQLite, database_ stays empty when it is passed here.
    base.checkConfigTable(database_, engine());
    ASSERT_TRUE(base.connectToLogsDb());
}

void EngineTest::TearDown()
{
    TDM_BASE::instance().stop_watchdog();
    TDM_BASE::instance().disconnectDB();
    // The program's connection is closed above before the drop. The drop runs only when SetUp got
    // as far as picking a name, and IF EXISTS copes with a create that failed.
    if (server_ && !database_.isEmpty()) {
        EXPECT_EQ(db_test::mysql_admin_exec(*server_, QStringLiteral("DROP DATABASE IF EXISTS ") + database_), QString());
    }
    set_fixed_time(QDateTime());
}

void LocalSchemaTest::SetUp()
{
    EngineTest::SetUp();
    // An ASSERT or a skip in the base SetUp only returns from that function, so this check stops
    // the schema from being built on a missing connection.
    if (IsSkipped() || HasFatalFailure())
        return;
    QSqlDatabase main = db();
    ASSERT_EQ(schema::create_local_schema(main, engine()), QString());
}

QSqlDatabase EngineTest::db() const { return TDM_BASE::instance().dbConnect(); }

QString EngineTest::id_column() const
{
    return mysql() ? QStringLiteral("id int NOT NULL AUTO_INCREMENT PRIMARY KEY")
                   : QStringLiteral("id integer PRIMARY KEY AUTOINCREMENT NOT NULL");
}
