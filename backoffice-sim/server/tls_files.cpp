#include "tls_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>

namespace {

// Runs openssl in dir so the relative file names in args resolve there; stdout and stderr are
// merged so a failure message carries openssl's own text. Empty text means success.
QString run_openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // Allows 10 seconds to start and 60 to finish; a run that overruns is killed and reported as
    // failed.
    if (!p.waitForStarted(10000))
        return QStringLiteral("cannot run openssl: ") + p.errorString();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(1000);
        return QStringLiteral("openssl did not finish");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()).trimmed());
    return {};
}

// Any failed check returns false, and the caller then replaces the whole set.
bool files_usable(const TlsFiles& f, const QString& dir)
{
    const QList<QSslCertificate> server = QSslCertificate::fromPath(f.cert_file);
    // Each of the two certificate files must hold exactly one certificate.
    if (server.size() != 1 || QSslCertificate::fromPath(f.ca_file).size() != 1)
        return false;
    // A server certificate that expires within a day counts as unusable, so it is replaced before
    // it lapses.
    if (server.first().expiryDate() < QDateTime::currentDateTimeUtc().addDays(1))
        return false;
    QFile key_file(f.key_file);
    // The key must read as an EC key, the type generate creates.
    if (!key_file.open(QIODevice::ReadOnly) || QSslKey(key_file.readAll(), QSsl::Ec).isNull())
        return false;
    // The server certificate must chain to this folder's authority.
    return run_openssl({QStringLiteral("verify"), QStringLiteral("-CAfile"), f.ca_file, f.cert_file}, dir).isEmpty();
}

QString generate(const QString& dir)
{
    // A random serial between 2^32 and 2^62 (upper bound excluded) from the system generator.
    const QString serial = QString::number(QRandomGenerator::system()->bounded(Q_INT64_C(1) << 32, Q_INT64_C(1) << 62));
    QFile ext(dir + QStringLiteral("/server.ext"));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ext.errorString();
    ext.write("basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();

    // P-256 EC keys written without a passphrase (-nodes), so they load with no prompt.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // First a self-signed CA valid for 3650 days that may sign certificates and revocation lists.
    QString error = run_openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                                    QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key.new"),
                                                QStringLiteral("-out"), QStringLiteral("ca.pem.new"),
                                                QStringLiteral("-days"), QStringLiteral("3650"),
                                                QStringLiteral("-subj"), QStringLiteral("/CN=backoffice-sim local CA"),
                                                QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                                QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                                dir);
    // Each later step runs only if every step before it succeeded.
    if (error.isEmpty())
        error = run_openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ec +
                                QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key.new"),
                                            QStringLiteral("-out"), QStringLiteral("server.csr"),
                                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                            dir);
    // The request is signed with the new CA for 825 days using the extensions in server.ext.
    if (error.isEmpty())
        error = run_openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                             QStringLiteral("-CA"), QStringLiteral("ca.pem.new"), QStringLiteral("-CAkey"),
                             QStringLiteral("ca.key.new"), QStringLiteral("-set_serial"), serial, QStringLiteral("-days"),
                             QStringLiteral("825"), QStringLiteral("-sha256"), QStringLiteral("-extfile"),
                             QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem.new")},
                            dir);
    QDir d(dir);
    // The CA key and the temporary files go on success and failure alike; once the CA key is gone,
    // this CA can sign nothing more.
    d.remove(QStringLiteral("ca.key.new"));
    d.remove(QStringLiteral("server.csr"));
    d.remove(QStringLiteral("server.ext"));
    if (!error.isEmpty())
        return error;
    // The server key is made readable and writable by its owner only.
    QFile::setPermissions(dir + QStringLiteral("/server.key.new"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Moved into place only when all three exist, so a reader never sees a half-made set.
    for (const QString& name : {QStringLiteral("server.key"), QStringLiteral("server.pem"), QStringLiteral("ca.pem")}) {
        // The old file is removed first because QDir::rename fails when the target already exists.
        d.remove(name);
        if (!d.rename(name + QStringLiteral(".new"), name))
            return QStringLiteral("cannot move %1 into place").arg(name);
    }
    return {};
}

}  // namespace

QString ensure_tls_files(const QString& dir, TlsFiles* files)
{
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create ") + dir;
    // Only the owner may access the folder, which holds the private key.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString abs = QDir(dir).absolutePath();
    TlsFiles f{abs + QStringLiteral("/ca.pem"), abs + QStringLiteral("/server.pem"), abs + QStringLiteral("/server.key")};

    // The lock keeps two processes sharing this folder from generating at once; the one that waits
    // then finds the new files usable.
    QLockFile lock(abs + QStringLiteral("/generate.lock"));
    // A lock older than 120 seconds counts as stale, and tryLock waits up to the same 120 seconds
    // for it.
    lock.setStaleLockTime(120000);
    if (!lock.tryLock(120000))
        return QStringLiteral("the certificate folder stays locked: ") + abs;
    // files is written only when the whole set passes; on any error it is left untouched.
    if (!files_usable(f, abs)) {
        const QString error = generate(abs);
        if (!error.isEmpty())
            return error;
        // New files are checked again, so a returned set has passed every check.
        if (!files_usable(f, abs))
            return QStringLiteral("the new certificates are not usable");
    }
    *files = f;
    return {};
}
