#pragma once

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

class SimStore;

// Adds what the reference-data download needs to the store: the edit date of every reference
// row (kept by triggers, so any change, also one made through the admin SQL call, moves it) and
// the stock remains the workstations download. Empty text on success.
QString prepare_sync_store(QSqlDatabase db);

// The download endpoints of the back office. Each takes the posted fields and the session cookie
// value and returns the reply body.
class SimSync {
public:
    using Fields = QMap<QString, QString>;
    explicit SimSync(SimStore& store) : store_(store) {}

    // Fields named after reference tables holding {"dt_edit","hash_sum"}: the tables with rows
    // edited after dt_edit, "*", then each table whose id sum differs followed by ";".
    QByteArray need_download(const Fields& fields, const QString& session) const;
    // type, syncDt: header line, then the rows edited after syncDt, oldest first; or "empty".
    QByteArray data_to_local(const Fields& fields, const QString& session) const;
    // index_array, table: the ids of the list the table no longer has, separated by ","; or "error".
    QByteArray delete_rows(const Fields& fields, const QString& session) const;
    // warehouseid, date, rid: remains records after (date, rid) of that warehouse; or "empty".
    QByteArray remains_report_data(const Fields& fields, const QString& session) const;

private:
    bool has_session(const QString& session) const;
    bool served_table(const QString& table) const;
    SimStore& store_;
};
