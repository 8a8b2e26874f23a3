/*
 * Sends each order document to TDM_PRINT, either at once on the caller's connection or as a
 * background job that a local event loop waits on. run holds the choice between the two, and the
 * four document methods only wrap their TDM_PRINT call in a job. install_order_documents_print
 * registers one lasting instance as the order store's documents.
 */
#include "print/order_documents_print.h"

#include "data/db_base.h"
#include "print/tdm_print.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace {

bool on_window_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool holds_open_transaction(const QSqlDatabase& db)
{
    // Only the main connection counts, and only while in_transaction reports an open transaction.
    return db.connectionName() == TDM_BASE::instance().dbConnect().connectionName() && in_transaction();
}

}  // namespace

QString PrintOrderDocuments::run(const QSqlDatabase& db, const std::function<QString(const QSqlDatabase&)>& job)
{
    if (!on_window_thread() || holds_open_transaction(db))
        return job(db);
    QEventLoop loop;
    // The quit is queued, so it runs on the loop's thread whichever thread calls the done
    // callback.
    const auto print = TDM_PRINT::instance().run_in_background(
        job, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    // Repeats exec until the job is finished, so a quit meant for another loop cannot end the wait
    // early; user input stays excluded until then.
    while (!print->finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The job's journal lines come before whatever the caller writes about the result.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    return print->result();
}

QString PrintOrderDocuments::print_sub_ord(int order_id, const QSqlDatabase& db, const QString& kind)
{
    return run(db, [order_id, kind](const QSqlDatabase& con) {
        return TDM_PRINT::instance().print_sub_ord(order_id, con, kind);
    });
}

QString PrintOrderDocuments::print_order(int order_id, const QSqlDatabase& db)
{
    return run(db, [order_id](const QSqlDatabase& con) {
        return TDM_PRINT::instance().print_order(order_id, con);
    });
}

QString PrintOrderDocuments::printPrepay(int order_id, const QSqlDatabase& db)
{
    return run(db, [order_id](const QSqlDatabase& con) { return TDM_PRINT::instance().printPrepay(order_id, con); });
}

// No loyalty points are written off on this workstation, so the copy has no points line.
QString PrintOrderDocuments::print_ord_pay(int order_id, const QSqlDatabase& db)
{
    return run(db, [order_id](const QSqlDatabase& con) {
        return TDM_PRINT::instance().print_ord_pay(order_id, con, QString());
    });
}

void install_order_documents_print()
{
    // Static, so the pointer given to set_order_documents stays valid for the rest of the program.
    static PrintOrderDocuments documents;
    TDM_PRINT::instance();  // sees the printers installed at start
    set_order_documents(&documents);
}
