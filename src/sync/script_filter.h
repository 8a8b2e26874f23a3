#pragma once

#include <QString>

// Which structure and data scripts from the back office may run on this machine. Scripts are the
// back office's way to shape and fix the local tables, so any DDL or DML passes; refused is only
// what reaches past the local database: other files (ATTACH, DETACH, LOAD_FILE, LOAD DATA,
// INTO OUTFILE/DUMPFILE, VACUUM INTO, extensions and plugins), other databases of the server
// (USE, CREATE/ALTER/DROP DATABASE, mysql.*), PRAGMA, users, roles and grants, server-wide
// settings, replication, KILL and SHUTDOWN.
namespace script_filter {

// Empty when the statement may run; else what was found, for the log and the action journal.
// Words are read as the database reads them: inside string literals, quoted names and comments
// they are data, while MySQL's executable comments (/*! ... */) count as code. The text is read
// both the SQLite and the MySQL way, and a word either reading sees as code counts.
QString refusal(const QString& sql);

}  // namespace script_filter
