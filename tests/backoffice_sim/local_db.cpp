/*
 * Sets up and tears down a throwaway local database for one test. open registers a Qt connection
 * under a unique name, then either opens an SQLite file in the object's temporary folder or, for
 * MariaDB, creates a uniquely named database through a short-lived admin connection and connects
 * to it. The destructor closes and removes that connection, then drops the MariaDB database
 * through a second admin connection. OnEachEngine::SetUp opens db_ for the test's engine before
 * each test.
 */
#include "local_db.h"

#include "support/db_test_support.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Admin connections pass an empty database name, so they reach the server without a database. The
// 10-second connect time-out bounds the wait on an unreachable server.
QSqlDatabase mysql_connection(const QString& name, const test_env::MysqlServer& s, const QString& database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(s.host);
    db.setPort(s.port.toInt());
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
    return db;
}

}  // namespace

LocalDb::~LocalDb()
{
    if (connection_.isEmpty())
        return;
    {
        // The handle lives in its own block so that it is gone before removeDatabase, which needs
        // every handle to the connection released.
        QSqlDatabase d = QSqlDatabase::database(connection_, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    // The drop needs a fresh admin connection, because the test's own connection has just been
    // removed; if it cannot open, the drop is skipped.
    if (!mysql_database_.isEmpty()) {
        const QString admin = connection_ + QStringLiteral("_drop");
        {
            QSqlDatabase d = mysql_connection(admin, server_, {});
            if (d.open())
                QSqlQuery(d).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(mysql_database_));
            d.close();
        }
        QSqlDatabase::removeDatabase(admin);
    }
}

QString LocalDb::open(const QString& engine)
{
    engine_ = engine;
    // Id128 gives 32 hex digits without braces, so each LocalDb gets its own connection name and
    // several can coexist.
    connection_ = QStringLiteral("local_db_") + QUuid::createUuid().toString(QUuid::Id128);
    if (engine == QLatin1String("sqlite")) {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        d.setDatabaseName(dir_.filePath(QStringLiteral("local.sqlite")));
        return d.open() ? QString() : d.lastError().text();
    }
    const auto server = test_env::mysql_server();
    if (!server)
        return QStringLiteral("no MariaDB server configured");
    server_ = *server;
    const QString name = test_env::unique_database_name();
    const QString admin = connection_ + QStringLiteral("_create");
    QString error;
    {
        QSqlDatabase d = mysql_connection(admin, server_, {});
        if (!d.open())
            error = d.lastError().text();
        else if (QSqlQuery q(d); !q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8 COLLATE utf8_general_ci").arg(name)))
            error = q.lastError().text();
        d.close();
    }
    QSqlDatabase::removeDatabase(admin);
    if (!error.isEmpty())
        return error;
    // Set only after the CREATE succeeded, so the destructor drops only a database this object
    // made.
    mysql_database_ = name;
    QSqlDatabase d = mysql_connection(connection_, server_, name);
    return d.open() ? QString() : d.lastError().text();
}

QSqlDatabase LocalDb::db() const { return QSqlDatabase::database(connection_, false); }

QString LocalDb::exec(const QString& sql, const QVariantList& values) const { return db_test::exec(db(), sql, values); }

QVariant LocalDb::scalar(const QString& sql, const QVariantList& values) const { return db_test::scalar(db(), sql, values); }

QStringList LocalDb::columns(const QString& table) const
{
    QStringList out;
    const QSqlRecord r = db().record(table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

void OnEachEngine::SetUp()
{
    if (engine() == QLatin1String("mysql")) {
        REQUIRE_MYSQL_OR_SKIP(server);
        (void)server;
    }
    const QString error = db_.open(engine());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}
