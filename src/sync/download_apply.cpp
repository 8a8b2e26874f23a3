#include "sync/download_apply.h"

#include "core/program_log.h"
#include "core/search_text.h"
#include "data/db_base.h"
#include "data/reference_data.h"
#include "sync/download_reply.h"
#include "sync/download_tables.h"

#include <QList>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace download_apply {
namespace {

const QString items_search_error = QStringLiteral("Ошибка при обновлении данных для поиска товара. ");
const QString clients_search_error = QStringLiteral("Ошибка при обновлении данных для поиска клиента. ");

QVariant search_value(const QVariant& source)
{
    return source.isNull() ? QVariant() : QVariant(search_upper(source.toString()));
}

// A search copy written with the row: the value at source, upper-cased, goes to position
// (a header column, or one appended after them).
struct Derived {
    int source = -1;
    int position = -1;
};

// A search copy whose source column the reply does not carry: read back after the row is written.
struct ReadBack {
    QString target;
    QString source;
};

struct Plan {
    QStringList columns;    // header columns, then appended search columns
    QList<Derived> derived;
    QList<ReadBack> read_back;
};

int header_index(const QStringList& header, const QString& name)
{
    for (int i = 0; i < header.size(); ++i)
        if (header.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void add_derived(Plan* plan, const QString& target, int source)
{
    int position = header_index(plan->columns, target);
    if (position < 0) {
        position = int(plan->columns.size());
        plan->columns.append(target);
    }
    plan->derived.append({source, position});
}

Plan make_plan(const QString& table, const QStringList& header, const QSqlRecord& local)
{
    Plan plan;
    plan.columns = header;
    if (table == QLatin1String("s_items")) {
        // The item name is the fourth column of the back office's item table.
        if (local.indexOf(QStringLiteral("search_item_name")) < 0)
            add_log(items_search_error + QStringLiteral("нет колонки search_item_name"));
        else if (header.size() < 4)
            add_log(items_search_error + QStringLiteral("в ответе нет названия товара"));
        else
            add_derived(&plan, QStringLiteral("search_item_name"), 3);
    } else if (table == QLatin1String("s_clients")) {
        const QList<QPair<QString, QString>> copies{
            {QStringLiteral("search_client_name"), QStringLiteral("name")},
            {QStringLiteral("search_client_phone"), QStringLiteral("phone")},
            {QStringLiteral("search_client_address"), QStringLiteral("address")},
        };
        for (const auto& [target, source] : copies) {
            if (local.indexOf(target) < 0 || local.indexOf(source) < 0) {
                add_log(clients_search_error + QStringLiteral("нет колонки ") +
                        (local.indexOf(target) < 0 ? target : source));
                continue;
            }
            const int from = header_index(header, source);
            if (from >= 0)
                add_derived(&plan, target, from);
            else
                plan.read_back.append({target, source});
        }
    }
    return plan;
}

QString insert_sql(const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& c : columns)
        names << quoted(c);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), names.join(QLatin1Char(',')),
             QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
}

QString update_sql(const QString& table, const QStringList& columns)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << quoted(c) + QStringLiteral("=?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE `id`=?").arg(quoted(table), sets.join(QLatin1Char(',')));
}

bool load_ids(const QSqlDatabase& db, const QString& table, QSet<qint64>* ids, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT `id` FROM ") + quoted(table))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        ids->insert(q.value(0).toLongLong());
    return true;
}

// Search copies of a client row whose sources were not in the reply, from what the row holds now.
void write_read_back(const QSqlDatabase& db, const QString& table, const QList<ReadBack>& copies, qint64 id)
{
    QStringList sources;
    QStringList sets;
    for (const ReadBack& c : copies) {
        sources << quoted(c.source);
        sets << quoted(c.target) + QStringLiteral("=?");
    }
    QSqlQuery read(db);
    read.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE `id`=?").arg(sources.join(QLatin1Char(',')), quoted(table)));
    read.addBindValue(id);
    if (!read.exec() || !read.next()) {
        add_log(clients_search_error + read.lastError().text());
        return;
    }
    QSqlQuery write(db);
    write.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE `id`=?").arg(quoted(table), sets.join(QLatin1Char(','))));
    for (int i = 0; i < copies.size(); ++i)
        write.addBindValue(search_value(read.value(i)));
    write.addBindValue(id);
    if (!write.exec())
        add_log(clients_search_error + write.lastError().text());
}

constexpr int rows_per_commit = 1000;

