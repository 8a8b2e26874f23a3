// Upload of a backlog of closed orders (10 lines each) to the development back office on
// loopback, over HTTPS and plain HTTP, with connections kept open between requests (as shipped)
// and with a new connection and TLS handshake for every request. Reports orders per second and
// the CPU time per order of the workstation (this process) and of the back office.
// QUOREL_BENCH_ORDERS overrides the backlog size.
#include "backoffice/http_client.h"
#include "backoffice/http_request.h"
#include "backoffice/server_address.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "schema/local_schema.h"
#include "support/backoffice_sim_fixture.h"
#include "support/test_env.h"
#include "sync/tdm_sync.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

int backlog_size()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUOREL_BENCH_ORDERS", &ok);
    return ok && n > 0 ? n : 10000;
}

bool exec(QSqlQuery& q, const QString& sql, const QVariantList& values = {})
{
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// n closed orders of one uploaded shift, ten lines each, written in one transaction.
bool write_backlog(QSqlDatabase db, int n)
{
    QSqlQuery q(db);
    db.transaction();
    bool ok = exec(q, "INSERT INTO d_changes (id,dtopen,employeeid,idautomated_point,closed,idlink) "
                      "VALUES (1,'2026-12-14 08:00:00',4,1,0,900)");
    for (int id = 1; ok && id <= n; ++id) {
        ok = exec(q, "INSERT INTO d_order (id,idout,creationdt,changeid,employeeid,objectid,totalsum,closed,wpid,"
                     "dtclose,paymentid,sumfromclient) VALUES (?,?,'2026-12-14 09:00:00',1,4,5,1500,1,101,"
                     "'2026-12-14 10:00:00',1,1500)",
                  {id, id});
        for (int line = 1; ok && line <= 10; ++line)
            ok = exec(q, "INSERT INTO t_order (id,dt,orderid,itemid,note,price,sum,quantity,salesum,printed) "
                         "VALUES (?,'2026-12-14 09:10:00',?,?,'без лука',150,150,1,150,1)",
                      {id * 10 + line, id, 30 + line});
    }
    return ok ? db.commit() : (db.rollback(), false);
}

// CPU seconds used so far by every thread of this process.
double own_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds (user and system) used so far by another process, from /proc/<pid>/stat.
double process_cpu_seconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command name in parentheses: state is the 3rd field, utime the 14th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

int pending_orders(QSqlDatabase db)
{
    QSqlQuery q(db);
    return exec(q, "SELECT COUNT(*) FROM d_order WHERE idlink IS NULL") && q.next() ? q.value(0).toInt() : -1;
}

// state.range(0): 1 over HTTPS (as shipped), 0 over plain HTTP; state.range(1): 1 keeps
// connections open between requests (as shipped), 0 opens one for every request.
void bench_upload_backlog(benchmark::State& state)
{
    const bool tls = state.range(0) == 1;
    set_http_connection_reuse(state.range(1) == 1);
    const int n = backlog_size();
    double own_cpu = 0;
    double sim_cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test_env::ProgramDir dir;
        TDM_BASE& base = TDM_BASE::instance();
        BackofficeSim sim;
        if (!base.connectToDB("sqlite") || !sim.start("demo", tls)) {
            state.SkipWithError("no database or back office");
            return;
        }
        base.checkConfigTable({}, "sqlite");
        base.connectToLogsDb();
        QSqlDatabase db = base.dbConnect();
        QString response;
        set_local_setting("proxy_url", sim.base_url());
        set_local_setting("ca_file", sim.ca_file());
        resolve_server_address();
        if (!schema::create_local_schema(db, "sqlite").isEmpty() || !write_backlog(db, n)
            || !WorkplaceLogin(db).tryLogin("kassa.democafe", "demo123", true, response, false)) {
            state.SkipWithError("setup failed");
            return;
        }
        const double own_before = own_cpu_seconds();
        const double sim_before = process_cpu_seconds(sim.pid());
        state.ResumeTiming();

        TDM_SYNC::instance().reverseSync({db, base.dbLogs()});

        state.PauseTiming();
        own_cpu += own_cpu_seconds() - own_before;
        sim_cpu += process_cpu_seconds(sim.pid()) - sim_before;
        const int left = pending_orders(db);
        if (left != 0)
            state.SkipWithError(qPrintable(QStringLiteral("%1 orders not acknowledged").arg(left)));
        base.disconnectDB();
        state.ResumeTiming();
    }
    set_http_connection_reuse(true);
    const double orders = double(n) * double(state.iterations());
    state.counters["orders"] = n;
    state.counters["orders_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_order"] = own_cpu * 1000 / orders;
    state.counters["sim_cpu_ms_per_order"] = sim_cpu * 1000 / orders;
}

}  // namespace

BENCHMARK(bench_upload_backlog)
    ->ArgNames({"https", "reuse"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    test_env::isolate_user_config();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
