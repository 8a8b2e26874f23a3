#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a run reads of the workplace's state. The window thread writes app_state and
// workplace_config while a run goes on, so the run never reads them: they are copied on the
// window thread where the run starts.
struct SyncWorkplace {
    int idap = 0;           // trading point
    int warehouseid = 0;    // workplace_config.warehouseid
    int delete_orders = 0;  // workplace_config.delete_orders
    // The copy as app_state and workplace_config are now (window thread).
    static SyncWorkplace current();
};

// The connections one synchronisation run works on, with the run's copy of the workplace. The
// run's thread opens its own connections (the window thread keeps the main ones); tests pass
// connections of their fixture.
struct SyncConnections {
    QSqlDatabase db;    // local database
    QSqlDatabase logs;  // logs database; invalid when it could not be opened
    SyncWorkplace workplace;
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
    // Structure, data scripts, deletions, then the changed tables.
    void sync(const SyncConnections& c);
    // Stock remains of this workplace's warehouse into temp_remains.
    void remains_update(const SyncConnections& c);
    // Structure scripts newer than option base_version.
    void baseStructure(const SyncConnections& c);
    // Data scripts newer than option base_script_version.
    void baseScripts(const SyncConnections& c);
    // Runs one script ("0": nothing to run) and records ver under keyName; true when recorded. A
    // script that would reach past the local database is not run, goes to the action journal and
    // counts as recorded.
    bool ExecBaseScript(const QString& text, const QString& ver, const QString& keyName, const SyncConnections& c);
    // Asks which tables changed (forSync, ";"-separated) and which to check for deletions
    // (forDelete, each name followed by ";").
    void need_sync(QString& forSync, QString& forDelete, const SyncConnections& c);
    // Sum of the table's ids as text; empty without rows (or without the table).
    QString get_hash_sum(const QString& table, const SyncConnections& c);
    // Takes over one downloaded table (reply lines); false when the reply was not taken.
    bool insertToBase(const QStringList& response, const QString& table, const SyncConnections& c);
    void delete_check(const QString& str_delete, const SyncConnections& c);
    // Removes the table's rows the back office no longer has.
    void delete_do(const QString& table, const SyncConnections& c);

    // ---- Document upload (run's thread): sync_upload.cpp
    void reverseSync(const SyncConnections& c);
    // Deletes uploaded orders of past shifts when the trading point asks for it.
    void delete_orders(const SyncConnections& c);

signals:
    // Something the user must read (the run's thread cannot show anything): the main window
    // shows it on the window thread.
    void error_found(const QString& text);

private:
    TDM_SYNC() = default;
};
