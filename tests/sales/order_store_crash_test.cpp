// Orders survive a workstation killed in the middle of saving, and two workstations saving into
// one MariaDB database number their orders without gaps or repeats.
#include "order_store_fixture.h"

#include "data/bound_query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace {

// Reads the child's output until it prints the word; false when it ends or times out first.
bool wait_for_word(QProcess& child, const QByteArray& word, QByteArray& seen)
{
    while (!seen.contains(word)) {
        if (child.state() != QProcess::Running && child.bytesAvailable() == 0)
            return false;
        if (!child.waitForReadyRead(30000) && child.bytesAvailable() == 0)
            return false;
        seen += child.readAllStandardOutput();
    }
    return true;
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

}  // namespace

// A killed client cannot damage the server's files: the SQLite file is the one at risk.
class OrderStoreCrashTest : public OrderStoreTest {};
// One SQLite file has one writer at a time: sharing is a server's matter.
class OrderStoreSharedServerTest : public OrderStoreTest {};

TEST_P(OrderStoreCrashTest, KilledWhileSavingLeavesOnlyWholeOrders)
{
    const QString folder = dir_.path();
    TDM_BASE::instance().disconnectDB();
    QRandomGenerator random(20261214);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int with_orders = 0;
    qint64 orders = 0;
    for (; kills < 300 && clock.elapsed() < 40000; ++kills) {
        QProcess writer;
        writer.start(QStringLiteral(QUOREL_ORDER_STORE_WRITER), {QStringLiteral("sqlite"), folder});
        ASSERT_TRUE(writer.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(wait_for_word(writer, "saving", out))
            << "writer exit code " << writer.exitCode() << ": " << writer.readAllStandardError().toStdString();
        // Anywhere from in the middle of the next order to several orders later.
        QThread::usleep(random.bounded(0, 15000));
        ASSERT_EQ(::kill(pid_t(writer.processId()), SIGKILL), 0);
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer stopped on its own: "
                                                            << writer.readAllStandardError().toStdString();

        ASSERT_TRUE(TDM_BASE::instance().connectToDB(QStringLiteral("sqlite")));
        QSqlDatabase d = db();
        ASSERT_EQ(db_test::scalar(d, QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        const QString broken = broken_orders(d);
        ASSERT_TRUE(broken.isEmpty()) << "after kill " << kills + 1 << ": " << broken.toStdString();
        const qint64 now = db_test::count(d, QStringLiteral("d_order"));
        with_orders += now > orders ? 1 : 0;
        orders = now;
        const int last = db_test::scalar(d, QStringLiteral("SELECT max(id) FROM d_order")).toInt();
        ASSERT_TRUE(store().check_sum(last));
        TDM_BASE::instance().disconnectDB();
    }
    std::printf("[ crashes  ] %d kills, %lld orders\n", kills, static_cast<long long>(orders));
    EXPECT_GE(kills, 100) << "too slow to kill often enough";
    EXPECT_GT(with_orders, kills / 2);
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
        QByteArray out;
        ASSERT_TRUE(wait_for_word(*writer, "ready", out)) << writer->readAllStandardError().toStdString();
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

INSTANTIATE_TEST_SUITE_P(Engines, OrderStoreCrashTest, ::testing::Values("sqlite"), EngineName());
INSTANTIATE_TEST_SUITE_P(Engines, OrderStoreSharedServerTest, ::testing::Values("mysql"), EngineName());
