// The development back office's own certificate authority: clients that trust it get through,
// clients that do not are refused, and the files are made once and kept.
#include "support/backoffice_sim_fixture.h"
#include "tls_files.h"

#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SimTls, OnlyClientsThatTrustTheAuthorityGetThrough)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    ASSERT_TRUE(sim.base_url().startsWith(QLatin1String("https://127.0.0.1:")));

    SimHttpClient stranger(sim.base_url());  // system authorities only
    const SimHttpClient::Reply refused = stranger.get(QStringLiteral("/front/php_local/inet_status.php"));
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.network_error, int(QNetworkReply::SslHandshakeFailedError)) << refused.error.toStdString();
    EXPECT_TRUE(refused.body.isEmpty());

    // A different authority is no better than none.
    QTemporaryDir other_dir;
    TlsFiles other;
    ASSERT_EQ(ensure_tls_files(other_dir.path(), &other), QString());
    SimHttpClient wrong_ca(sim.base_url(), other.ca_file);
    EXPECT_EQ(wrong_ca.get(QStringLiteral("/front/php_local/inet_status.php")).network_error,
              int(QNetworkReply::SslHandshakeFailedError));

    SimHttpClient trusting(sim.base_url(), sim.ca_file());
    EXPECT_EQ(trusting.get(QStringLiteral("/front/php_local/inet_status.php")).body, "ok");

    // Plain HTTP to the TLS port gets no answer it could use.
    QString plain_url = sim.base_url();
    plain_url.replace(QLatin1String("https://"), QLatin1String("http://"));
    SimHttpClient plain(plain_url);
    EXPECT_NE(plain.get(QStringLiteral("/front/php_local/inet_status.php"), 3000).body, "ok");
}

TEST(SimTls, PlainHttpWhenAsked)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start(QStringLiteral("demo"), false)) << sim.error().toStdString();
    EXPECT_TRUE(sim.base_url().startsWith(QLatin1String("http://127.0.0.1:")));
    EXPECT_TRUE(sim.ca_file().isEmpty());
    SimHttpClient client(sim.base_url());
    const SimHttpClient::Reply r =
        client.post(QStringLiteral("/login_ajax.php"), {{"login", "kassa.democafe"}, {"password", "demo123"}, {"chk", "1"}});
    EXPECT_TRUE(r.body.contains("\"type\":\"login\""));
    EXPECT_FALSE(r.header("Set-Cookie").contains("Secure"));  // would never come back over plain HTTP
}

TEST(SimTls, CertificatesAreMadeOnceForLoopbackAndKeptPrivate)
{
    QTemporaryDir dir;
    TlsFiles first;
    ASSERT_EQ(ensure_tls_files(dir.filePath(QStringLiteral("tls")), &first), QString());
    const QList<QSslCertificate> server = QSslCertificate::fromPath(first.cert_file);
    ASSERT_EQ(server.size(), 1);
    const auto names = server.first().subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    EXPECT_EQ(QFile::permissions(first.key_file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // The authority's key is not kept: nothing more can be signed with it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("tls/ca.key"))));

    const QByteArray ca_bytes = [&] {
        QFile f(first.ca_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TlsFiles again;
    ASSERT_EQ(ensure_tls_files(dir.filePath(QStringLiteral("tls")), &again), QString());
    QFile ca(again.ca_file);
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    EXPECT_EQ(ca.readAll(), ca_bytes);  // clients that trust it keep trusting it

    // A damaged set is replaced by a complete new one.
    {
        QFile broken(first.cert_file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a certificate");
    }
    TlsFiles fresh;
    ASSERT_EQ(ensure_tls_files(dir.filePath(QStringLiteral("tls")), &fresh), QString());
    EXPECT_EQ(QSslCertificate::fromPath(fresh.cert_file).size(), 1);
    QFile new_ca(fresh.ca_file);
    ASSERT_TRUE(new_ca.open(QIODevice::ReadOnly));
    EXPECT_NE(new_ca.readAll(), ca_bytes);
}

}  // namespace
