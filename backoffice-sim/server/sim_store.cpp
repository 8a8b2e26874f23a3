/*
 * Keeps the development back office's state in a SQLite database on a Qt connection of its own:
 * accounts, workplaces with hashed passwords, sessions, received statistics, a request log and
 * extra data scripts, next to the reference tables of the local schema. open must run first,
 * because it registers the connection and creates the tables; every other method fetches that
 * connection through db() and runs prepared statements on it. Lookups return std::nullopt when the
 * row is missing or the query fails. Changes return empty text on success and an error message
 * otherwise, and the multi-step ones (fill_demo, add_employee, remove_employee) wrap their writes
 * in one transaction so a failure leaves nothing half written.
 */
#include "sim_store.h"

#include "core/password_hash.h"
#include "sim_documents.h"
#include "sim_money.h"
#include "sim_password.h"
#include "sim_sync.h"
#include "demo/demo_clients.h"
#include "demo/demo_data.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// Tables of the server itself, next to the reference tables of the local schema.
const char* const own_tables[] = {
    "CREATE TABLE IF NOT EXISTS sim_account (id integer PRIMARY KEY NOT NULL, name varchar(100) NOT NULL UNIQUE, "
    "server_version varchar(50) NOT NULL DEFAULT '0')",
    "CREATE TABLE IF NOT EXISTS sim_workplace (id integer PRIMARY KEY NOT NULL, account_id integer NOT NULL, "
    "point_id integer NOT NULL, login varchar(100) NOT NULL, name varchar(255) NOT NULL DEFAULT '', "
    "password_hash varchar(255) NOT NULL DEFAULT '', cash_id integer DEFAULT 0, bank_id integer DEFAULT 0, "
    "typeinout_id integer DEFAULT 0, UNIQUE (account_id, login))",
    "CREATE TABLE IF NOT EXISTS sim_session (token_hash varchar(64) PRIMARY KEY NOT NULL, workplace_id integer NOT NULL, "
    "remember integer NOT NULL DEFAULT 0, created datetime NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sim_statistic (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, received datetime NOT NULL, "
    "workplace_id integer NOT NULL DEFAULT 0, fields text NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sim_request (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, entry text NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sim_data_script (version integer PRIMARY KEY NOT NULL, sqlite_sql text NOT NULL, "
    "mysql_sql text NOT NULL)",
    sim_documents::table_sql,
    sim_money::deposit_journal_sql,
    sim_money::certificates_sql,
};

// Sessions store only this 64-character hex SHA-256 of the token, never the cookie value itself;
// session_workplace and end_session hash the presented cookie the same way before looking it up.
QString token_hash(const QString& token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Zero-padded year-first text sorts in time order as plain strings, which the ORDER BY created in
// sessions() relies on.
QString now_text() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Reads columns by name, so the query must select every column in workplace_columns; password_hash
// is not among them and so never reaches a Workplace.
SimStore::Workplace workplace_from(const QSqlQuery& q)
{
    SimStore::Workplace w;
    w.id = q.value(QStringLiteral("id")).toInt();
    w.account_id = q.value(QStringLiteral("account_id")).toInt();
    w.point_id = q.value(QStringLiteral("point_id")).toInt();
    w.login = q.value(QStringLiteral("login")).toString();
    w.name = q.value(QStringLiteral("name")).toString();
    w.cash_id = q.value(QStringLiteral("cash_id")).toInt();
    w.bank_id = q.value(QStringLiteral("bank_id")).toInt();
    w.typeinout_id = q.value(QStringLiteral("typeinout_id")).toInt();
    return w;
}

// Shared by the three workplace lookups so they stay in step with workplace_from.
const QString workplace_columns = QStringLiteral("id,account_id,point_id,login,name,cash_id,bank_id,typeinout_id");

}  // namespace

