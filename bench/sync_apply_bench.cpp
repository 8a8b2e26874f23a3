// Taking over a downloaded s_items reply of 100 000 rows, next to the plain prepared bulk insert
// of the same rows in one transaction (the most the engine allows). Rows per second are in the
// "rows/s" counter. SQLite always; MariaDB when QUOREL_TEST_MYSQL_* name a server.
#include "schema/local_schema.h"
#include "sync/download_apply.h"
#include "sync/download_reply.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <list>
#include <string>
#include <memory>

namespace {

// Rows in the reply; a reply pass counts as correct only when it applies exactly this many.
constexpr int row_count = 100000;

// Gives each column a value made only from its type and the row number: row 1234 gets integer 1234
// % 97 = 70 and decimal 100 + 234 followed by ".5", so "334.5"; text is cut to the column's
// length, or to 50 characters when that length is not positive.
QString value_for(const schema::Column& c, int row)
{
    switch (c.type) {
    case schema::ColumnType::Integer:
    case schema::ColumnType::BigInt: return QString::number(row % 97);
    case schema::ColumnType::Double:
    case schema::ColumnType::Decimal: return QString::number(100 + row % 1000) + QStringLiteral(".5");
    case schema::ColumnType::Text: return QStringLiteral("Товар %1<.,> вариант").arg(row).left(c.length > 0 ? c.length : 50);
    case schema::ColumnType::LongText: return QStringLiteral("Описание товара %1<enter>вторая строка").arg(row);
    case schema::ColumnType::DateTime: return QStringLiteral("2026-12-14 10:00:00");
    case schema::ColumnType::Date: return QStringLiteral("2026-12-14");
    }
    return {};
}

// Stops the process when the schema has no s_items, since the reply, the table creation and the
// plain insert are all built from its columns.
const schema::Table& items_table()
{
    const schema::Table* t = schema::find_table(QStringLiteral("s_items"));
    if (!t) {
        std::fprintf(stderr, "the schema has no s_items table\n");
        std::abort();
    }
    return *t;
}

// The reply as the back office sends it: header, then one line per row with its edit date.
const QStringList& reply_lines()
{
    // Built once on first use and shared by every benchmark, so making the 100 000 lines is never
    // timed.
    static const QStringList lines = [] {
        const schema::Table& t = items_table();
        QStringList out;
        // The header names the columns after id, each followed by a semicolon, so it ends with
        // one.
        QString header = QStringLiteral("id;");
        for (const schema::Column& c : t.columns)
            header += c.name + QLatin1Char(';');
        out << header;
        for (int i = 1; i <= row_count; ++i) {
            QStringList f{QString::number(i)};
            for (const schema::Column& c : t.columns)
                f << value_for(c, i);
            // The edit date comes last, one second per row within the hour: row 3725 gives 3725 /
            // 60 % 60 = 2 and 3725 % 60 = 5, so 10:02:05.
            f << QStringLiteral("2026-12-14 10:%1:%2").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
            out << f.join(QLatin1Char(';'));
        }
        return out;
    }();
    return lines;
}

// One database under test: name goes into the benchmark names, connection is the QSqlDatabase
// connection name, and base_type picks the SQL dialect.
struct Engine {
    QString name;
    QString connection;
    QString base_type;
};

// Writes the failing statement and the driver's error to stderr and returns false; reset_items
// ignores the result, while the setup stops on it.
bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Empties the items and c_base before each timed pass, with the timer paused by the callers.
void reset_items(const Engine& e)
{
    QSqlDatabase db = QSqlDatabase::database(e.connection);
    exec(db, QStringLiteral("DELETE FROM s_items"));
    exec(db, QStringLiteral("DELETE FROM c_base"));
}

// mode 0: into an empty table (every row inserted); 1: over the same rows (every row updated).
void BM_ApplyReply(benchmark::State& state, Engine e)
{
    QSqlDatabase db = QSqlDatabase::database(e.connection);
    const QStringList& lines = reply_lines();
    for (auto _ : state) {
        state.PauseTiming();
        reset_items(e);
        // The over-existing mode applies the reply once untimed, so the timed pass finds every row
        // already present.
        if (state.range(0) == 1)
            download_apply::apply_table(db, QStringLiteral("s_items"), lines);
        state.ResumeTiming();
        const download_apply::TableResult r = download_apply::apply_table(db, QStringLiteral("s_items"), lines);
        if (r.applied != row_count)
            state.SkipWithError("not every row was applied");
    }
    // As a rate, the count is divided by the elapsed time, giving rows per second over all
    // iterations.
    state.counters["rows/s"] = benchmark::Counter(double(row_count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainInsert(benchmark::State& state, Engine e)
{
    QSqlDatabase db = QSqlDatabase::database(e.connection);
    const QStringList& lines = reply_lines();
    const schema::Table& t = items_table();
    QList<QVariantList> rows;
    rows.reserve(row_count);
    // Parsed once before the loop, skipping the header line, so only binding and executing are
    // timed; each row asks for the id plus the schema's columns.
    for (qsizetype i = 1; i < lines.size(); ++i)
        rows << download_reply::parse_row(lines.at(i), int(t.columns.size()) + 1).values;
    QStringList names{QStringLiteral("`id`")};
    for (const schema::Column& c : t.columns)
        names << QLatin1Char('`') + c.name + QLatin1Char('`');
    // One placeholder per name, id included, bound by position in the order of the parsed values.
    const QString sql = QStringLiteral("INSERT INTO `s_items` (%1) VALUES (%2)")
                            .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    for (auto _ : state) {
        state.PauseTiming();
        reset_items(e);
        state.ResumeTiming();
        // The whole pass is one transaction; a failing row stops the loop, but the commit still
        // runs.
        db.transaction();
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariantList& row : rows) {
            for (int k = 0; k < row.size(); ++k)
                q.bindValue(k, row.at(k));
            if (!q.exec()) {
                state.SkipWithError(qPrintable(q.lastError().text()));
                break;
            }
        }
        db.commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(row_count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

bool make_tables(const Engine& e)
{
    QSqlDatabase db = QSqlDatabase::database(e.connection);
    // c_base is created by hand because the auto-increment syntax differs between MySQL and
    // SQLite; s_items comes from the schema's own SQL for the engine.
    const QString c_base = e.base_type == QLatin1String("mysql")
        ? QStringLiteral("CREATE TABLE c_base (id int NOT NULL AUTO_INCREMENT, key_name varchar(50) NOT NULL UNIQUE, "
                         "key_value varchar(50) NOT NULL, PRIMARY KEY (`id`))")
        : QStringLiteral("CREATE TABLE c_base (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, key_name varchar(50) NOT NULL "
                         "UNIQUE, key_value varchar(50) NOT NULL)");
    return exec(db, c_base) && exec(db, schema::create_table_sql(items_table(), e.base_type));
}

void register_engine(const Engine& e)
{
    // The library keeps the name pointers.
    static std::list<std::string> names;
    // A std::list never moves its elements when another is added, so each c_str pointer stays
    // valid for the library.
    const auto name = [](const QString& text) { return names.emplace_back(text.toStdString()).c_str(); };
    // Each engine gets three benchmarks of three iterations each: the reply into an empty table,
    // the reply over existing rows, and the plain insert.
    benchmark::RegisterBenchmark(name("apply_reply/" + e.name + "/into_empty"),
                                 [e](benchmark::State& s) { BM_ApplyReply(s, e); })
        ->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark(name("apply_reply/" + e.name + "/over_existing"),
                                 [e](benchmark::State& s) { BM_ApplyReply(s, e); })
        ->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark(name("plain_insert/" + e.name), [e](benchmark::State& s) { BM_PlainInsert(s, e); })
        ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_sqlite"));
        db.setDatabaseName(dir.filePath(QStringLiteral("bench.db")));
        // As the workstation opens its file: no rollback journal, 5 s busy wait.
        if (!db.open() || !exec(db, QStringLiteral("PRAGMA journal_mode=OFF")) || !exec(db, QStringLiteral("PRAGMA busy_timeout=5000")))
            return 1;
    }
    const Engine sqlite{QStringLiteral("sqlite"), QStringLiteral("bench_sqlite"), QStringLiteral("sqlite")};
    if (!make_tables(sqlite))
        return 1;
    register_engine(sqlite);

    // MariaDB runs only when a port is set; the host falls back to 127.0.0.1.
    const QString port = qEnvironmentVariable("QUOREL_TEST_MYSQL_PORT");
    // The process id in the name keeps runs that share a server apart.
    const QString database = QStringLiteral("sync_apply_bench_%1").arg(QCoreApplication::applicationPid());
    bool mysql = false;
    if (port.isEmpty()) {
        std::fprintf(stderr, "MariaDB skipped: QUOREL_TEST_MYSQL_PORT is not set\n");
    } else {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench_admin"));
        admin.setHostName(qEnvironmentVariable("QUOREL_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1")));
        admin.setPort(port.toInt());
        admin.setUserName(qEnvironmentVariable("QUOREL_TEST_MYSQL_USER"));
        admin.setPassword(qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD"));
        mysql = admin.open() &&
                exec(admin, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8 COLLATE utf8_bin").arg(database));
        if (mysql) {
            // The benchmark connection copies the admin settings and then works inside the new
            // database.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(admin, QStringLiteral("bench_mysql"));
            db.setDatabaseName(database);
            const Engine e{QStringLiteral("mariadb"), QStringLiteral("bench_mysql"), QStringLiteral("mysql")};
            mysql = db.open() && make_tables(e);
            if (mysql)
                register_engine(e);
        }
        if (!mysql)
            std::fprintf(stderr, "MariaDB skipped: %s\n", qPrintable(admin.lastError().text()));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The database made above is dropped once the benchmarks finish, if the admin connection is
    // open.
    if (!port.isEmpty()) {
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("bench_admin"));
        if (admin.isOpen())
            exec(admin, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }
    return 0;
}
