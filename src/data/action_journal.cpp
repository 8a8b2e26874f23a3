#include "data/action_journal.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

const QString statement = QStringLiteral("INSERT INTO z_logs (dt,front_descr,userid,type)VALUES(NOW(),?,?,?)");

// Almost every action writes a journal row (a save two): the statement is prepared once per
// thread and kept. When the logs database was opened again since, the kept statement is gone with
// the old handle and fails; it is then prepared anew and run once more.
bool insert_row(QSqlDatabase& db, const QVariantList& values, QSqlQuery& failed)
{
    thread_local std::unique_ptr<QSqlQuery> kept;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!kept || kept->driver() != db.driver() || attempt > 0) {
            kept = std::make_unique<QSqlQuery>(db);
            if (!kept->prepare(statement))
                break;
        }
        for (int i = 0; i < values.size(); ++i)
            kept->bindValue(i, values.at(i));
        if (kept->exec()) {
            kept->finish();
            return true;
        }
    }
    if (kept)
        failed = *kept;
    kept.reset();
    return false;
}

}  // namespace

void add_action_log(const QString& text, int type)
{
    QString descr = text;
    descr.remove(QChar('"'));
    const int userid = app_state.employee_id;

    QSqlDatabase db;
    if (QSqlDatabase::contains(db_names::logs))
        db = QSqlDatabase::database(db_names::logs, false);
    QSqlQuery failed(db);
    const bool ok = db.isOpen() && insert_row(db, {descr, userid, type}, failed);
    if (!ok) {
        const QString err = db.isOpen() ? failed.lastError().text().trimmed() : QStringLiteral("база логов не открыта");
        add_log(QStringLiteral("Ошибка при добавлении в журнал действий... ") + err + ' ' + statement + QStringLiteral(" [") +
                descr + QStringLiteral(", ") + QString::number(userid) + QStringLiteral(", ") + QString::number(type) + ']');
    }
}