// Qt keys connections by name, so the random suffix lets several stores live in one process
// without taking over each other's connection.
SimStore::SimStore()
    : connection_name_(QStringLiteral("sim_store_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The inner scope destroys the local QSqlDatabase handle before removeDatabase; a handle still
// alive at that point keeps the connection in use.
SimStore::~SimStore()
{
    {
        // false asks Qt not to open the connection just to fetch the handle.
        QSqlDatabase db = QSqlDatabase::database(connection_name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_name_);
}

// Returns an invalid handle when open was never called, so queries made through it fail and the
// lookups return nullopt.
QSqlDatabase SimStore::db() const { return QSqlDatabase::database(connection_name_, false); }

QString SimStore::open(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name_);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery q(db);
    // Waits up to 5 s for a lock held by another connection instead of failing at once.
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    // A development store: what a killed server wrote must survive (the OS keeps it), a power
    // cut need not. Without syncs a start takes milliseconds instead of a second, and with a
    // write-ahead log a request's commit is one append instead of a journal file made and removed.
    q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The server's own tables, the local schema and the sync preparation are all created in this
    // one transaction: the first step that fails rolls back the rest and its error text is
    // returned.
    db.transaction();
    for (const char* sql : own_tables)
        if (!q.exec(QString::fromLatin1(sql))) {
            const QString error = q.lastError().text();
            db.rollback();
            return error;
        }
    QString error = schema::create_local_schema(db, QStringLiteral("sqlite"));
    if (error.isEmpty())
        error = prepare_sync_store(db);
    if (!error.isEmpty()) {
        db.rollback();
        return error;
    }
    return db.commit() ? QString() : db.lastError().text();
}

// True only when the query succeeds and returns at least one row, so a failed query also reads as
// no accounts.
bool SimStore::has_accounts() const
{
    QSqlQuery q(db());
    return q.exec(QStringLiteral("SELECT id FROM sim_account LIMIT 1")) && q.next();
}

// Each step runs only while error is still empty, and each loop checks it first, so the first
// failure stops every later insert; one commit or rollback at the end covers the account,
// workplaces, reference rows, certificates and scripts together.
QString SimStore::fill_demo()
{
    const demo::Account& a = demo::account();
    QSqlDatabase d = db();
    d.transaction();
    QString error = add_account({a.id, a.name, a.server_version});
    for (const demo::Workplace& w : a.workplaces) {
        if (!error.isEmpty())
            break;
        error = add_workplace({w.id, a.id, a.point_id, w.login, w.name, w.cash_id, w.bank_id, w.typeinout_id}, w.password);
    }
    if (error.isEmpty())
        error = demo::insert_rows(d, demo::reference_rows());
    for (const demo::DemoCertificate& c : demo::demo_certificates()) {
        if (!error.isEmpty())
            break;
        sim_money::Certificate instance;
        instance.id = c.id;
        instance.certificate_id = c.certificate_id;
        instance.barcode = c.barcode;
        instance.state = c.state;
        error = sim_money::add_certificate(*this, instance);
    }
    // The demo's stop list lives in a table of the workstation's own: a new workstation gets it
    // through the data scripts, the versions right after those the structure already contains.
    int version = schema::data_script_version();
    for (const demo::DataScript& script : demo::workstation_scripts()) {
        if (!error.isEmpty())
            break;
        error = add_data_script(++version, script.sqlite, script.mysql);
    }
    if (error.isEmpty())
        d.commit();
    else
        d.rollback();
    return error;
}

// A missing name and a failed query both give nullopt.
std::optional<SimStore::Account> SimStore::account_by_name(const QString& name) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id,name,server_version FROM sim_account WHERE name=?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return Account{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
}

std::optional<SimStore::Account> SimStore::account_by_id(int id) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id,name,server_version FROM sim_account WHERE id=?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return Account{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
}

std::optional<SimStore::Workplace> SimStore::workplace(int account_id, const QString& login) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM sim_workplace WHERE account_id=? AND login=?").arg(workplace_columns));
    q.addBindValue(account_id);
    q.addBindValue(login);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return workplace_from(q);
}

std::optional<SimStore::Workplace> SimStore::workplace_by_id(int wpid) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM sim_workplace WHERE id=?").arg(workplace_columns));
    q.addBindValue(wpid);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return workplace_from(q);
}

// An all-digit login is taken as a workplace id; otherwise the text is split at its first dot into
// login and account name. For "cashier.shop" the account "shop" is looked up and then login
// "cashier" in it; "cashier" (no dot) and ".shop" (dot first) give nullopt because dot is -1 or 0.
std::optional<SimStore::Workplace> SimStore::workplace_by_full_login(const QString& login) const
{
    bool numeric = false;
    const int wpid = login.toInt(&numeric);
    if (numeric)
        return workplace_by_id(wpid);
    const qsizetype dot = login.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return std::nullopt;
    const auto account = account_by_name(login.mid(dot + 1));
    if (!account)
        return std::nullopt;
    return workplace(account->id, login.left(dot));
}

