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

// Inserts a row, or updates it when the table has its id, with the search copies of the plan.
class RowWriter {
public:
    RowWriter(const QSqlDatabase& db, const QString& table, const Plan& plan, QSet<qint64> ids)
        : db_(db), table_(table), plan_(plan), ids_(std::move(ids)), insert_(db), update_(db)
    {
    }
    // Empty when both statements are ready, else the error.
    QString prepare()
    {
        // Values stay out of the log: reference rows carry password hashes.
        const QString insert_text = insert_sql(table_, plan_.columns);
        const QString update_text = update_sql(table_, plan_.columns);
        add_log(insert_text);
        add_log(update_text);
        if (insert_.prepare(insert_text) && update_.prepare(update_text))
            return {};
        return (insert_.lastError().isValid() ? insert_.lastError() : update_.lastError()).text();
    }
    // An invalid error when the row is written.
    QSqlError write(QVariantList values, qint64 id)
    {
        const int width = int(plan_.columns.size());
        values.resize(width);
        for (const Derived& d : plan_.derived)
            values[d.position] = search_value(values.at(d.source));
        const bool exists = ids_.contains(id);
        QSqlQuery& q = exists ? update_ : insert_;
        for (int k = 0; k < width; ++k)
            q.bindValue(k, values.at(k));
        if (exists)
            q.bindValue(width, id);
        if (!q.exec())
            return q.lastError();
        ids_.insert(id);
        if (!plan_.read_back.isEmpty())
            write_read_back(db_, table_, plan_.read_back, id);
        return {};
    }

private:
    QSqlDatabase db_;
    QString table_;
    const Plan& plan_;
    QSet<qint64> ids_;
    QSqlQuery insert_;
    QSqlQuery update_;
};

constexpr int rows_per_commit = 1000;

// The table's starting point for the next download. Rows come oldest first, and several rows may
// share one edit date: when a reply stops at a row, the rows after it with the same date are not
// here yet, so the point may only move to a date whose rows have all been taken.
class StartingPoint {
public:
    explicit StartingPoint(const QString& stored)
        : stored_(stored), last_(download_reply::is_edit_date(stored) ? stored : QStringLiteral("0")), settled_(last_)
    {
    }
    // A row of this date is done with (applied or given up).
    void pass(const QString& date)
    {
        if (download_reply::is_edit_date(date) && date > last_) {
            settled_ = last_;
            last_ = date;
        }
    }
    // Where a row stands: its own date, or for a row without a proper one the last date before it.
    QString position(const QString& date) const { return download_reply::is_edit_date(date) ? date : last_; }
    // Every row up to this date is here, whatever follows.
    QString settled() const { return settled_; }
    // Every row passed is here: the reply is complete.
    QString all_taken() const { return last_; }
    // The reply stopped at a row standing at stop: rows of stop's date may still be missing.
    QString before(const QString& stop) const { return last_ < stop ? last_ : settled_; }
    // Writes candidate as the table's option when it is a proper date ahead of the stored one.
    void move_to(QSqlDatabase& db, const QString& table, const QString& candidate, TableResult* result)
    {
        if (!download_reply::is_edit_date(candidate) ||
            (download_reply::is_edit_date(stored_) && candidate <= stored_))
            return;
        set_option(table, candidate, db);
        stored_ = candidate;
        result->last_date = candidate;
    }

private:
    QString stored_;
    QString last_;
    QString settled_;
};

// A refusal that says nothing about the row: the database was busy or the connection went away.
// Told by the engine's code (Qt's SQLite driver files every failed step as a connection error).
bool database_unavailable(const QSqlDatabase& db, const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    if (db.driverName().contains(QLatin1String("SQLITE"), Qt::CaseInsensitive))
        return (code & 0xff) == 5 || (code & 0xff) == 6;  // SQLITE_BUSY, SQLITE_LOCKED and their variants
    // Lock wait timeout, deadlock (the transaction is gone), server gone away, connection lost.
    return code == 1205 || code == 1213 || code == 2006 || code == 2013;
}

