#pragma once

// The workstation the print benchmarks print bills from: a SQLite database in a temporary program
// folder with the shipped templates, and what a bill's head names (the point, a client, the table
// "Стол 5", the waiter). A failed step ends the program: there is nothing to measure without it.
#include "core/app_state.h"
#include "data/db_base.h"
#include "schema/local_schema.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace bill_workstation {

inline void exec(const QString& sql)
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
}

// The program folder, which the caller deletes at the end.
inline QTemporaryDir* open()
{
    auto* program_dir = new QTemporaryDir;
    qputenv("XDG_CONFIG_HOME", program_dir->filePath("config").toUtf8());
    app_state.program_dir = program_dir->path();
    if (!TDM_BASE::instance().connectToDB("sqlite") || !TDM_BASE::instance().connectToLogsDb())
        qFatal("no database");
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    if (!schema::create_local_schema(db, "sqlite").isEmpty())
        qFatal("no local tables");
    QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), program_dir->filePath("reports"));
    exec("INSERT INTO s_automated_point (id,name,nameForPrint,infostring) VALUES (1,'P','Кафе «Пристань»','Wi-Fi')");
    exec("INSERT INTO s_clients (id,name) VALUES (1,'Гость')");
    exec("INSERT INTO s_objects (id,name) VALUES (1,'Стол 5')");
    exec("INSERT INTO s_employee (id,name) VALUES (1,'Иванова Анна')");
    return program_dir;
}

}  // namespace bill_workstation