// An unknown workplace and a failed query both count as a wrong password; the comparison itself is
// left to sim_password_matches.
bool SimStore::password_matches(int wpid, const QString& password) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT password_hash FROM sim_workplace WHERE id=?"));
    q.addBindValue(wpid);
    if (!q.exec() || !q.next())
        return false;
    return sim_password_matches(password, q.value(0).toString());
}

// Empty text when the point does not exist.
QString SimStore::point_name(int point_id) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT name FROM s_automated_point WHERE id=?"));
    q.addBindValue(point_id);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

QString SimStore::add_account(const Account& account)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sim_account (id,name,server_version) VALUES (?,?,?)"));
    // An id above zero is used as given, otherwise the next free one; an empty version is stored
    // as "0", matching the column default.
    q.addBindValue(account.id > 0 ? QVariant(account.id) : QVariant(next_id(QStringLiteral("sim_account"))));
    q.addBindValue(account.name);
    q.addBindValue(account.server_version.isEmpty() ? QStringLiteral("0") : account.server_version);
    return q.exec() ? QString() : q.lastError().text();
}

QString SimStore::add_workplace(const Workplace& w, const QString& password)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sim_workplace (id,account_id,point_id,login,name,password_hash,cash_id,bank_id,"
                             "typeinout_id) VALUES (?,?,?,?,?,?,?,?,?)"));
    // Only the hash from sim_password_hash is stored, never the password text.
    q.addBindValue(w.id > 0 ? w.id : next_id(QStringLiteral("sim_workplace")));
    q.addBindValue(w.account_id);
    q.addBindValue(w.point_id);
    q.addBindValue(w.login);
    q.addBindValue(w.name);
    q.addBindValue(sim_password_hash(password));
    q.addBindValue(w.cash_id);
    q.addBindValue(w.bank_id);
    q.addBindValue(w.typeinout_id);
    return q.exec() ? QString() : q.lastError().text();
}

// The affected-row count tells an unknown id apart from success, since an UPDATE matching no row
// still executes without error.
QString SimStore::set_workplace_password(int wpid, const QString& password)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE sim_workplace SET password_hash=? WHERE id=?"));
    q.addBindValue(sim_password_hash(password));
    q.addBindValue(wpid);
    if (!q.exec())
        return q.lastError().text();
    return q.numRowsAffected() == 1 ? QString() : QStringLiteral("no such workplace");
}

QString SimStore::set_server_version(int account_id, const QString& version)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE sim_account SET server_version=? WHERE id=?"));
    q.addBindValue(version);
    q.addBindValue(account_id);
    if (!q.exec())
        return q.lastError().text();
    return q.numRowsAffected() == 1 ? QString() : QStringLiteral("no such account");
}

// Fills 32 bytes from the system random generator as eight 32-bit words and hex-encodes them into
// a 64-character token. The caller gets the token for the cookie while only its hash is stored, so
// the token cannot be read back later. Empty text means the insert failed.
QString SimStore::create_session(int wpid, bool remember)
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sim_session (token_hash,workplace_id,remember,created) VALUES (?,?,?,?)"));
    q.addBindValue(token_hash(token));
    q.addBindValue(wpid);
    q.addBindValue(remember ? 1 : 0);
    q.addBindValue(now_text());
    return q.exec() ? token : QString();
}

// An empty cookie is answered without a query.
std::optional<int> SimStore::session_workplace(const QString& cookie_value) const
{
    if (cookie_value.isEmpty())
        return std::nullopt;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT workplace_id FROM sim_session WHERE token_hash=?"));
    q.addBindValue(token_hash(cookie_value));
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// Deleting a token that has no session changes nothing, and query errors are ignored.
void SimStore::end_session(const QString& cookie_value)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM sim_session WHERE token_hash=?"));
    q.addBindValue(token_hash(cookie_value));
    q.exec();
}

// Returns the number of sessions removed; a failed delete also reports 0.
int SimStore::end_all_sessions()
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("DELETE FROM sim_session")))
        return 0;
    return q.numRowsAffected();
}

// Lists sessions without their token hashes, oldest first.
QJsonArray SimStore::sessions() const
{
    QJsonArray out;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT workplace_id,remember,created FROM sim_session ORDER BY created")))
        while (q.next())
            out.append(QJsonObject{{"wpid", q.value(0).toInt()}, {"remember", q.value(1).toInt() != 0},
                                   {"created", q.value(2).toString()}});
    return out;
}

