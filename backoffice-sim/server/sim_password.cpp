/*
 * Hashes workplace passwords with OpenSSL's PBKDF2-HMAC-SHA256 and checks them against the stored
 * text, which holds four '$'-separated fields: the pbkdf2 tag, the round count, the hex salt and
 * the hex hash. sim_password_matches reads the round count and salt back from the stored text, so
 * a hash made with a different round count still verifies.
 */
#include "sim_password.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int iterations = 20000;

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int rounds)
{
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        return {};
    return out;
}

}  // namespace

QString sim_password_hash(const QString& password)
{
    // Each call draws a new 16-byte salt, so the same password gives a different string each time.
    // If the random source fails, the result is empty.
    QByteArray salt(16, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        return {};
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
    if (hash.isEmpty())
        return {};
    // The result looks like pbkdf2$20000$ followed by 32 hex digits of salt, '$', and 64 hex
    // digits of hash.
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool sim_password_matches(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    // This keeps one check between 1 and 10,000,000 rounds. Zero, negative and non-numeric counts
    // fail here.
    if (!ok || rounds < 1 || rounds > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray got = pbkdf2(password.toUtf8(), salt, rounds);
    // A failed derivation and an empty stored hash are both empty and would compare equal, so an
    // empty expected hash is refused first. CRYPTO_memcmp takes the same time wherever the bytes
    // differ.
    return !expected.isEmpty() && got.size() == expected.size() &&
        CRYPTO_memcmp(got.constData(), expected.constData(), size_t(got.size())) == 0;
}
