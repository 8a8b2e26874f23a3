// Helper of the order store's crash and concurrency tests: a workstation that saves (or pays) orders.
//
//   order_store_writer sqlite <program dir>
//       for every line read on stdin, starts a workstation (a forked copy of this process, so
//       that the program's libraries are loaded once and each kill costs milliseconds, not a
//       process start) that opens the folder's SQLite database and saves orders until it is
//       killed. The workstation prints "saving <pid>" once its first order is committed; when it
//       has ended this process prints "killed <signal>" or "exited <code>". While it saves it
//       keeps its progress in the file <program dir>/writer_state (see writer_state below) for
//       the test to read after the kill.
//   order_store_writer mysql <program dir> <host> <port> <user> <database> <count>
//       saves count orders into the MariaDB database (password from QUOREL_TEST_MYSQL_PASSWORD),
//       prints "ready", waits for a line on stdin so that all writers start together, prints
//       "done" at the end.
//   order_store_writer pay_stored <program dir> <host> <port> <user> <database> <order ids>
//       a cash desk on the MariaDB database that pays the stored orders (ids joined by ",") in
//       cash, as the cash desk pays a printed order: prints "ready", waits for a line on stdin,
//       then for each order "receipt <id>" when its fiscal receipt is printed and "paid <id>" or
//       "refused <id> <reason>", and "done" at the end.
//   order_store_writer pay <program dir> [<host> <port> <user> <database>]
//       as "sqlite", but every workstation pays each order as it saves it, in one transaction as
//       the fast-food cash desk does (by cash, by card or split over both), on the folder's SQLite
//       database or, with a server named, on that MariaDB database.
//
// All expect the tables and an open shift of trading point 12 to exist. Orders have 1..20
// lines, some of them combos, as the sales window would save them: recalculated, saved and
// checked inside one transaction.
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "sales/fiscal_receipts.h"
#include "sales/order_payment.h"
#include "sales/order_store.h"
#include "order_store_writer_state.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where the test reads what a killed workstation had done; a private page when there is no file.
writer_state* map_state(const QString& path)
{
    static writer_state fallback;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, sizeof(writer_state)) != 0)
        return &fallback;
    void* page = ::mmap(nullptr, sizeof(writer_state), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return page == MAP_FAILED ? &fallback : static_cast<writer_state*>(page);
}

void set_phase(writer_state* state, int phase) { __atomic_store_n(&state->phase, phase, __ATOMIC_SEQ_CST); }

// An order of 1..20 lines as the sales window would hand it over, some lines combos.
order_header_struct random_order(QRandomGenerator& random, order_table_type& lines)
{
    order_header_struct header;
    header.employee_id = app_state.employee_id;
    header.client_id = 7;
    header.idap = app_state.idap;
    header.wpid = app_state.wpid;
    header.guest_count = 1;
    header.discount_percent = random.bounded(0, 3) * 5;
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
    return header;
}

bool save_one(QRandomGenerator& random, writer_state* state)
{
    order_table_type lines;
    const order_header_struct header = random_order(random, lines);
    TDM_WORK_BASE& store = TDM_WORK_BASE::instance();
    set_phase(state, writer_state::in_transaction);
    if (!begin_transaction())
        return false;
    const int id = store.save_to_base(header, lines).id;
    if (id == 0)
        return false;
    if (!store.check_sum(id).isEmpty()) {
        static_cast<void>(rollback_transaction());  // the writer stops either way
        return false;
    }
    if (!commit_transaction())
        return false;
    __atomic_add_fetch(&state->committed, 1, __ATOMIC_SEQ_CST);
    set_phase(state, writer_state::between_orders);
    return true;
}

// Saves and pays one order: a third by cash with change, a third by card, a third split.
bool pay_one(QRandomGenerator& random, writer_state* state)
{
    order_table_type lines;
    order_header_struct header = random_order(random, lines);
    const int kind = random.bounded(0, 3);
    header.payment_id = kind == 2 ? 0 : kind + 1;  // 1 cash, 2 card (the test's payment types)
    header.sum_from_client = kind == 0 ? header.total_sum + 50 : header.total_sum;
    if (kind == 2) {
        const double cash = std::floor(header.total_sum / 2);
        header.payTypes = {{1, cash, 0}, {2, header.total_sum - cash, 0}};
    }
    set_phase(state, writer_state::in_transaction);
    sale_key key;
    const payment_result paid = pay_new_order(header, lines, key);
    if (!paid.paid) {
        std::fprintf(stderr, "payment refused: %s\n", paid.error.toLocal8Bit().constData());
        return false;
    }
    __atomic_add_fetch(&state->committed, 1, __ATOMIC_SEQ_CST);
    set_phase(state, writer_state::between_orders);
    return true;
}

