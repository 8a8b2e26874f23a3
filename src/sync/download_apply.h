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
    bool row_failed = false; // a row was refused; the rows after it wait for the next download
    QString last_date;       // edit date of the last applied row; empty when none
};

// Applies one table reply (line 0 the header, then the rows) in transactions of a thousand rows:
// each row is inserted, or updated when a local row has its id. The first row that fails ends the
// reply; the rows before it stay, and the table's option (its last edit date) moves to the last
// applied row, committed together with the rows. Items and clients get their upper-cased search
// copies.
TableResult apply_table(QSqlDatabase db, const QString& table, const QStringList& lines);

// Walks the tables to download in order. reachable() is asked before each table; after more than
// three failures in a row the remaining tables wait for the next run. download() returns true when
// a reply was taken, which starts the count again.
void for_each_reachable(const QStringList& tables, const std::function<bool()>& reachable,
                        const std::function<bool(const QString&)>& download);

}  // namespace download_apply
