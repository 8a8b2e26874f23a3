#include "data/offline_login.h"

#include "core/app_state.h"
#include "core/password_hash.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "data/workplace_identity.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString first_start_needs_internet =
    QStringLiteral("Для первого запуска программы необходимо подключение к интернету!");

QString error_text(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

bool is_mysql(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QMYSQL"); }

// SQLite says "no such table: t_workplace", MySQL "Table '...t_workplace' doesn't exist".
bool is_missing_table(const QString& error)
{
    return error.contains(QLatin1String("no such table: t_workplace")) || error.contains(QLatin1String("t exist"));
}

QString create_statement(const QSqlDatabase& db)
{
    if (is_mysql(db))
        return QStringLiteral(
            "CREATE TABLE `t_workplace` (  `id` int(11) NOT NULL AUTO_INCREMENT, `workplaceid` int(11) NOT NULL, "
            "`login` varchar(255) COLLATE utf8_bin DEFAULT NULL, `password` varchar(255) COLLATE utf8_bin DEFAULT "
            "NULL, `isonline` int(11) DEFAULT NULL, `lastaction` int(11) DEFAULT NULL, `cashid` int(11) DEFAULT NULL, "
            "`bankid` int(11) DEFAULT NULL, `typeinoutid` int(11) DEFAULT NULL, PRIMARY KEY (`id`), UNIQUE KEY "
            "`workplaceid` (`workplaceid`) )");
    return QStringLiteral(
        "CREATE TABLE t_workplace (  id           integer PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,   workplaceid  "
        "int NOT NULL UNIQUE,  login        varchar(255) DEFAULT NULL,  password     varchar(255) DEFAULT NULL,  "
        "isonline     integer DEFAULT NULL,  lastaction   integer DEFAULT NULL,  cashid       integer,  bankid       "
        "integer,  typeinoutid  integer)");
}

struct CopyRow {
    int wpid;
    QString login;
    QString password_hash;
    int cash_id;
    int bank_id;
    int typeinout_id;
};

bool insert_copy(const QSqlDatabase& db, const CopyRow& r, QString& error)
{
    QSqlQuery q(db);
    const bool ok = exec_bound(
        q,
        QStringLiteral(
            "INSERT INTO t_workplace (workplaceid,login,password,cashid,bankid,typeinoutid) VALUES (?,?,?,?,?,?)"),
        {r.wpid, r.login, r.password_hash, r.cash_id, r.bank_id, r.typeinout_id});
    if (ok)
        return true;
    error = error_text(q);
    return false;
}

// Inserts or updates the workplace's row; false with the error text when a statement fails.
bool write_copy(const QSqlDatabase& db, const CopyRow& r, QString& error)
{
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT login,password FROM t_workplace WHERE workplaceid=?"), {r.wpid})) {
        error = error_text(q);
        return false;
    }
    const bool exists = q.next();
    q.finish();
    if (!exists)
        return insert_copy(db, r, error);
    QSqlQuery u(db);
    const bool ok = exec_bound(
        u,
        QStringLiteral(
            "UPDATE t_workplace SET login=?,password=?,cashid=?,bankid=?,typeinoutid=? WHERE workplaceid=?"),
        {r.login, r.password_hash, r.cash_id, r.bank_id, r.typeinout_id, r.wpid});
    if (ok)
        return true;
    error = error_text(u);
    return false;
}

// The copy is a hash as we write it, or the text itself as earlier versions of the program (and
// older workstations on a shared database) kept it; that one is compared exactly.
bool copy_matches(const QString& password, const QString& stored)
{
    return is_workplace_password_hash(stored) ? workplace_password_matches(password, stored)
                                              : plain_workplace_password_matches(password, stored);
}

// A copy in the clear has just proved right: from now on only its hash is kept. The row is
// rewritten only while it still holds that text, so a copy refreshed meanwhile by an online
// login stays. A failure leaves the text for the next offline start to replace.
void replace_plain_copy(const QSqlDatabase& db, int wpid, const QString& plain, const QString& password)
{
    QSqlQuery u(db);
    if (!exec_bound(u, QStringLiteral("UPDATE t_workplace SET password=? WHERE workplaceid=? AND password=?"),
                    {workplace_password_hash(password), wpid, plain}))
        add_log(QStringLiteral("Не удалось заменить пароль локальной авторизации его хешем: ") + error_text(u));
}

}  // namespace

QString offline_auth(const QString& login, const QString& password)
{
    return offline_auth(QSqlDatabase::database(db_names::main, false), login, password);
}

QString offline_auth(const QSqlDatabase& db, const QString& login, const QString& password)
{
    const OfflineCheck check = check_offline_login(db, login, password);
    if (check.wpid == 0)
        return check.answer;
    app_state.wpid = check.wpid;
    emit WorkplaceNotifier::instance().identity_failed();
    return check.answer;
}

OfflineCheck check_offline_login(const QSqlDatabase& db, const QString& login, const QString& password)
{
    QString result = QStringLiteral("Локальная авторизация провалилась!");
    QSqlQuery q(db);
    // Only the login selects the row: the password is compared with the stored copy below.
    if (!exec_bound(q, QStringLiteral("SELECT workplaceid as  id,login,password FROM t_workplace WHERE login=?"),
                    {login})) {
        add_log(QStringLiteral("Ошибка при выборе данных для локальной авторизации...") + error_text(q));
        return {first_start_needs_internet};
    }
    bool any_row = false;
    int wpid = 0;
    QString stored;
    while (wpid == 0 && q.next()) {
        any_row = true;
        const QString row_stored = q.value(2).toString();
        // A case-insensitive collation may find a login typed in other letter case.
        if (q.value(1).toString() != login || !copy_matches(password, row_stored)) {
            result = QStringLiteral("Неверный логин или пароль!");
            continue;
        }
        bool ok = false;
        const int id = q.value(0).toInt(&ok);
        if (!ok || id <= 0) {
            result = QStringLiteral("Локальная авторизация провалилась!");
            continue;
        }
        wpid = id;
        stored = row_stored;
    }
    q.finish();
    if (wpid == 0)
        return {any_row ? result : first_start_needs_internet};
    if (!is_workplace_password_hash(stored))
        replace_plain_copy(db, wpid, stored, password);
    return {QStringLiteral("ok"), wpid};
}

void save_offline_pass(const QSqlDatabase& db, const QString& login, int typeinout_id, int bank_id, int cash_id,
                       const QString& password)
{
    save_offline_pass(db, app_state.wpid, login, typeinout_id, bank_id, cash_id, password);
}

void save_offline_pass(const QSqlDatabase& db, int wpid, const QString& login, int typeinout_id, int bank_id,
                       int cash_id, const QString& password)
{
    const CopyRow row{wpid, login, workplace_password_hash(password), cash_id, bank_id, typeinout_id};
    const QString workplace = QString::number(wpid);
    QString error;
    if (write_copy(db, row, error)) {
        set_local_setting(QStringLiteral("workplace"), workplace);
        return;
    }
    if (!is_missing_table(error)) {
        // The online login does not depend on the local copy; the next check tries again.
        add_log(QStringLiteral("Не удалось сохранить данные для локальной авторизации: ") + error);
        return;
    }
    QSqlQuery create(db);
    if (!create.exec(create_statement(db))) {
        add_log(QStringLiteral("Не удалось создать таблицу t_workplace: ") + error_text(create));
        return;
    }
    if (!insert_copy(db, row, error)) {
        add_log(QStringLiteral("Не удалось сохранить данные для локальной авторизации: ") + error);
        return;
    }
    set_local_setting(QStringLiteral("workplace"), workplace);
}
