/*
 * Prints the background print queue. run_pass reads every row of r_print_order, claims each one by
 * deleting it by id, and prints only the rows whose DELETE removed exactly one row, choosing the
 * document by status. TPrintThread repeats passes on a connection of its own, using a copy of the
 * configuration taken under its mutex, and drops the connection after any connection error.
 * start_print_service keeps one such thread, plus a window-thread timer that copies the workplace
 * configuration into it every two seconds.
 */
#include "print/print_queue.h"

#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/sql.h"
#include "print/tdm_print.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <memory>

namespace print_queue {
namespace {

// Forwards each document kind to the TDM_PRINT singleton on the calling thread; print_ord_pay
// passes an empty text as its third argument.
class DirectDocuments : public OrderDocuments {
public:
    QString print_sub_ord(int order_id, const QSqlDatabase& db, const QString& kind) override
    {
        return TDM_PRINT::instance().print_sub_ord(order_id, db, kind);
    }
    QString print_order(int order_id, const QSqlDatabase& db) override
    {
        return TDM_PRINT::instance().print_order(order_id, db);
    }
    QString printPrepay(int order_id, const QSqlDatabase& db) override
    {
        return TDM_PRINT::instance().printPrepay(order_id, db);
    }
    QString print_ord_pay(int order_id, const QSqlDatabase& db) override
    {
        return TDM_PRINT::instance().print_ord_pay(order_id, db, QString());
    }
};

// The document a row asks for; empty when it printed or there was nothing to print.
QString print_row(int order_id, int status, const QSqlDatabase& con, OrderDocuments& documents)
{
    // Statuses outside the enum fall to default and return an empty text, so their rows are
    // removed without printing anything.
    switch (status) {
    case kitchen_tickets:
        return documents.print_sub_ord(order_id, con, QStringLiteral("sub"));
    case refusal_tickets:
        return documents.print_sub_ord(order_id, con, QStringLiteral("refuse"));
    case pre_bill: {
        // An order that cannot be marked printed gets no pre-bill (it could still be changed).
        const printed_mark mark = TDM_WORK_BASE::instance().set_printed_order(order_id, con);
        if (!mark.marked)
            return mark.error;
        const QString printed = documents.print_order(order_id, con);
        // After a successful print the marking's error text is returned, which may be empty, so a
        // message from marking still reaches the report.
        return printed.isEmpty() ? mark.error : printed;
    }
    case paid_bill_copy:
        return documents.print_ord_pay(order_id, con);
    default:
        return {};
    }
}

}  // namespace

OrderDocuments& direct_documents()
{
    // A function-local static: one instance for the program, built on first call.
    static DirectDocuments documents;
    return documents;
}

PassReport run_pass(const QSqlDatabase& con, OrderDocuments& documents)
{
    PassReport pass;
    QSqlQuery read(con);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT id, orderid, status FROM r_print_order ORDER BY id"))) {
        pass.connection_error = read.lastError().text();
        return pass;
    }
    struct Row {
        int id, order_id, status;
    };
    // All rows are read and the read query is finished before any DELETE runs, so the result set
    // is not held open while rows are removed and printed.
    QList<Row> rows;
    while (read.next())
        rows.append({read.value(0).toInt(), read.value(1).toInt(), read.value(2).toInt()});
    read.finish();
    pass.rows_read = int(rows.size());

    QSqlQuery remove(con);
    // The DELETE is prepared only when rows exist; an empty queue gives rows_read 0 and no
    // statement.
    if (!rows.isEmpty() && !remove.prepare(QStringLiteral("DELETE FROM r_print_order WHERE id=?"))) {
        pass.connection_error = remove.lastError().text();
        return pass;
    }
    for (const Row& row : rows) {
        remove.bindValue(0, row.id);
        // Counted before exec, so deletes counts attempts, including the ones that fail.
        ++pass.deletes;
        // A row that cannot be removed is left for a later pass; the rows after it still print.
        if (!remove.exec()) {
            // Only the first removal error is kept.
            if (pass.connection_error.isEmpty())
                pass.connection_error = remove.lastError().text();
            continue;
        }
        // Another print server removed it first: it prints the row, not we.
        if (remove.numRowsAffected() != 1)
            continue;
        pass.handled.append(row.id);
        // A failed document adds its text and the loop goes on; the row is already removed.
        const QString error = print_row(row.order_id, row.status, con, documents);
        if (!error.isEmpty())
            pass.errors.append(error);
    }
    return pass;
}

}  // namespace print_queue

TPrintThread::TPrintThread(OrderDocuments& documents, ErrorSink report_error, const WorkplaceConfig& config,
                           std::chrono::milliseconds pause)
    : documents_(documents), report_error_(std::move(report_error)), pause_(pause), config_(config)
{
}

