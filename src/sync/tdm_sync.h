#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The connections one synchronisation run works on. The run's thread opens its own (the window
// thread keeps the main ones); tests pass connections of their fixture.
struct SyncConnections {
    QSqlDatabase db;    // local database
    QSqlDatabase logs;  // logs database; invalid when it could not be opened
};

// Synchronisation with the back office: reference data down, documents up, stock remains, the
// clean-up of uploaded orders, and the schedule that runs them in the background. One instance
// for the program's life; it keeps nothing between runs (what must survive is in the options).
class TDM_SYNC : public QObject {
    Q_OBJECT
public:
    static TDM_SYNC& instance();

    // ---- Schedule (window thread): sync_schedule.cpp
    // Starts a run in the background unless one is running or runs are off here.
    void start();
    // Shows the progress indicator when it is hidden and hides it when it is shown.
    void updateStatus();

    // ---- Reference-data download (run's thread): sync_download.cpp
    void sync(const SyncConnections& c);
    void remains_update(const SyncConnections& c);

    // ---- Document upload (run's thread): sync_upload.cpp
    void reverseSync(const SyncConnections& c);
    // Deletes uploaded orders of past shifts when the trading point asks for it.
    void delete_orders(const SyncConnections& c);

private:
    TDM_SYNC() = default;
};