// A data line read for writing: the row and its id; row.error says why it cannot be written.
download_reply::Row read_row(const QString& line, int columns, qint64* id)
{
    download_reply::Row row = download_reply::parse_row(line, columns);
    if (row.error.isEmpty() && !download_reply::row_id(row, id))
        row.error = QStringLiteral("id не целое число");
    return row;
}

bool commit(QSqlDatabase& db, const QString& table)
{
    if (db.commit())
        return true;
    add_log(QStringLiteral("Ошибка при сохранении справочника ") + table + QStringLiteral(": ") + db.lastError().text());
    db.rollback();
    return false;
}

}  // namespace

QString quoted(const QString& name) { return QLatin1Char('`') + name + QLatin1Char('`'); }

QString stopped_at_option(const QString& table) { return table + QStringLiteral("_stopped_at"); }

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
    RowWriter writer(db, table, plan, std::move(ids));
    error = writer.prepare();
    if (!error.isEmpty()) {
        add_log(insert_error + error);
        return result;
    }

    StartingPoint point(get_option(table, QStringLiteral("0"), db));
    const QString stopped_at = get_option(stopped_at_option(table), QString(), db);
    QString stop;  // position of the row this reply stopped at

    // The rows go in with as few commits as the window thread allows: one transaction per
    // thousand rows, so a large table is written at the speed of a bulk insert while a sale
    // saved meanwhile waits at most for one slice, not for the whole table.
    bool in_transaction = db.transaction();
    if (!in_transaction)
        add_log(QStringLiteral("Справочник ") + table + QStringLiteral(" записывается без транзакции: ") +
                db.lastError().text());
    TableResult committed = result;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty())
            continue;
        const QString row_name = QStringLiteral("строка с id ") + download_reply::line_id(line) + QStringLiteral(": ");
        const QString row_note = QStringLiteral("Справочник ") + table + QStringLiteral(", ") + row_name;
        qint64 id = 0;
        download_reply::Row row = read_row(line, header_size, &id);
        if (row.error.isEmpty()) {
            if (row.extra_fields > 0)
                add_log(row_note + QStringLiteral("лишних полей %1, они не взяты").arg(row.extra_fields));
            const QSqlError refused = writer.write(row.values, id);
            if (refused.isValid() && database_unavailable(db, refused)) {
                // Nothing is wrong with the row: the slice comes again with the next download.
                add_log(insert_error + row_name + refused.text());
                if (in_transaction)
                    db.rollback();
                committed.completed = true;
                committed.row_failed = true;
                return committed;
            }
            if (refused.isValid())
                row.error = refused.text().isEmpty() ? QStringLiteral("база данных не приняла строку") : refused.text();
        }
        if (!row.error.isEmpty()) {
            // A line that could not be read may still end with its date.
            const QString date = row.edit_date.isEmpty() ? line.section(QLatin1Char(';'), -1) : row.edit_date;
            const QString position = point.position(date);
            if (!stopped_at.isEmpty() && position <= stopped_at) {
                add_log(row_note + QStringLiteral("строка пропущена, она не записывается и со времени прошлой загрузки (") +
                        row.error + QLatin1Char(')'));
                point.pass(date);
                ++result.skipped;
                continue;
            }
            add_log(insert_error + row_name + row.error);
            result.row_failed = true;
            stop = position;
            break;
        }
        point.pass(row.edit_date);
        ++result.applied;
        if (in_transaction && result.applied % rows_per_commit == 0) {
            point.move_to(db, table, point.settled(), &result);
            if (!commit(db, table))
                return committed;
            committed = result;
            in_transaction = db.transaction();
        }
    }
    point.move_to(db, table, result.row_failed ? point.before(stop) : point.all_taken(), &result);
    if (result.row_failed)
        set_option(stopped_at_option(table), stop, db);
    else if (!stopped_at.isEmpty())
        set_option(stopped_at_option(table), QString(), db);
    if (in_transaction && !commit(db, table))
        return committed;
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
