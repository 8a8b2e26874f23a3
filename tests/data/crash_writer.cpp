// Helper of the crash test: opens the program folder's database the way the workstation does,
// starts a transaction and keeps inserting until it is killed. Prints "writing" once the
// transaction has spilled rows to disk.
#include "core/app_state.h"
#include "data/db_base.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    app_state.program_dir = QString::fromLocal8Bit(argv[1]);
    app_state.base_file_name = default_base_file_name;
    if (!TDM_BASE::instance().connectToDB(QStringLiteral("sqlite")))
        return 3;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    QSqlQuery q(db);
    // A small page cache makes the open transaction write its pages to the log file early.
    q.exec(QStringLiteral("PRAGMA cache_size=20"));
    if (!begin_transaction())
        return 4;
    if (!q.prepare(QStringLiteral("INSERT INTO crash_rows (batch, payload) VALUES (2, ?)")))
        return 5;
    const QString payload(500, QChar('z'));
    for (int i = 0; i < 100000000; ++i) {
        q.addBindValue(payload);
        if (!q.exec())
            return 6;
        if (i == 3000) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