TPrintThread::~TPrintThread() { Terminate(); }

// Does nothing when the thread already runs or Terminate was called; a terminated object is never
// started again.
void TPrintThread::Start()
{
    const std::lock_guard lock(mutex_);
    if (thread_.joinable() || terminated_)
        return;
    thread_ = std::thread([this] { Execute(); });
}

void TPrintThread::Terminate()
{
    {
        const std::lock_guard lock(mutex_);
        // The flag is set and notified under the mutex, so Execute cannot test the flag and then
        // start waiting after the wake-up was sent.
        terminated_ = true;
        wake_.notify_all();
    }
    // The join is skipped when Terminate runs on the print thread itself, since a thread cannot
    // join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

bool TPrintThread::running() const
{
    const std::lock_guard lock(mutex_);
    // Reports false as soon as Terminate is called, even before the thread has ended.
    return thread_.joinable() && !terminated_;
}

void TPrintThread::set_config(const WorkplaceConfig& config)
{
    const std::lock_guard lock(mutex_);
    config_ = config;
}

print_queue::PassReport TPrintThread::run_once()
{
    WorkplaceConfig config;
    {
        const std::lock_guard lock(mutex_);
        // The pass works on a copy taken under the lock, so a set_config during the pass does not
        // change it halfway.
        config = config_;
    }
    const PrintConfigScope scope(config);
    if (!con_.isOpen()) {
        // A connection that is no longer open is released before a new one is requested.
        TDM_BASE::release_connection(con_);
        con_ = TDM_BASE::instance().connect_print();
    }
    print_queue::PassReport pass;
    if (!con_.isOpen())
        pass.connection_error = con_.lastError().text();
    else
        pass = print_queue::run_pass(con_, documents_);
    // Any connection error, including a failed row removal, drops the connection so the next pass
    // opens a new one.
    if (!pass.connection_error.isEmpty())
        TDM_BASE::release_connection(con_);
    report(pass);
    return pass;
}

void TPrintThread::report(const print_queue::PassReport& pass)
{
    // Every document error is logged and passed to the sink. A connection error is logged on every
    // pass, but reaches the sink only on the first failing pass; the first good pass after it logs
    // the recovery.
    for (const QString& error : pass.errors) {
        add_log(QStringLiteral("Фоновая печать: ") + error);
        report_error_(error);
    }
    if (!pass.connection_error.isEmpty()) {
        add_log(QStringLiteral("Фоновая печать: нет связи с базой данных: ") + pass.connection_error);
        if (!connection_failing_)
            report_error_(QStringLiteral("Фоновая печать остановлена: нет связи с базой данных. Повтор через 2 секунды.\r\n") +
                          pass.connection_error);
        connection_failing_ = true;
    } else if (connection_failing_) {
        add_log(QStringLiteral("Фоновая печать: связь с базой данных восстановлена"));
        connection_failing_ = false;
    }
}

void TPrintThread::Execute()
{
    std::unique_lock lock(mutex_);
    while (!terminated_) {
        // The mutex is released for the pass, so set_config and Terminate do not wait for
        // printing; wait_for returns early once terminated_ is set.
        lock.unlock();
        run_once();
        lock.lock();
        wake_.wait_for(lock, pause_, [this] { return terminated_; });
    }
    lock.unlock();
    // The connection is released on the thread that opened and used it.
    TDM_BASE::release_connection(con_);
}

namespace {

struct PrintService {
    std::unique_ptr<TPrintThread> thread;
    std::unique_ptr<QTimer> config_refresh;
};

PrintService& service()
{
    static PrintService s;
    return s;
}

}  // namespace

void start_print_service()
{
    PrintService& s = service();
    if (s.thread)
        return;
    // The sink runs on the print thread; invokeMethod with a queued connection moves show_message
    // to the thread of the application object.
    s.thread = std::make_unique<TPrintThread>(
        print_queue::direct_documents(),
        [](const QString& text) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { show_message(text); }, Qt::QueuedConnection);
        },
        workplace_config);
    // The window thread reloads the configuration after each synchronisation; the print server
    // follows with a copy, never reading the window thread's record itself.
    s.config_refresh = std::make_unique<QTimer>();
    // The timer is created on the window thread, so its timeout reads workplace_config there and
    // hands over a copy under the thread's lock.
    s.config_refresh->setInterval(2000);
    QObject::connect(s.config_refresh.get(), &QTimer::timeout, [] {
        if (service().thread)
            service().thread->set_config(workplace_config);
    });
    s.config_refresh->start();
    s.thread->Start();
}

void stop_print_service()
{
    PrintService& s = service();
    // The timer goes first so no further set_config arrives; destroying the thread then terminates
    // and joins it.
    s.config_refresh.reset();
    s.thread.reset();
}

bool print_service_running() { return service().thread && service().thread->running(); }
