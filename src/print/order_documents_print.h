#pragma once

#include "sales/order_store.h"

#include <functional>

// The order store's and the sales window's documents, printed by TDM_PRINT.
//
// On the window thread each document renders on a worker thread with a connection of its own
// while a local event loop keeps the windows painting (the sales window shows its saving notice);
// taps made meanwhile wait until the document is done, so a second save cannot start inside the
// first. The caller's connection never leaves its thread. Two cases print at once on the caller's
// connection: a call from another thread (the print thread passes its own connection), and a
// call inside an open transaction of the main connection, whose rows no other connection sees yet.
class PrintOrderDocuments : public OrderDocuments {
public:
    QString print_sub_ord(int order_id, const QSqlDatabase& db, const QString& kind) override;
    QString print_order(int order_id, const QSqlDatabase& db) override;
    QString printPrepay(int order_id, const QSqlDatabase& db) override;
    QString print_ord_pay(int order_id, const QSqlDatabase& db) override;

private:
    static QString run(const QSqlDatabase& db, const std::function<QString(const QSqlDatabase&)>& job);
};

// Makes the order store and the sales window print through TDM_PRINT (program start).
void install_order_documents_print();
