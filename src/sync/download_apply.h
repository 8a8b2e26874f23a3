#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Writing downloaded reference rows into the local database.
namespace download_apply {

// A table or column name in backquotes, which both engines read: names that are also SQL words
// (value, order, key) stay usable. Only for names already checked against the reference table
// list or as plain identifiers.
QString quoted(const QString& name);

struct TableResult {
    bool completed = false;  // the reply was taken (rows up to a failing one are kept)
    int applied = 0;         // rows inserted or updated
    int skipped = 0;         // rows given up: they had stopped an earlier download
    bool row_failed = false; // a row stopped the reply; the rows after it wait for the next download
    QString last_date;       // the table's starting point as this call left it; empty when unmoved
};

// Applies one table reply (line 0 the header, then the rows, oldest first) in transactions of a
// thousand rows: each row is inserted, or updated when a local row has its id. Items and clients
// get their upper-cased search copies.
//
// The first row that cannot be applied ends the reply; the rows before it stay. Its edit date is
// remembered (option "<table>_stopped_at"), and on later downloads rows that fail at or before
// that date are logged and given up instead of ending the reply again, so one bad row never holds
// back the table's later changes. A row refused because the database was busy or gone is not
// given up: its slice is rolled back and comes again.
//
// The table's option (its starting point for the next download) moves with the rows, committed
// together with them: only to a proper edit date, never backwards, and never onto the date of a
// row that is not here yet (rows sharing that date come again).
TableResult apply_table(QSqlDatabase db, const QString& table, const QStringList& lines);

// Name of the option that holds the edit date a table's download last stopped at.
QString stopped_at_option(const QString& table);

// Walks the tables to download in order. reachable() is asked before each table; after more than
// three failures in a row the remaining tables wait for the next run. download() returns true when
// a reply was taken, which starts the count again.
void for_each_reachable(const QStringList& tables, const std::function<bool()>& reachable,
                        const std::function<bool(const QString&)>& download);

}  // namespace download_apply