// Why the writer gave up, for the test's failure message.
int fail(int code)
{
    for (const QString& line : ProgramLog::instance().lines())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return code;
}

// How a workstation opens its database: the folder's SQLite file, or a MariaDB database named by
// <host> <port> <user> <database> from the third argument on.
bool connect_workstation(const QStringList& args)
{
    TDM_BASE& base = TDM_BASE::instance();
    const bool opened = args.size() >= 7
        ? base.connectToDB(QStringLiteral("mysql"), args.at(5), args.at(4), args.at(3), args.at(6),
                           qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD"))
        : base.connectToDB(QStringLiteral("sqlite"));
    return opened && base.connectToLogsDb();
}

using order_step = bool (*)(QRandomGenerator&, writer_state*);

// One workstation: opens the database and saves (or pays) orders until it is killed.
int save_until_killed(const QStringList& args, order_step step)
{
    writer_state* state = map_state(app_state.program_dir + QStringLiteral("/writer_state"));
    // Each workstation its own orders: the generator of the forking process was copied with it.
    QRandomGenerator random(QRandomGenerator::system()->generate());
    if (!connect_workstation(args))
        return fail(3);
    for (bool first = true;; first = false) {
        if (!step(random, state))
            return fail(4);
        if (first) {
            std::printf("saving %d\n", int(::getpid()));
            std::fflush(stdout);
        }
    }
}

// Starts one workstation per line of stdin and reports how each ended. This process never opens
// a database, so every workstation starts with none open, as after a real start.
int serve_workstations(const QStringList& args, order_step step)
{
    const pid_t server = ::getpid();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid < 0)
            return 5;
        if (pid == 0) {
            // Never outlive the test: it kills this process when it stops early.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != server)
                std::_Exit(6);
            std::_Exit(save_until_killed(args, step));
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return 5;
        if (WIFSIGNALED(status))
            std::printf("killed %d\n", WTERMSIG(status));
        else
            std::printf("exited %d\n", WEXITSTATUS(status));
        std::fflush(stdout);
    }
    return 0;
}

int save_on_server(const QStringList& args)
{
    TDM_BASE& base = TDM_BASE::instance();
    writer_state unused;
    QRandomGenerator random(QRandomGenerator::global()->generate());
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
        if (!save_one(random, &unused)) {
            std::fprintf(stderr, "order %d not saved\n", i + 1);
            return fail(4);
        }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
}

// The registrar of a cash desk that pays stored orders: every receipt is told on stdout.
class AnnouncedReceipts final : public FiscalReceipts {
public:
    QString check_ready(int) override { return {}; }
    fiscal_check_result print_fiscal_check(int order_id, const QString&, const QString&) override
    {
        std::printf("receipt %d\n", order_id);
        std::fflush(stdout);
        return {true, {}};
    }
};

int pay_stored_on_server(const QStringList& args)
{
    TDM_BASE& base = TDM_BASE::instance();
    if (!base.connectToDB(QStringLiteral("mysql"), args.at(5), args.at(4), args.at(3), args.at(6),
                          qEnvironmentVariable("QUOREL_TEST_MYSQL_PASSWORD"))
        || !base.connectToLogsDb())
        return fail(3);
    AnnouncedReceipts receipts;
    set_fiscal_receipts(&receipts);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    for (const QString& id : args.at(7).split(QLatin1Char(','))) {
        order_header_struct header;
        if (!TDM_WORK_BASE::instance().read_order_header(id.toInt(), header))
            return fail(4);
        header.payment_id = 1;
        header.sum_from_client = header.total_sum;
        sale_key key;
        const payment_result paid = pay_saved_order(header, {}, key);
        if (paid.paid)
            std::printf("paid %d\n", header.id);
        else
            std::printf("refused %d %s\n", header.id, paid.error.toUtf8().constData());
        std::fflush(stdout);
    }
    set_fiscal_receipts(nullptr);
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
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
    if (args.at(1) == QLatin1String("sqlite"))
        return serve_workstations(args, save_one);
    if (args.at(1) == QLatin1String("pay"))
        return serve_workstations(args, pay_one);
    if (args.at(1) == QLatin1String("mysql") && args.size() >= 8)
        return save_on_server(args);
    if (args.at(1) == QLatin1String("pay_stored") && args.size() >= 8)
        return pay_stored_on_server(args);
    return 2;
}
