#include "data/db_base.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/action_journal.h"

#include <QSqlError>
#include <QSqlQuery>

// Explicit transactions on the main connection.

namespace {

// Transaction state of the main connection (window thread only). The connection's serial changes
// whenever it is opened anew: a COMMIT on a reopened connection would "succeed" in autocommit mode
// although the statements before it were lost with the old connection.
bool transaction_open = false;
quint64 transaction_serial = 0;

// Runs one transaction statement. A failure is journaled and logged here; its text is returned
// for the caller to show once it has dealt with what it holds.
TransactionStep run_transaction_statement(const QString& statement, const QString& journal_text,
                                          const QString& log_text, bool check_serial)
{
    QString err;
    if (check_serial && transaction_open && transaction_serial != main_connection_serial()) {
        err = QStringLiteral("соединение с базой данных было переустановлено, транзакция потеряна");
    } else {
        const QSqlDatabase db = QSqlDatabase::database(db_names::main, false);
        QSqlQuery q(db);
        if (q.exec(statement))
            return {};
        err = q.lastError().text().trimmed();
        if (err.isEmpty())
            err = db.isOpen() ? QStringLiteral("неизвестная ошибка") : QStringLiteral("нет подключения к базе данных");
    }
    add_action_log(journal_text + err, log_system);
    add_log(log_text + err);
    return {log_text + err};
}

}  // namespace

TransactionStep begin_transaction()
{
    const QString log_text = QStringLiteral("Ошибка выполнения запроса при START TRANSACTION! ");
    QString statement;
    if (app_state.base_type == QLatin1String("mysql"))
        statement = QStringLiteral("START TRANSACTION");
    else if (app_state.base_type == QLatin1String("sqlite"))
        // IMMEDIATE takes the write lock now (waiting up to the busy timeout). A deferred
        // transaction that read first fails at once on its first write when the sync thread
        // committed in between.
        statement = QStringLiteral("BEGIN IMMEDIATE TRANSACTION");
    else
        return {log_text + QStringLiteral("нет подключения к базе данных")};
    TransactionStep step = run_transaction_statement(statement, QStringLiteral("ОШИБКА START ТРАНЗАКЦИИ "), log_text, false);
    if (!step)
        return step;
    transaction_open = true;
    transaction_serial = main_connection_serial();
    return step;
}

TransactionStep commit_transaction()
{
    TransactionStep step = run_transaction_statement(QStringLiteral("COMMIT"), QStringLiteral("ОШИБКА COMMIT ТРАНЗАКЦИИ "),
                                                     QStringLiteral("Ошибка выполнения запроса при Commit! "), true);
    // SQLite keeps a transaction open when its COMMIT fails (a deferred constraint, a busy
    // database): end it here, or the next BEGIN fails and a later COMMIT would keep these rows.
    if (!step && transaction_serial == main_connection_serial()) {
        QSqlQuery q(QSqlDatabase::database(db_names::main, false));
        if (q.exec(QStringLiteral("ROLLBACK")))
            add_log(QStringLiteral("Транзакция отменена после ошибки COMMIT"));
    }
    transaction_open = false;
    return step;
}

TransactionStep rollback_transaction()
{
    TransactionStep step = run_transaction_statement(QStringLiteral("ROLLBACK"), QStringLiteral("ОШИБКА ROLLBACK ТРАНЗАКЦИИ "),
                                                     QStringLiteral("Ошибка выполнения запроса при Rollback! "), false);
    transaction_open = false;
    return step;
}

bool in_transaction() { return transaction_open; }

void forget_transaction() { transaction_open = false; }
