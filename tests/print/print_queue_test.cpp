#include "print_fixture.h"

#include "print/print_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>
#include <QTest>
#include <QSqlError>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QStringList all_folders = {"pre", "final", "sub", "kitchen", "system"};

// Documents that print nothing and remember every paid-bill copy asked for, from any thread.
class RecordingDocuments : public OrderDocuments {
public:
    QString print_ord_pay(int order_id, const QSqlDatabase&) override
    {
        std::this_thread::sleep_for(1ms);  // the other print server gets its chance meanwhile
        const std::lock_guard lock(mutex_);
        printed_.append(order_id);
        return {};
    }
    QList<int> printed() const
    {
        const std::lock_guard lock(mutex_);
        return printed_;
    }

private:
    mutable std::mutex mutex_;
    QList<int> printed_;
};

}  // namespace

class PrintQueue : public PrintTest {
public:
    void TearDown() override
    {
        stop_print_service();
        PrintTest::TearDown();
    }

    // The new row's own id: a print server may already have removed it, so MAX(id) would not do.
    int queue(int order, int status)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO r_print_order (orderid,status) VALUES (?,?)"));
        q.addBindValue(order);
        q.addBindValue(status);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.lastInsertId().toInt();
    }
    QList<int> queued_ids()
    {
        QList<int> ids;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec("SELECT id FROM r_print_order ORDER BY id")) << q.lastError().text().toStdString();
        while (q.next())
            ids.append(q.value(0).toInt());
        return ids;
    }
    int printed_documents()
    {
        int n = 0;
        for (const QString& f : all_folders)
            n += int(files(f).size());
        return n;
    }
    void clear_printed() { ASSERT_TRUE(QDir(dir_.file("printed")).removeRecursively()); }
    // Statements MariaDB does not take as prepared ones (triggers).
    void run_plain(const QString& sql)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    // The database refuses one kind of change to one row, as a lock or a broken row would.
    void refuse(const QString& event, const QString& table, const QString& column, int id)
    {
        if (mysql())
            run_plain("CREATE TRIGGER refuse_" + table + " BEFORE " + event + " ON " + table + " FOR EACH ROW BEGIN IF " +
                      column + "=" + QString::number(id) + " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF; END");
        else
            run_plain("CREATE TRIGGER refuse_" + table + " BEFORE " + event + " ON " + table + " WHEN " + column + "=" +
                      QString::number(id) + " BEGIN SELECT RAISE(ABORT,'refused'); END");
    }
    void allow(const QString& table) { run_plain("DROP TRIGGER refuse_" + table); }

    print_queue::PassReport pass() { return print_queue::run_pass(db(), print_queue::direct_documents()); }
};

TEST_P(PrintQueue, EachStatusPrintsItsDocumentAndEveryRowIsRemoved)
{
    const int refused = add_line(1, -1, 250, 1);
    const struct {
        int status;
        const char* folder;  // nullptr: nothing printed
        const char* text;
    } cases[] = {
        {1, "kitchen", "Заказ по счету № 17"},
        {-1, "kitchen", "ОТКАЗ по счету № 17"},
        {2, "pre", "17"},
        {3, "final", "17"},
        {0, nullptr, nullptr},
        {4, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        clear_printed();
        const int row = queue(order_id, c.status);
        const print_queue::PassReport p = pass();
        EXPECT_EQ(p.handled, QList<int>{row});
        EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join('\n').toStdString();
        EXPECT_TRUE(queued_ids().isEmpty());
        if (!c.folder) {
            EXPECT_EQ(printed_documents(), 0);
            continue;
        }
        EXPECT_TRUE(only_document(c.folder).contains(QString::fromUtf8(c.text)));
        // The bar's kitchen ticket goes to the "sub" printer.
        EXPECT_EQ(printed_documents(), c.status == 1 ? 2 : 1);
    }
    EXPECT_EQ(printed_mark(borsch_), 1);
    EXPECT_EQ(printed_mark(refused), 1);
    EXPECT_EQ(scalar("SELECT printed FROM d_order WHERE id=?", {order_id}).toInt(), 1);  // marked before its pre-bill
}

TEST_P(PrintQueue, AnEmptyQueueRunsNoDelete)
{
    const print_queue::PassReport p = pass();
    EXPECT_EQ(p.rows_read, 0);
    EXPECT_EQ(p.deletes, 0);
    EXPECT_TRUE(p.connection_error.isEmpty()) << p.connection_error.toStdString();
}

TEST_P(PrintQueue, TwoKitchenRowsForOneOrderPrintTheTicketsOnce)
{
    const int first = queue(order_id, 1);
    const int second = queue(order_id, 1);
    EXPECT_EQ(pass().handled, (QList<int>{first, second}));
    EXPECT_EQ(files("kitchen").size(), 1);
    EXPECT_EQ(files("sub").size(), 1);
    EXPECT_TRUE(queued_ids().isEmpty());
}

TEST_P(PrintQueue, APreBillRowForAnOrderThatCannotBeMarkedIsRemovedWithoutAPreBill)
{
    refuse("UPDATE", "d_order", "NEW.id", order_id);
    queue(order_id, 2);
    const print_queue::PassReport p = pass();
    EXPECT_EQ(p.errors, QStringList{"Произошла ошибка при установке флага \"Распечатан\""});
    EXPECT_TRUE(files("pre").isEmpty());
    EXPECT_TRUE(queued_ids().isEmpty());
}

// A document that fails and a row that cannot be removed, each between good rows: the rest print,
// and a later pass prints only what is left.
TEST_P(PrintQueue, ABadRowInTheMiddleStopsNeitherTheRestNorPrintsEarlierRowsAgain)
{
    const int paid = queue(order_id, 3);
    const int missing_order = queue(999, 3);
    const int stuck = queue(order_id, 1);
    const int pre = queue(order_id, 2);
    refuse("DELETE", "r_print_order", "OLD.id", stuck);

    print_queue::PassReport p = pass();
    EXPECT_EQ(p.handled, (QList<int>{paid, missing_order, pre}));
    EXPECT_EQ(p.errors, QStringList{"Счет не найден."});
    EXPECT_FALSE(p.connection_error.isEmpty());
    EXPECT_EQ(queued_ids(), QList<int>{stuck});
    EXPECT_EQ(files("final").size(), 1);
    EXPECT_EQ(files("pre").size(), 1);
    EXPECT_TRUE(files("kitchen").isEmpty());

    allow("r_print_order");
    p = pass();
    EXPECT_EQ(p.handled, QList<int>{stuck});
    EXPECT_TRUE(p.errors.isEmpty());
    EXPECT_EQ(files("kitchen").size(), 1);
    EXPECT_EQ(files("final").size(), 1);
    EXPECT_EQ(files("pre").size(), 1);
}

TEST_P(PrintQueue, ALostConnectionIsOpenedAgainAtTheNextPass)
{
    if (!mysql())
        GTEST_SKIP() << "an SQLite file has no server connection to lose";
    QStringList shown;
    TPrintThread printer(print_queue::direct_documents(), [&](const QString& text) { shown.append(text); }, workplace_config);
    ASSERT_TRUE(printer.run_once().connection_error.isEmpty());
    // The server drops every connection of the print server (as after a restart or a network cut).
    QString print_connection;
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(db_names::print))
            print_connection = name;
    ASSERT_FALSE(print_connection.isEmpty());
    const QVariant server_id = db_test::scalar(QSqlDatabase::database(print_connection, false), "SELECT CONNECTION_ID()");
    run_plain("KILL " + QString::number(server_id.toLongLong()));

    const int row = queue(order_id, 3);
    print_queue::PassReport p = printer.run_once();
    EXPECT_FALSE(p.connection_error.isEmpty());
    EXPECT_EQ(queued_ids(), QList<int>{row});
    p = printer.run_once();
    EXPECT_TRUE(p.connection_error.isEmpty()) << p.connection_error.toStdString();
    EXPECT_EQ(p.handled, QList<int>{row});
    EXPECT_EQ(files("final").size(), 1);
    ASSERT_EQ(shown.size(), 1);  // once per outage, not every two seconds
    EXPECT_TRUE(shown.first().startsWith("Фоновая печать остановлена: нет связи с базой данных."));
    EXPECT_EQ(db_test::log_lines_starting("Фоновая печать: связь с базой данных восстановлена").size(), 1);
}

