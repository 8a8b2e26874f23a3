// Helper of the order store's crash and concurrency tests: a workstation that saves orders.
//
//   order_store_writer sqlite <program dir>
//       saves orders into the folder's SQLite database until it is killed; prints "saving" once
//       the first order is committed.
//   order_store_writer mysql <program dir> <host> <port> <user> <database> <count>
//       saves count orders into the MariaDB database (password from QUOREL_TEST_MYSQL_PASSWORD),
//       prints "ready", waits for a line on stdin so that all writers start together, prints
//       "done" at the end.
//
// Both expect the tables and an open shift of trading point 12 to exist. Orders have 1..20
// lines, some of them combos, as the sales window would save them: recalculated, saved and
// checked inside one transaction.
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "sales/order_store.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool save_one(QRandomGenerator& random)
{
    order_header_struct header;
    header.employee_id = app_state.employee_id;
    header.client_id = 7;
    header.idap = app_state.idap;
    header.wpid = app_state.wpid;
    header.guest_count = 1;
    header.discount_percent = random.bounded(0, 3) * 5;
    order_table_type lines;
    const int count = random.bounded(1, 21);
    for (int i = 0; i < count; ++i) {
        order_table_struct line;
        line.item_id = 100 + random.bounded(0, 50);
        line.pos_id = line.item_id;
        line.item_name = QStringLiteral("Позиция %1").arg(line.item_id);
        line.count = random.bounded(1, 4);
        line.price = random.bounded(1, 100000) / 100.0;
        if (random.bounded(0, 5) == 0) {
            line.complex = 1;
            for (int c = 0; c < 3; ++c) {
                complex_array component;
                component.item_id = 200 + c;
                component.count = 1;
                component.price = line.price / 3;
                line.complex_array << component;
            }
        }
        lines << line;
    }
    recalc_order(header, lines);
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    if (!begin_transaction())
        return false;
    const int id = store.save_to_base(header, lines);
    if (id == 0)
        return false;
    if (!store.check_sum(id)) {
        rollback_transaction();
        return false;
    }
    return commit_transaction();
}

// Why the writer gave up, for the test's failure message.
int fail(int code)
{
    for (const QString& line : ProgramLog::instance().lines())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    app_state.program_dir = args.at(2);
    app_state.base_file_name = default_base_file_name;
    app_state.idap = 12;
    app_state.wpid = 3;
    app_state.employee_id = 5;
    app_state.interface_code = 4;
    TDM_BASE& base = TDM_BASE::instance();
    QRandomGenerator random(QRandomGenerator::global()->generate());

    if (args.at(1) == QLatin1String("sqlite")) {
        if (!base.connectToDB(QStringLiteral("sqlite")) || !base.connectToLogsDb())
            return fail(3);
        for (bool first = true;; first = false) {
            if (!save_one(random))
                return fail(4);
            if (first) {
                std::fputs("saving\n", stdout);
                std::fflush(stdout);
            }
        }
    }
    if (args.at(1) != QLatin1String("mysql") || args.size() < 8)
        return 2;
    if (!base.connectToDB(QStringLiteral("mysql"), args.at(5), args.at(4), args.at(3), args.at(6),
                          qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD"))
        || !base.connectToLogsDb())
        return fail(3);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const int count = args.at(7).toInt();
    for (int i = 0; i < count; ++i)
        if (!save_one(random)) {
            std::fprintf(stderr, "order %d not saved\n", i + 1);
            return fail(4);
        }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
}
