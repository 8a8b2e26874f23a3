#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>

// The workstation a database benchmark runs on: a temporary program folder and the local tables,
// on SQLite, or on MariaDB when QUOREL_TEST_MYSQL_HOST/PORT/USER/PASSWORD name a server
// (scripts/mariadb start), in a database of its own that is dropped again.
namespace bench_workstation {

// Closes the last one and opens a fresh one with the schema; name tells the benchmark's MariaDB
// databases apart. False when the engine is not available or a step failed.
bool open(const QString& engine, const QString& name);
void close();

// Runs the prepared statement once per row 1..rows with the values the row gives.
bool run_rows(QSqlQuery& q, const QString& sql, int rows, const std::function<QVariantList(int)>& values);

}  // namespace bench_workstation