// Two workstations serve one queue while terminals keep adding rows: each row is printed by one
// of them, once.
TEST_P(PrintQueue, TwoPrintServersPrintEveryQueuedDocumentExactlyOnce)
{
    constexpr int before = 30, during = 30;
    QList<int> rows;
    for (int i = 0; i < before; ++i)
        rows.append(queue(1000 + i, 3));
    RecordingDocuments documents;
    const WorkplaceConfig config = workplace_config;  // read here, on the window thread
    std::atomic<bool> adding{true};
    QList<int> handled[2];
    QStringList failures[2];
    const auto serve = [&](int server) {
        TPrintThread printer(documents, [&, server](const QString& text) { failures[server].append(text); }, config);
        for (;;) {
            const bool last = !adding.load();
            const print_queue::PassReport p = printer.run_once();
            handled[server] += p.handled;
            if (last && p.rows_read == 0 && p.connection_error.isEmpty())
                break;
        }
    };
    std::thread one(serve, 0), two(serve, 1);
    for (int i = 0; i < during; ++i)
        rows.append(queue(1000 + before + i, 3));
    adding = false;
    one.join();
    two.join();

    QList<int> expected;
    for (int i = 0; i < before + during; ++i)
        expected.append(1000 + i);
    QList<int> printed = documents.printed();
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, expected);
    QList<int> all_handled = handled[0] + handled[1];
    std::sort(all_handled.begin(), all_handled.end());
    EXPECT_EQ(all_handled, rows);
    EXPECT_TRUE(queued_ids().isEmpty());
    EXPECT_TRUE(failures[0].isEmpty() && failures[1].isEmpty()) << (failures[0] + failures[1]).join('\n').toStdString();
}

// The service's own thread prints rows as they come and hands its failures to the window thread.
TEST_P(PrintQueue, TheServiceThreadPrintsAndShowsItsFailuresOnTheWindowThread)
{
    queue(order_id, 3);
    queue(999, 3);
    start_print_service();
    EXPECT_TRUE(print_service_running());
    const QDeadlineTimer deadline(20s);
    while (prompts_.messages().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(prompts_.messages(), QStringList{"Счет не найден."});
    EXPECT_EQ(files("final").size(), 1);
    EXPECT_TRUE(queued_ids().isEmpty());

    stop_print_service();
    EXPECT_FALSE(print_service_running());
    queue(order_id, 3);  // nobody serves the queue now
    QCoreApplication::processEvents();
    EXPECT_EQ(queued_ids().size(), 1);
}

// A synchronisation reloads the configuration on the window thread; the print server follows.
TEST_P(PrintQueue, TheServiceFollowsTheReloadedConfiguration)
{
    start_print_service();
    workplace_config.default_printer_final = printer("reloaded");
    QTest::qWait(2500);  // one refresh of the server's copy
    queue(order_id, 3);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !files("reloaded").isEmpty(); }, 20000));
    EXPECT_EQ(files("reloaded").size(), 1);
    EXPECT_TRUE(files("final").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintQueue, ::testing::Values("sqlite", "mysql"), EngineName());
