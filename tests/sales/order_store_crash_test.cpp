// Orders survive a workstation killed in the middle of saving or paying, and two workstations
// saving into one MariaDB database number their orders without gaps or repeats.
#include "order_store_fixture.h"
#include "order_store_writer_state.h"

#include "data/sql.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sqlite3.h>

namespace {

// The next line the process prints, without its line break; empty when it ends or stays silent.
QByteArray next_line(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000))
            return child.canReadLine() ? child.readLine().trimmed() : QByteArray();
    }
    return child.readLine().trimmed();
}

// What the killed workstation had done, from the file it kept; nothing when the file is missing.
std::optional<writer_state> read_writer_state(const QString& folder)
{
    QFile file(folder + QStringLiteral("/writer_state"));
    writer_state state;
    if (!file.open(QIODevice::ReadOnly)
        || file.read(reinterpret_cast<char*>(&state), sizeof state) != qint64(sizeof state))
        return std::nullopt;
    return state;
}

// The test's look leaves the write-ahead log as the killed workstation left it: the next one then
// opens a file with a log to recover, as after a real crash, and the log grows until a
// workstation's own checkpoint copies it back, which kills then interrupt too. (A checkpoint here
// on every close would also cost more than the rest of the look.)
bool keep_log_on_close(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
}

// Every order is whole: its header total equals its lines, it has lines, and no line or
// component is left without its order or its combo line. Empty when all is well.
QString broken_orders(const QSqlDatabase& db)
{
    const QList<QPair<QString, QString>> checks{
        {QStringLiteral("header total differs from its lines"),
         QStringLiteral("SELECT count(*) FROM d_order d WHERE abs(d.totalsum - (SELECT coalesce(sum(t.salesum),0) "
                        "FROM t_order t WHERE t.orderid=d.id and t.parentid=0)) > 0.005")},
        {QStringLiteral("header without lines"),
         QStringLiteral("SELECT count(*) FROM d_order d WHERE NOT EXISTS (SELECT 1 FROM t_order t WHERE t.orderid=d.id)")},
        {QStringLiteral("lines without header"),
         QStringLiteral("SELECT count(*) FROM t_order t WHERE NOT EXISTS (SELECT 1 FROM d_order d WHERE d.id=t.orderid)")},
        {QStringLiteral("component without its combo line"),
         QStringLiteral("SELECT count(*) FROM t_order t WHERE t.parentid<>0 and NOT EXISTS "
                        "(SELECT 1 FROM t_order p WHERE p.id=t.parentid and p.complex=1 and p.orderid=t.orderid)")},
        {QStringLiteral("number given twice"),
         QStringLiteral("SELECT count(*) FROM (SELECT idout FROM d_order GROUP BY changeid,idout HAVING count(*)>1) x")},
    };
    QStringList problems;
    for (const auto& [what, sql] : checks) {
        const QVariant n = db_test::scalar(db, sql);
        if (!n.isValid() || n.toInt() != 0)
            problems << what + QStringLiteral(": ") + n.toString();
    }
    return problems.join(QStringLiteral("; "));
}

// Every order of a workstation that saves and pays in one go is wholly paid: closed with its
// payment (type, or the rows of a split), and no payment row or type without its closed order.
QString broken_payments(const QSqlDatabase& db)
{
    const QList<QPair<QString, QString>> checks{
        {QStringLiteral("saved but not paid"), QStringLiteral("SELECT count(*) FROM d_order WHERE closed<>1")},
        {QStringLiteral("closed without its payment"),
         QStringLiteral("SELECT count(*) FROM d_order d WHERE d.closed=1 and (d.dtclose IS NULL or d.emp_pay=0 or "
                        "(d.paymentid=0 and NOT EXISTS (SELECT 1 FROM t_order_price_type p WHERE p.orderid=d.id)))")},
        {QStringLiteral("split rows that do not add up to the bill"),
         QStringLiteral("SELECT count(*) FROM d_order d WHERE d.paymentid=0 and abs(d.totalsum - (SELECT "
                        "coalesce(sum(p.sum+p.sum_client),0) FROM t_order_price_type p WHERE p.orderid=d.id)) > 0.005")},
        {QStringLiteral("payment rows without their closed order"),
         QStringLiteral("SELECT count(*) FROM t_order_price_type p WHERE NOT EXISTS "
                        "(SELECT 1 FROM d_order d WHERE d.id=p.orderid and d.closed=1)")},
    };
    QStringList problems;
    for (const auto& [what, sql] : checks) {
        const QVariant n = db_test::scalar(db, sql);
        if (!n.isValid() || n.toInt() != 0)
            problems << what + QStringLiteral(": ") + n.toString();
    }
    return problems.join(QStringLiteral("; "));
}

}  // namespace

