#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The one definition of the workstation's local tables. The back office renders it as the
// structure scripts it serves (one statement per line, for SQLite or MySQL), tests and the demo
// create a local database straight from it.
//
// Versions: every table block carries the structure version that creates it, and a column added
// to an existing table later carries its own version (it is served as ALTER TABLE ... ADD to
// workstations that already have the table). Versions are never renumbered: a new table or column
// takes the next free number.
namespace schema {

enum class ColumnType { Integer, BigInt, Double, Decimal, Text, LongText, DateTime, Date };

struct Column {
    QString name;
    ColumnType type = ColumnType::Integer;
    int length = 0;  // Text: characters; Decimal: precision
    int scale = 0;   // Decimal
    bool not_null = false;
    bool has_default = false;
    QString default_value;  // SQL literal text: 0, 'x'
    bool unique = false;
    // Kept by the workstation alone: the back office never serves it, so a download leaves it as is.
    bool local_only = false;
    int since = 0;  // 0: created with its table; else the structure version that adds it

    Column& required() { not_null = true; return *this; }
    Column& def(const QString& literal) { has_default = true; default_value = literal; return *this; }
    Column& unique_key() { unique = true; return *this; }
    Column& added_in(int version) { since = version; return *this; }
    Column& workstation_only() { local_only = true; return *this; }
};

enum class Key {
    ServerId,   // id given by the back office (reference data)
    LocalId,    // id counted by the workstation (documents, journals)
};

struct Table {
    QString name;
    int since = 0;  // structure version that creates the table
    Key key = Key::ServerId;
    QList<Column> columns;  // without the id column, which every table has first

    const Column* column(const QString& name) const;
    bool has_column(const QString& name) const;  // "id" included; names compare case-insensitively
};

// "sqlite", "mysql" (or "mariaDB", the same); anything else is empty.
QString normalized_base_type(const QString& base_type);

const QList<Table>& local_tables();
const Table* find_table(const QString& name);  // nullptr when unknown

// Highest structure version of the definition.
int schema_version();
// Highest data script version a database built from the current structure already contains.
int data_script_version();

// CREATE TABLE statement of one table in its current form; one line, no ";".
QString create_table_sql(const Table& table, const QString& base_type);
// Every table's CREATE TABLE statement, in definition order.
QStringList schema_sql(const QString& base_type);

struct Script {
    int version = 0;
    QString sql;  // one statement on one line without ";"; "0" stands for "nothing to run"
};
// Structure statements newer than after_version, oldest first (the whole structure for -1).
QList<Script> structure_scripts(const QString& base_type, int after_version);
QList<Script> structure_scripts(const QList<Table>& tables, const QString& base_type, int after_version);
// Data scripts shipped with the definition, newer than after_version.
QList<Script> data_scripts(const QString& base_type, int after_version);

// Creates the tables of the definition that db does not have yet. Returns an empty text on
// success, else the failing statement's error.
QString create_local_schema(QSqlDatabase& db, const QString& base_type);
QString create_local_schema(QSqlDatabase& db, const QString& base_type, const QList<Table>& tables);

}  // namespace schema
