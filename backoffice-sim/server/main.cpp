// backoffice-sim: the development back office the workstation logs in to. See README.md.
#include "demo/demo_data.h"
#include "schema/local_schema.h"
#include "sim_server.h"
#include "sim_store.h"
#include "tls_files.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A demo workstation gets its reference data this way while it cannot download it itself.
int fill_local_database(const QString& path)
{
    // Holds the first failure of opening, schema creation or demo fill; each later step runs only
    // while it is still empty, so the message names whichever step failed first.
    QString error;
    {
        // The named connection "fill_local" stays apart from the default one, and the enclosing
        // braces end this handle before removeDatabase, which Qt wants with no QSqlDatabase copies
        // left alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill_local"));
        db.setDatabaseName(path);
        if (!db.open())
            error = db.lastError().text();
        if (error.isEmpty())
            error = schema::create_local_schema(db, QStringLiteral("sqlite"));
        if (error.isEmpty())
            error = demo::fill_local_reference_data(db, QStringLiteral("sqlite"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill_local"));
    // Exit code 1 with the path and error on stderr; 0 means the schema and the demo reference
    // rows are in the file.
    if (!error.isEmpty()) {
        std::fprintf(stderr, "backoffice-sim: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    return 0;
}

}  // namespace

// Steps run in a fixed order: parse the options, handle the one-shot modes (describe, fill-local)
// that exit before any store opens, validate, open and adjust the store, then set up TLS and
// listen. Bad options exit with 2; store, TLS or listen failures exit with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("backoffice-sim"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Development back office for Quorelpos Front (listens on 127.0.0.1)."));
    cli.addHelpOption();
    const QCommandLineOption data_opt(QStringLiteral("data"), QStringLiteral("Data of a new store: demo or empty."),
                                      QStringLiteral("demo|empty"), QStringLiteral("demo"));
    const QCommandLineOption port_opt(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption tls_opt(QStringLiteral("tls"), QStringLiteral("Serve HTTPS with a certificate of our own CA."));
    const QCommandLineOption tls_dir_opt(QStringLiteral("tls-dir"), QStringLiteral("Folder of the CA and server certificate."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption store_opt(QStringLiteral("store"), QStringLiteral("SQLite file of the store (default: in memory)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption verbose_opt(QStringLiteral("verbose"), QStringLiteral("One line per request on stderr."));
    const QCommandLineOption parent_opt(QStringLiteral("exit-with-parent"),
                                        QStringLiteral("End when the process that started it ends (test fixtures)."));
    const QCommandLineOption describe_opt(QStringLiteral("describe-demo"), QStringLiteral("Print the demo logins and codes and exit."));
    const QCommandLineOption fill_opt(QStringLiteral("fill-local"),
                                      QStringLiteral("Create the workstation tables in this SQLite file, fill them with the "
                                                     "demo reference rows, and exit."),
                                      QStringLiteral("file"));
    const QCommandLineOption registrar_opt(QStringLiteral("registrar"),
                                           QStringLiteral("The demo trading point registers its sales on a fiscal "
                                                          "registrar (useFR 1)."));
    const QCommandLineOption kitchen_printer_opt(QStringLiteral("kitchen-printer"),
                                                 QStringLiteral("The demo kitchen's printer (s_printers 1), e.g. "
                                                                "escpos:127.0.0.1:9100 or pdf:printed/kitchen."),
                                                 QStringLiteral("name"));
    cli.addOptions({data_opt, port_opt, tls_opt, tls_dir_opt, store_opt, verbose_opt, parent_opt, describe_opt, fill_opt,
                    registrar_opt, kitchen_printer_opt});
    // process() itself answers --help and rejects unknown options by ending the process.
    cli.process(app);

    if (cli.isSet(parent_opt)) {
        // A test program killed by a time-out must not leave its server listening forever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, the signal never comes; a parent pid of 1
        // shows the process was already reparented, so it exits at once.
        if (::getppid() == 1)
            return 1;
    }
    if (cli.isSet(describe_opt)) {
        std::printf("%s\n", qPrintable(demo::description()));
        return 0;
    }
    // Fill-local returns its own exit code and never opens a store or starts the server.
    if (cli.isSet(fill_opt))
        return fill_local_database(cli.value(fill_opt));
    const QString data = cli.value(data_opt);
    if (data != QLatin1String("demo") && data != QLatin1String("empty")) {
        std::fprintf(stderr, "backoffice-sim: --data must be demo or empty\n");
        return 2;
    }
    // toUInt rejects negatives and text; the 65535 bound keeps the quint16 cast below from
    // wrapping, where 70000 would otherwise become 4464.
    bool port_ok = false;
    const uint port = cli.value(port_opt).toUInt(&port_ok);
    if (!port_ok || port > 65535) {
        std::fprintf(stderr, "backoffice-sim: bad --port\n");
        return 2;
    }

    SimStore store;
    // ":memory:" is SQLite's in-memory database, so without --store every run starts from a new
    // store that is lost at exit.
    const QString store_path = cli.isSet(store_opt) ? cli.value(store_opt) : QStringLiteral(":memory:");
    QString error = store.open(store_path);
    // Demo rows go only into a store with no accounts, so reopening a --store file does not fill
    // it twice; the registrar and printer edits below run on every start, on demo and existing
    // data alike.
    if (error.isEmpty() && data == QLatin1String("demo") && !store.has_accounts())
        error = store.fill_demo();
    // Sets useFR to 1 on the demo account's trading point.
    if (error.isEmpty() && cli.isSet(registrar_opt))
        error = store.set_point_column(demo::account().point_id, QStringLiteral("useFR"), 1);
    // Printer row 1 is the demo kitchen printer, whose sysname becomes the given name.
    if (error.isEmpty() && cli.isSet(kitchen_printer_opt))
        error = store.set_printer_sysname(1, cli.value(kitchen_printer_opt));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "backoffice-sim: store %s: %s\n", qPrintable(store_path), qPrintable(error));
        return 1;
    }

    SimServer server(store);
    server.set_verbose(cli.isSet(verbose_opt));
    if (cli.isSet(tls_opt)) {
        // Without --tls-dir the files live in a tls folder under the application's local data
        // location; ensure_tls_files fills files with what it finds or makes there.
        const QString dir = cli.isSet(tls_dir_opt)
            ? cli.value(tls_dir_opt)
            : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/tls");
        TlsFiles files;
        error = ensure_tls_files(dir, &files);
        if (error.isEmpty())
            error = server.use_tls(files);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "backoffice-sim: TLS: %s\n", qPrintable(error));
            return 1;
        }
        // The CA path is printed before the listening line, so a reader of stdout sees it first.
        std::printf("ca file %s\n", qPrintable(QDir::toNativeSeparators(files.ca_file)));
    }
    // A zero return is taken as failure; the message shows the requested port, which is 0 when a
    // free one was to be picked.
    if (server.listen(quint16(port)) == 0) {
        std::fprintf(stderr, "backoffice-sim: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(server.base_url()));
    // Stdout to a pipe is block buffered, so without the flush a parent waiting for this line
    // would not see it until exit.
    std::fflush(stdout);
    return app.exec();
}