// The fields are stored as compact JSON text; a failed insert is ignored.
void SimStore::record_statistic(int wpid, const QJsonObject& fields)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sim_statistic (received,workplace_id,fields) VALUES (?,?,?)"));
    q.addBindValue(now_text());
    q.addBindValue(wpid);
    q.addBindValue(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)));
    q.exec();
}

// Each stored fields text is parsed back; text that does not parse as a JSON object comes out as
// an empty object.
QJsonArray SimStore::statistics() const
{
    QJsonArray out;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT id,received,workplace_id,fields FROM sim_statistic ORDER BY id")))
        while (q.next())
            out.append(QJsonObject{{"id", q.value(0).toInt()},
                                   {"received", q.value(1).toString()},
                                   {"wpid", q.value(2).toInt()},
                                   {"fields", QJsonDocument::fromJson(q.value(3).toString().toUtf8()).object()}});
    return out;
}

// Entries are kept as compact JSON text in arrival order via the autoincrement id; insert errors
// are ignored.
void SimStore::record_request(const QJsonObject& entry)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sim_request (entry) VALUES (?)"));
    q.addBindValue(QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
    q.exec();
}

// Parses each entry back, oldest first; text that does not parse yields an empty object.
QJsonArray SimStore::requests() const
{
    QJsonArray out;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT entry FROM sim_request ORDER BY id")))
        while (q.next())
            out.append(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object());
    return out;
}

void SimStore::clear_requests()
{
    QSqlQuery q(db());
    q.exec(QStringLiteral("DELETE FROM sim_request"));
}

// Chooses the MySQL text when the normalized base type is "mysql" and the SQLite text for any
// other type, returning only versions above after_version in ascending order.
QList<schema::Script> SimStore::extra_data_scripts(const QString& base_type, int after_version) const
{
    const bool mysql = schema::normalized_base_type(base_type) == QLatin1String("mysql");
    QList<schema::Script> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT version,sqlite_sql,mysql_sql FROM sim_data_script WHERE version>? ORDER BY version"));
    q.addBindValue(after_version);
    if (q.exec())
        while (q.next())
            out.append({q.value(0).toInt(), q.value(mysql ? 2 : 1).toString()});
    return out;
}

QString SimStore::add_data_script(int version, const QString& sqlite_sql, const QString& mysql_sql)
{
    // One statement per line of the reply: the workstation splits lines at line breaks and
    // fields at ";".
    for (const QString& sql : {sqlite_sql, mysql_sql})
        if (sql.isEmpty() || sql.contains(QLatin1Char(';')) || sql.contains(QLatin1Char('\n')) || sql.contains(QLatin1Char('\r')))
            return QStringLiteral("a script is one non-empty statement without ';' or line breaks");
    // Versions up to the built-in one are left to the built-in scripts; INSERT OR REPLACE lets a
    // later call with the same version overwrite its statements.
    if (version <= schema::data_script_version())
        return QStringLiteral("version must be above %1").arg(schema::data_script_version());
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO sim_data_script (version,sqlite_sql,mysql_sql) VALUES (?,?,?)"));
    q.addBindValue(version);
    q.addBindValue(sqlite_sql);
    q.addBindValue(mysql_sql);
    return q.exec() ? QString() : q.lastError().text();
}

// A column name cannot be a bound parameter, so it is checked against the schema's
// s_automated_point table and the schema's own name is put into the SQL; an unknown name is
// refused before any query runs.
QString SimStore::set_point_column(int point_id, const QString& column, const QVariant& value)
{
    const schema::Table* table = schema::find_table(QStringLiteral("s_automated_point"));
    const schema::Column* c = table ? table->column(column) : nullptr;
    if (!c)
        return QStringLiteral("unknown column ") + column;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE s_automated_point SET %1=? WHERE id=?").arg(c->name));
    q.addBindValue(value);
    q.addBindValue(point_id);
    if (!q.exec())
        return q.lastError().text();
    return q.numRowsAffected() == 1 ? QString() : QStringLiteral("no such trading point");
}