// The rows written since the last commit and the table's date with them: both stay or neither.
bool commit_slice(QSqlDatabase& db, const QString& table, const TableResult& result)
{
    if (!result.last_date.isEmpty())
        set_option(table, result.last_date, db);
    if (db.commit())
        return true;
    add_log(QStringLiteral("Ошибка при сохранении справочника ") + table + QStringLiteral(": ") + db.lastError().text());
    db.rollback();
    return false;
}

}  // namespace

QString quoted(const QString& name) { return QLatin1Char('`') + name + QLatin1Char('`'); }

TableResult apply_table(QSqlDatabase db, const QString& table, const QStringList& lines)
{
    TableResult result;
    const auto announce = qScopeGuard([&] { if (result.applied > 0) reference_data_changed(table); });
    const QString insert_error = QStringLiteral("Ошибка при выполнении запроса на вставку в ") + table + QStringLiteral(", ");
    if (!download_tables::is_reference_table(table)) {
        add_log(QStringLiteral("Таблица \"%1\" не справочник: ответ не принят").arg(table.left(64)));
        return result;
    }
    if (lines.isEmpty())
        return result;
    const download_reply::Header header = download_reply::parse_header(lines.first());
    if (!header.error.isEmpty()) {
        add_log(QStringLiteral("Ответ справочника ") + table + QStringLiteral(" не принят: ") + header.error);
        return result;
    }
    const QSqlRecord local = db.record(table);
    QSet<qint64> ids;
    QString error;
    if (local.isEmpty() || !load_ids(db, table, &ids, &error)) {
        add_log(insert_error + (error.isEmpty() ? QStringLiteral("нет таблицы в базе") : error));
        return result;
    }
    const Plan plan = make_plan(table, header.columns, local);
    const int header_size = int(header.columns.size());
    const int width = int(plan.columns.size());

    QSqlQuery insert(db);
    QSqlQuery update(db);
    // Values stay out of the log: reference rows carry password hashes.
    const QString insert_text = insert_sql(table, plan.columns);
    const QString update_text = update_sql(table, plan.columns);
    add_log(insert_text);
    add_log(update_text);
    if (!insert.prepare(insert_text) || !update.prepare(update_text)) {
        add_log(insert_error + (insert.lastError().isValid() ? insert.lastError() : update.lastError()).text());
        return result;
    }

    // The rows go in with as few commits as the window thread allows: one transaction per
    // thousand rows, so a large table is written at the speed of a bulk insert while a sale
    // saved meanwhile waits at most for one slice, not for the whole table.
    bool in_transaction = db.transaction();
    if (!in_transaction)
        add_log(QStringLiteral("Справочник ") + table + QStringLiteral(" записывается без транзакции: ") +
                db.lastError().text());
    TableResult committed = result;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        download_reply::Row row = download_reply::parse_row(lines.at(i), header_size);
        qint64 id = 0;
        if (row.error.isEmpty() && !download_reply::row_id(row, &id))
            row.error = QStringLiteral("id не целое число");
        if (!row.error.isEmpty()) {
            add_log(insert_error + QStringLiteral("строка %1: ").arg(i) + row.error);
            result.row_failed = true;
            break;
        }
        QVariantList& values = row.values;
        values.resize(width);
        for (const Derived& d : plan.derived)
            values[d.position] = search_value(values.at(d.source));
        const bool exists = ids.contains(id);
        QSqlQuery& q = exists ? update : insert;
        for (int k = 0; k < width; ++k)
            q.bindValue(k, values.at(k));
        if (exists)
            q.bindValue(width, id);
        if (!q.exec()) {
            add_log(insert_error + q.lastError().text());
            result.row_failed = true;
            break;
        }
        ids.insert(id);
        if (!plan.read_back.isEmpty())
            write_read_back(db, table, plan.read_back, id);
        result.last_date = row.edit_date;
        ++result.applied;
        if (in_transaction && result.applied % rows_per_commit == 0) {
            if (!commit_slice(db, table, result))
                return committed;
            committed = result;
            in_transaction = db.transaction();
        }
    }
    if (in_transaction) {
        if (!commit_slice(db, table, result))
            return committed;
    } else if (!result.last_date.isEmpty()) {
        set_option(table, result.last_date, db);
    }
    result.completed = true;
    return result;
}

void for_each_reachable(const QStringList& tables, const std::function<bool()>& reachable,
                        const std::function<bool(const QString&)>& download)
{
    int failed_checks = 0;
    for (const QString& table : tables) {
        if (!reachable()) {
            ++failed_checks;
            add_log(QStringLiteral("Нет интернет подключения, попытка № ") + QString::number(failed_checks));
            if (failed_checks > 3)
                return;
            continue;
        }
        if (download(table))
            failed_checks = 0;
    }
}

}  // namespace download_apply
