/*
 * Runs a private cupsd. start builds a temporary folder tree and tries up to three free loopback
 * ports through start_on, which writes cupsd.conf and cups-files.conf, launches cupsd in the
 * foreground and polls the port until a connection succeeds. On success start saves CUPS_SERVER
 * and points the variable and this thread's libcups at the new server; the destructor stops cupsd
 * and restores both. Queues made with lpadmin print to files under out/, and wait_for_document
 * polls the job lists before reading such a file with pdftotext.
 */
#include "support/private_cupsd.h"

#include "support/pdf_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

// add_pdf_queue refuses to create a queue when this driver file is absent.
const QString generic_pdf_ppd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

// Searches PATH first, then /usr/sbin and /sbin, since those folders need not be on PATH. Returns
// empty when neither search finds the program.
QString find_program(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

// Port 0 lets the system choose a free port, but the probe closes on return, so the port is only
// known to be free at that moment. This is why start retries. Returns 0 when listening fails, and
// start_on rejects 0.
quint16 free_loopback_port()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// True only when the file opened (truncating old content) and write did not return -1.
bool write_file(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// Everyone on loopback may do everything: lpadmin needs the administrative operations, and nothing
// but this machine can reach the port.
QString cupsd_conf(quint16 port)
{
    return QStringLiteral("Listen 127.0.0.1:%1\n"
                          "LogLevel info\n"
                          "Browsing Off\n"
                          "WebInterface No\n"
                          "DefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n")
        .arg(port);
}

// Every path of the server lies under root, so the system's CUPS folders are left alone. arg
// replaces each %1.
QString cups_files_conf(const QString& root)
{
    return QStringLiteral("ServerRoot %1/etc\n"
                          "RequestRoot %1/spool\n"
                          "TempDir %1/tmp\n"
                          "CacheDir %1/cache\n"
                          "StateDir %1/state\n"
                          "AccessLog %1/log/access_log\n"
                          "ErrorLog %1/log/error_log\n"
                          "PageLog %1/log/page_log\n"
                          // The queues print into files of this folder.
                          "FileDevice Yes\n")
        .arg(root);
}

}  // namespace

PrivateCupsd::PrivateCupsd() = default;

PrivateCupsd::~PrivateCupsd()
{
    stop();
    // Only a successful start changed CUPS_SERVER and libcups, so otherwise there is nothing to
    // restore.
    if (!server_set_)
        return;
    if (had_server_env_)
        qputenv("CUPS_SERVER", previous_server_env_);
    else
        qunsetenv("CUPS_SERVER");
    // nullptr sends libcups back to its default server lookup.
    cupsSetServer(had_server_env_ ? previous_server_env_.constData() : nullptr);
}

QString PrivateCupsd::server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

QString PrivateCupsd::start()
{
    if (find_program(QStringLiteral("cupsd")).isEmpty() || find_program(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral("cupsd or lpadmin is not installed (scripts/setup installs the package cups)");
    if (!dir_.isValid())
        return QStringLiteral("no temporary folder: ") + dir_.errorString();
    // Filters run as the unprivileged user "lp" when cupsd runs as root: they must reach the spool
    // and write temporary files.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // out receives the queues' output files, and the other folders match the paths in
    // cups_files_conf.
    for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "out"})
        if (!QDir(dir_.path()).mkpath(QString::fromLatin1(sub)))
            return QStringLiteral("cannot make ") + dir_.filePath(QString::fromLatin1(sub));
    // 01777 makes the folder writable by everyone, with the sticky bit set.
    if (::chmod(QFile::encodeName(dir_.filePath(QStringLiteral("tmp"))).constData(), 01777) != 0)
        return QStringLiteral("cannot open the temporary folder of cupsd to its filters");

    QString error;
    // Each attempt asks for a new port, and error keeps only the last failure.
    for (int attempt = 0; attempt < 3; ++attempt) {  // another program may take the free port first
        error = start_on(free_loopback_port());
        if (error.isEmpty())
            break;
    }
    if (!error.isEmpty())
        return error;
    server_set_ = true;
    // The previous value is saved before it is overwritten so the destructor can put it back.
    had_server_env_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previous_server_env_ = qgetenv("CUPS_SERVER");
    // Other threads read the variable at their first CUPS call; this thread may have asked CUPS
    // already and keeps its server until told.
    qputenv("CUPS_SERVER", server().toUtf8());
    cupsSetServer(server().toUtf8().constData());
    return {};
}

QString PrivateCupsd::start_on(quint16 port)
{
    if (port == 0)
        return QStringLiteral("no free loopback port");
    const QString etc = dir_.filePath(QStringLiteral("etc"));
    if (!write_file(etc + QStringLiteral("/cupsd.conf"), cupsd_conf(port))
        || !write_file(etc + QStringLiteral("/cups-files.conf"), cups_files_conf(dir_.path())))
        return QStringLiteral("cannot write the configuration of cupsd in ") + etc;

    cupsd_ = std::make_unique<QProcess>();
    // cupsd's output goes straight to the test's own stdout and stderr.
    cupsd_->setProcessChannelMode(QProcess::ForwardedChannels);
    // A test that dies must not leave its server behind.
    cupsd_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground as this QProcess's child, and -c and -s name the two
    // configuration files.
    cupsd_->start(find_program(QStringLiteral("cupsd")),
                  {QStringLiteral("-f"), QStringLiteral("-c"), etc + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                   etc + QStringLiteral("/cups-files.conf")});
    if (!cupsd_->waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + cupsd_->errorString();
    // Set before polling so that server() in the timeout message names the port being tried.
    port_ = port;
    const QDeadlineTimer deadline(15000);
    // Each round checks that cupsd still runs, tries to connect for up to 200 ms and then sleeps
    // 100 ms, so a crash at start is reported with its log at once instead of after 15 s.
    while (!deadline.hasExpired()) {
        if (cupsd_->state() != QProcess::Running) {
            const QString error = QStringLiteral("cupsd stopped at start (exit code %1):\n").arg(cupsd_->exitCode()) + log_tail();
            cupsd_.reset();
            return error;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return {};
        QThread::msleep(100);
    }
    const QString error = QStringLiteral("cupsd does not answer on %1:\n").arg(server()) + log_tail();
    stop();
    return error;
}

void PrivateCupsd::stop()
{
    if (!cupsd_)
        return;
    // terminate sends SIGTERM; if cupsd has not ended after 10 s it is killed and given 5 s more.
    cupsd_->terminate();
    if (!cupsd_->waitForFinished(10000)) {
        cupsd_->kill();
        cupsd_->waitForFinished(5000);
    }
    cupsd_.reset();
}

QString PrivateCupsd::add_pdf_queue(const QString& name, QString* error)
{
    if (!QFile::exists(generic_pdf_ppd)) {
        *error = QStringLiteral("no PDF printer driver ") + generic_pdf_ppd + QStringLiteral(" (package cups-filters)");
        return {};
    }
    const QString file = dir_.filePath(QStringLiteral("out/") + name + QStringLiteral(".pdf"));
    QProcess lpadmin;
    // -h addresses the private server, -E enables the queue and lets it accept jobs, -v sets the
    // device and -P sets the driver.
    lpadmin.start(find_program(QStringLiteral("lpadmin")),
                  {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                   QStringLiteral("file://") + file, QStringLiteral("-P"), generic_pdf_ppd});
    // A timeout, a crash or a nonzero exit code each count as failure.
    if (!lpadmin.waitForFinished(20000) || lpadmin.exitStatus() != QProcess::NormalExit || lpadmin.exitCode() != 0) {
        *error = QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(lpadmin.readAllStandardError()) + lpadmin.errorString();
        return {};
    }
    return file;
}

QString PrivateCupsd::reject_jobs(const QString& name)
{
    QProcess reject;
    reject.start(find_program(QStringLiteral("cupsreject")), {QStringLiteral("-h"), server(), name});
    if (!reject.waitForFinished(20000) || reject.exitStatus() != QProcess::NormalExit || reject.exitCode() != 0)
        return QStringLiteral("cupsreject failed: ") + QString::fromLocal8Bit(reject.readAllStandardError()) + reject.errorString();
    return {};
}

QString PrivateCupsd::wait_for_document(const QString& file, int timeout_ms) const
{
    // A null destination counts the jobs of every queue on the current server. The list is freed
    // at once because only the count is used.
    const auto jobs = [](int which) {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs(&list, nullptr, 0, which);
        cupsFreeJobs(n, list);
        return n;
    };
    // The printer's data wraps the PDF in printer commands: the file is whole when the job is done.
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        // All three conditions must hold: at least one completed job, no active job and a
        // non-empty file.
        if (jobs(CUPS_WHICHJOBS_COMPLETED) > 0 && jobs(CUPS_WHICHJOBS_ACTIVE) == 0 && QFileInfo(file).size() > 0)
            return pdf_text::of_file(file);
        QThread::msleep(200);
    }
    return {};
}

QString PrivateCupsd::log_tail() const
{
    QFile log(dir_.filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no error log)");
    // Keeps the last 20 elements: a 50-line split gives mid(30), and a file with fewer lines is
    // kept whole.
    const QList<QByteArray> lines = log.readAll().split('\n');
    return QString::fromLocal8Bit(lines.mid(std::max<qsizetype>(0, lines.size() - 20)).join('\n'));
}