// When the stored sysname already equals the new one, success is returned without running the
// UPDATE.
QString SimStore::set_printer_sysname(int printer_id, const QString& sysname)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT sysname FROM s_printers WHERE id=?"));
    q.addBindValue(printer_id);
    if (!q.exec())
        return q.lastError().text();
    if (!q.next())
        return QStringLiteral("no such printer");
    if (q.value(0).toString() == sysname)
        return {};
    q.prepare(QStringLiteral("UPDATE s_printers SET sysname=? WHERE id=?"));
    q.addBindValue(sysname);
    q.addBindValue(printer_id);
    return q.exec() ? QString() : q.lastError().text();
}

// The table name is put into the SQL text, so callers pass fixed names. COALESCE makes an empty
// table give 0+1 = 1, and a failed query also gives 1.
int SimStore::next_id(const QString& table) const
{
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT COALESCE(MAX(id),0)+1 FROM %1").arg(table)) && q.next())
        return q.value(0).toInt();
    return 1;
}

// Builds every row first (the employee, one link per workplace and one per interface code),
// resolving each code to its s_interfaces id; an unknown code returns before anything is written.
// The rows are then inserted in one transaction, and new_id is set only after it commits.
QString SimStore::add_employee(const NewEmployee& e, int* new_id)
{
    QSqlDatabase d = db();
    const int id = e.id > 0 ? e.id : next_id(QStringLiteral("s_employee"));
    QList<demo::Row> rows;
    rows.append({QStringLiteral("s_employee"),
                 {{"id", id}, {"name", e.name}, {"password", employee_code_hash(e.code)}, {"mark_deleted", 0},
                  {"isuser", e.isuser}, {"isonline", 0}}});
    // Link ids run on from the table's current maximum: with a highest id of 4 and two workplaces,
    // the links get 5 and 6. They are worked out before the transaction begins.
    int link = next_id(QStringLiteral("t_employee_workplace"));
    for (int wpid : e.workplaces)
        rows.append({QStringLiteral("t_employee_workplace"), {{"id", link++}, {"employeeid", id}, {"wpid", wpid}}});
    int ilink = next_id(QStringLiteral("t_employee_interface"));
    for (int code : e.interface_codes) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("SELECT id FROM s_interfaces WHERE value=?"));
        q.addBindValue(code);
        if (!q.exec() || !q.next())
            return QStringLiteral("no interface with code %1").arg(code);
        rows.append({QStringLiteral("t_employee_interface"),
                     {{"id", ilink++}, {"employeeid", id}, {"rollid", q.value(0).toInt()}}});
    }
    d.transaction();
    const QString error = demo::insert_rows(d, rows);
    if (!error.isEmpty()) {
        d.rollback();
        return error;
    }
    d.commit();
    if (new_id)
        *new_id = id;
    return {};
}

// Removes the link rows first and the employee row last, all in one transaction; any failed
// statement rolls back the deletes made so far.
QString SimStore::remove_employee(int id)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    d.transaction();
    for (const QString& sql : {QStringLiteral("DELETE FROM t_employee_workplace WHERE employeeid=?"),
                               QStringLiteral("DELETE FROM t_employee_interface WHERE employeeid=?"),
                               QStringLiteral("DELETE FROM t_employee_front_rights WHERE empid=?"),
                               QStringLiteral("DELETE FROM s_employee WHERE id=?")}) {
        q.prepare(sql);
        q.addBindValue(id);
        if (!q.exec()) {
            const QString error = q.lastError().text();
            d.rollback();
            return error;
        }
    }
    // Read after the last statement, so it reflects only the s_employee delete. An unknown id
    // still commits the empty link deletes and then reports "no such employee".
    const bool removed = q.numRowsAffected() == 1;
    d.commit();
    return removed ? QString() : QStringLiteral("no such employee");
}

// Runs the statement text exactly as given and returns either {"error": text} or rows_affected. A
// SELECT also gets "rows", one object per row keyed by column name, with SQL NULL turned into JSON
// null.
QJsonObject SimStore::exec_sql(const QString& statement)
{
    QSqlQuery q(db());
    if (!q.exec(statement))
        return QJsonObject{{"error", q.lastError().text()}};
    QJsonObject out{{"rows_affected", q.numRowsAffected()}};
    if (q.isSelect()) {
        QJsonArray rows;
        while (q.next()) {
            const QSqlRecord r = q.record();
            QJsonObject row;
            for (int i = 0; i < r.count(); ++i)
                row.insert(r.fieldName(i), q.isNull(i) ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(q.value(i)));
            rows.append(row);
        }
        out.insert(QStringLiteral("rows"), rows);
    }
    return out;
}
