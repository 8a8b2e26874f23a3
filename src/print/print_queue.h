#pragma once

#include "data/workplace_config.h"
#include "sales/order_store.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Background printing for terminals that cannot print: they write rows into the print queue
// r_print_order of the shared database, and the print server (this workstation when its local
// setting print_serv_android is "1") prints what each row asks for on its own printers.
//
// A row is claimed by removing it: only the workstation whose DELETE removed the row prints it, so
// two print servers on one database never print a row twice, and a crash between the removal and
// the print loses that one document rather than printing it again at the next start.
namespace print_queue {

// Row statuses: what to print.
enum Status { kitchen_tickets = 1, pre_bill = 2, paid_bill_copy = 3, refusal_tickets = -1 };

// What one pass over the queue did.
struct PassReport {
    int rows_read = 0;
    int deletes = 0;        // DELETE statements run (one per row read)
    QList<int> handled;     // ids of the rows this workstation removed and acted on, in order
    QStringList errors;     // one text per document that failed; the row is gone all the same
    // The queue could not be read (nothing was done) or a row could not be removed (it stays for
    // a later pass): the connection is opened afresh before the next pass.
    QString connection_error;
};

// Reads the queue once and handles its rows one by one: each row is removed, and when this
// connection's DELETE removed it, its document is printed through documents. A failed document
// does not stop the pass.
PassReport run_pass(const QSqlDatabase& con, OrderDocuments& documents);

// Prints through TDM_PRINT on the calling thread with the caller's connection.
OrderDocuments& direct_documents();

}  // namespace print_queue

// The print server's thread: a pass over the queue every two seconds on a connection of its own.
// Failures are written to the program log and handed to report_error on this thread (the caller
// passes them on to the window thread); a lost connection is opened again at the next pass.
class TPrintThread {
public:
    using ErrorSink = std::function<void(const QString& text)>;
    // config: what the passes print with until set_config gives another.
    TPrintThread(OrderDocuments& documents, ErrorSink report_error, const WorkplaceConfig& config,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(2000));
    // Terminates and joins.
    ~TPrintThread();
    TPrintThread(const TPrintThread&) = delete;
    TPrintThread& operator=(const TPrintThread&) = delete;

    void Start();
    // Asks the thread to end after its current pass and waits for it.
    void Terminate();
    bool running() const;

    // The configuration the next passes print with; given by the window thread, which owns it.
    void set_config(const WorkplaceConfig& config);

    // One pass on the calling thread: opens the print connection when there is none, runs the
    // pass, and drops the connection after a connection failure so the next pass opens a new one.
    // The thread body calls it; tests call it without a thread.
    print_queue::PassReport run_once();

private:
    void Execute();
    void report(const print_queue::PassReport& pass);

    OrderDocuments& documents_;
    ErrorSink report_error_;
    const std::chrono::milliseconds pause_;
    QSqlDatabase con_;
    bool connection_failing_ = false;  // told once per outage, not every two seconds

    mutable std::mutex mutex_;  // guards config_, terminated_ and the wake-up
    std::condition_variable wake_;
    WorkplaceConfig config_;
    bool terminated_ = false;
    std::thread thread_;
};

// Starts the print server once (later calls do nothing): a TPrintThread printing through TDM_PRINT,
// whose failures are shown in message boxes on the window thread, and which follows the window
// thread's workplace configuration. Call on the window thread.
void start_print_service();
// Ends the print server's thread and waits for it (program exit). Call on the window thread.
void stop_print_service();
bool print_service_running();