// A killed client cannot damage the server's files: the SQLite file is the one at risk.
class OrderStoreCrashTest : public OrderStoreTest {};
// One SQLite file has one writer at a time: sharing is a server's matter.
class OrderStoreSharedServerTest : public OrderStoreTest {};

TEST_P(OrderStoreCrashTest, KilledWhileSavingLeavesOnlyWholeOrders)
{
    constexpr int kills_wanted = 300;
    const QString folder = dir_.path();
    // The workstations find the indexes the program makes when it starts selling.
    ASSERT_EQ(ensure_order_indexes(db()), QString());
    TDM_BASE::instance().disconnectDB();
    QProcess writer;
    writer.start(QStringLiteral(QUOREL_ORDER_STORE_WRITER), {QStringLiteral("sqlite"), folder});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QRandomGenerator random(20261214);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int in_transaction = 0;
    qint64 orders = 0;
    for (; kills < kills_wanted; ++kills) {
        ASSERT_LT(clock.elapsed(), 180000) << "only " << kills << " kills in three minutes";
        writer.write("go\n");
        const QByteArray started = next_line(writer);
        ASSERT_TRUE(started.startsWith("saving ")) << started.toStdString() << " "
                                                   << writer.readAllStandardError().toStdString();
        const pid_t pid = pid_t(started.mid(7).toInt());
        ASSERT_GT(pid, 0);
        // A save takes a millisecond or a few, nearly all of it inside its transaction: a few
        // saves' time after the first commit lands the kill in one of the next orders, in its
        // inserts, its commit or a checkpoint that commit runs.
        QThread::usleep(random.bounded(0, 6000));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(next_line(writer), QByteArray("killed 9")) << writer.readAllStandardError().toStdString();
        const std::optional<writer_state> state = read_writer_state(folder);
        ASSERT_TRUE(state && state->committed >= 1) << "the workstation kept no state";
        in_transaction += state->phase == writer_state::in_transaction ? 1 : 0;

        ASSERT_TRUE(TDM_BASE::instance().connectToDB(QStringLiteral("sqlite")));
        QSqlDatabase d = db();
        ASSERT_TRUE(keep_log_on_close(d));
        ASSERT_EQ(db_test::scalar(d, QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        const QString broken = broken_orders(d);
        ASSERT_TRUE(broken.isEmpty()) << "after kill " << kills + 1 << ": " << broken.toStdString();
        // Every order whose commit returned is there; besides them at most the one being saved.
        const qint64 now = db_test::count(d, QStringLiteral("d_order"));
        const int unconfirmed = state->phase == writer_state::in_transaction ? 1 : 0;
        ASSERT_GE(now - orders, state->committed) << "after kill " << kills + 1;
        ASSERT_LE(now - orders, state->committed + unconfirmed) << "after kill " << kills + 1;
        orders = now;
        const int last = db_test::scalar(d, QStringLiteral("SELECT max(id) FROM d_order")).toInt();
        ASSERT_EQ(store().check_sum(last), QString());
        TDM_BASE::instance().disconnectDB();
    }
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("[ crashes  ] %d kills in %.1f s (%.1f/s), %d inside a transaction, %lld orders\n", kills, seconds,
                kills / seconds, in_transaction, static_cast<long long>(orders));
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished(10000));
    EXPECT_GT(in_transaction, kills / 2) << "the kills missed the transactions";
    EXPECT_TRUE(prompts_.shown().empty());
    // The last order numbers of the shift run on from the first without a gap.
    ASSERT_TRUE(TDM_BASE::instance().connectToDB(QStringLiteral("sqlite")));
    EXPECT_EQ(scalar("SELECT max(idout) FROM d_order").toLongLong(), orders);
}

TEST_P(OrderStoreSharedServerTest, TwoWorkstationsNumberOrdersWithoutGapsOrRepeats)
{
    constexpr int per_writer = 250;
    std::vector<std::unique_ptr<QProcess>> writers;
    QList<QDir> folders;
    for (int w = 0; w < 2; ++w) {
        const QString folder = dir_.file(QStringLiteral("ws%1").arg(w));
        ASSERT_TRUE(QDir().mkpath(folder));
        auto writer = std::make_unique<QProcess>();
        writer->start(QStringLiteral(QUOREL_ORDER_STORE_WRITER),
                      {QStringLiteral("mysql"), folder, server_->host, server_->port, server_->user, database_,
                       QString::number(per_writer)});
        ASSERT_TRUE(writer->waitForStarted(10000));
        writers.push_back(std::move(writer));
    }
    for (auto& writer : writers) {
        ASSERT_EQ(next_line(*writer), QByteArray("ready")) << writer->readAllStandardError().toStdString();
    }
    // Both start at once: the line is flushed to each before either is waited for.
    for (auto& writer : writers) {
        writer->write("go\n");
        ASSERT_TRUE(writer->waitForBytesWritten(5000));
    }
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    QSqlQuery q(db());
    ASSERT_TRUE(exec_bound(q, QStringLiteral("SELECT idout FROM d_order WHERE changeid=? ORDER BY idout"), {shift_id_}));
    int expected = 1;
    while (q.next())
        ASSERT_EQ(q.value(0).toInt(), expected++);
    EXPECT_EQ(expected - 1, 2 * per_writer);
    EXPECT_EQ(broken_orders(db()), QString());
}

// Two cash desks pay the same printed orders at the same moment, as two cashiers tapping "Оплата"
// on a list read before either paid: each order is paid once with one receipt, and the other desk
// is told it is paid.
TEST_P(OrderStoreSharedServerTest, TwoCashDesksPayingTheSameOrdersPayEachOnce)
{
    constexpr int orders = 40;
    QStringList ids;
    for (int i = 0; i < orders; ++i) {
        const int id = save_simple();
        ASSERT_GT(id, 0);
        ids << QString::number(id);
    }
    ASSERT_EQ(exec("UPDATE d_order SET printed=1"), "");
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int w = 0; w < 2; ++w) {
        const QString folder = dir_.file(QStringLiteral("desk%1").arg(w));
        ASSERT_TRUE(QDir().mkpath(folder));
        auto desk = std::make_unique<QProcess>();
        desk->start(QStringLiteral(QUOREL_ORDER_STORE_WRITER), {QStringLiteral("pay_stored"), folder, server_->host,
                                                                server_->port, server_->user, database_, ids.join(',')});
        ASSERT_TRUE(desk->waitForStarted(10000));
        desks.push_back(std::move(desk));
    }
    for (auto& desk : desks)
        ASSERT_EQ(next_line(*desk), QByteArray("ready")) << desk->readAllStandardError().toStdString();
    for (auto& desk : desks) {
        desk->write("go\n");
        ASSERT_TRUE(desk->waitForBytesWritten(5000));
    }
    QStringList lines;
    for (auto& desk : desks) {
        ASSERT_TRUE(desk->waitForFinished(120000));
        EXPECT_EQ(desk->exitCode(), 0) << desk->readAllStandardError().toStdString();
        lines << QString::fromUtf8(desk->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(lines.count("paid " + id), 1);
        EXPECT_EQ(lines.count("receipt " + id), 1);
        EXPECT_EQ(lines.count("refused " + id + " Счет оплачен!"), 1);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM d_order WHERE closed=1").toInt(), orders);
    EXPECT_EQ(broken_orders(db()), QString());
}

// Paying is one transaction with the save on either engine: a kill anywhere leaves every order
// wholly paid or not there at all.
class OrderPaymentCrashTest : public OrderStoreTest {};

TEST_P(OrderPaymentCrashTest, KilledWhilePayingLeavesOnlyWhollyPaidOrders)
{
    // The server side takes longer per payment: fewer kills there keep the run short.
    const int kills_wanted = mysql() ? 120 : 300;
    const int longest_wait_us = mysql() ? 20000 : 6000;
    const QString folder = dir_.path();
    ASSERT_EQ(ensure_order_indexes(db()), QString());
    const ConnectionDefinition definition = TDM_BASE::instance().definition();
    QStringList args{QStringLiteral("pay"), folder};
    if (mysql())
        args << server_->host << server_->port << server_->user << database_;
    TDM_BASE::instance().disconnectDB();
    auto reconnect = [&] {
        TDM_BASE& base = TDM_BASE::instance();
        return mysql() ? base.connectToDB(engine(), definition.user, QString::number(definition.port), definition.server,
                                          definition.database, definition.password)
                       : base.connectToDB(engine());
    };
    QProcess writer;
    writer.start(QStringLiteral(QUOREL_ORDER_STORE_WRITER), args);
    ASSERT_TRUE(writer.waitForStarted(10000));
    QRandomGenerator random(20261215);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int in_transaction = 0;
    qint64 orders = 0;
    for (; kills < kills_wanted; ++kills) {
        ASSERT_LT(clock.elapsed(), 120000) << "only " << kills << " kills in two minutes";
        writer.write("go\n");
        const QByteArray started = next_line(writer);
        ASSERT_TRUE(started.startsWith("saving ")) << started.toStdString() << " "
                                                   << writer.readAllStandardError().toStdString();
        const pid_t pid = pid_t(started.mid(7).toInt());
        ASSERT_GT(pid, 0);
        QThread::usleep(random.bounded(0, longest_wait_us));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(next_line(writer), QByteArray("killed 9")) << writer.readAllStandardError().toStdString();
        const std::optional<writer_state> state = read_writer_state(folder);
        ASSERT_TRUE(state && state->committed >= 1) << "the workstation kept no state";
        in_transaction += state->phase == writer_state::in_transaction ? 1 : 0;

        ASSERT_TRUE(reconnect());
        QSqlDatabase d = db();
        if (!mysql()) {
            ASSERT_TRUE(keep_log_on_close(d));
        }
        const QString broken = broken_orders(d) + broken_payments(d);
        ASSERT_TRUE(broken.isEmpty()) << "after kill " << kills + 1 << ": " << broken.toStdString();
        const qint64 now = db_test::count(d, QStringLiteral("d_order"));
        const int unconfirmed = state->phase == writer_state::in_transaction ? 1 : 0;
        ASSERT_GE(now - orders, state->committed) << "after kill " << kills + 1;
        ASSERT_LE(now - orders, state->committed + unconfirmed) << "after kill " << kills + 1;
        orders = now;
        TDM_BASE::instance().disconnectDB();
    }
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("[ crashes  ] %d kills of paying workstations in %.1f s, %d inside a transaction, %lld paid orders\n",
                kills, seconds, in_transaction, static_cast<long long>(orders));
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished(10000));
    EXPECT_GT(in_transaction, kills / 2) << "the kills missed the transactions";
    ASSERT_TRUE(reconnect());
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderPaymentCrashTest, ::testing::Values("sqlite", "mysql"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, OrderStoreCrashTest, ::testing::Values("sqlite"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, OrderStoreSharedServerTest, ::testing::Values("mysql"), EngineName());
