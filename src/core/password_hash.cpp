/*
 * Computes the password hashes shared with the back office and the salted PBKDF2 form of the local
 * workplace password. Employee codes and action passwords are chains of lowercase MD5 hex strings
 * mixed with the two build salts. The workplace form is generated, parsed and checked through one
 * stored text layout, and its bytes are compared without stopping at the first difference.
 */
#include "core/password_hash.h"

#include "core/build_info.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString md5_hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

constexpr int pbkdf2_iterations = 20000;

QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // One 32-byte block is all we need: the derived key is as long as one HMAC-SHA256.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The big-endian block index 1 after the salt gives U1 of PBKDF2's first block.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        // reset() clears the data but keeps the password key, so each round XORs HMAC(password,
        // previous U) into the output.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < out.size(); ++j)
            out[j] = char(out[j] ^ u[j]);
    }
    return out;
}

// Compares without stopping at the first difference, so the time does not tell how much matched.
bool same_bytes(const QByteArray& a, const QByteArray& b)
{
    // A length mismatch returns at once; only inputs of equal length are compared in full.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}

struct StoredHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Reads "pbkdf2$<iterations>$<salt hex>$<hash hex>"; false for anything else.
bool parse_workplace_hash(const QString& stored, StoredHash& out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    // Iteration counts outside 1..10,000,000 are refused.
    if (!ok || out.iterations < 1 || out.iterations > 10'000'000)
        return false;
    // Only lowercase hex of whole bytes, at least one byte, passes; this is the form toHex writes.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-f]{2})+$"));
    if (!hex.match(parts[2]).hasMatch() || !hex.match(parts[3]).hasMatch())
        return false;
    out.salt = QByteArray::fromHex(parts[2].toLatin1());
    out.hash = QByteArray::fromHex(parts[3].toLatin1());
    return true;
}

}  // namespace

QString employee_code_hash(const QString& code)
{
    const QString h1 = md5_hex(code).toLower();
    // The chain takes the MD5 of the code, then the MD5 of salt A plus that, then MD5 once more,
    // and finally prefixes salt B; the whole result is lowercased.
    const QString h2 = md5_hex(build_info::hash_salt_a() + h1).toLower();
    const QString h3 = md5_hex(h2);
    return (build_info::hash_salt_b() + h3).toLower();
}

QString action_password_hash(const QString& password)
{
    return md5_hex(build_info::hash_salt_a() + md5_hex(password).toLower()).toLower();
}

QString workplace_password_hash(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray hash = pbkdf2_sha256(password.toUtf8(), salt, pbkdf2_iterations);
    return QStringLiteral("pbkdf2$%1$%2$%3")
        .arg(pbkdf2_iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool is_workplace_password_hash(const QString& stored)
{
    StoredHash parsed;
    return parse_workplace_hash(stored, parsed);
}

bool workplace_password_matches(const QString& password, const QString& stored)
{
    StoredHash parsed;
    if (!parse_workplace_hash(stored, parsed))
        return false;
    // The stored salt and iteration count are reused, so a hash written with another count still
    // verifies.
    return same_bytes(pbkdf2_sha256(password.toUtf8(), parsed.salt, parsed.iterations), parsed.hash);
}

bool plain_workplace_password_matches(const QString& password, const QString& stored)
{
    // An empty copy is no password at all: it never lets anybody in.
    return !stored.isEmpty() && same_bytes(password.toUtf8(), stored.toUtf8());
}
