/*
 * Pins down three password hashes: the salted md5 chain for employee codes, the shorter chain for
 * action passwords, and a randomly salted workplace hash with its checks. It also checks how a
 * copy stored in the clear is told apart from a hash. The local md5 helper rebuilds each expected
 * value from the build_info salts.
 */
#include "core/build_info.h"
#include "core/password_hash.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {
QString md5(const QString& s) { return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex(); }
}

TEST(PasswordHash, EmployeeCodeHashChainsTheTwoSalts)
{
    const QString code = "1234";
    // The code is hashed with md5, prefixed with salt a and hashed twice more, then prefixed with
    // salt b. The length check below expects salt b to add 16 characters in front of the 32-digit
    // hex digest.
    const QString expected = build_info::hash_salt_b() + md5(md5(build_info::hash_salt_a() + md5(code)));
    EXPECT_EQ(employee_code_hash(code), expected);
    EXPECT_EQ(employee_code_hash(code).size(), 16 + 32);
    EXPECT_NE(employee_code_hash("1234"), employee_code_hash("1235"));
}

TEST(PasswordHash, ActionPasswordHash)
{
    EXPECT_EQ(action_password_hash("777"), md5(build_info::hash_salt_a() + md5("777")));
}

TEST(PasswordHash, WorkplacePasswordIsSaltedAndExact)
{
    const QString stored = workplace_password_hash("Secret-1");
    EXPECT_FALSE(stored.contains("Secret-1"));
    EXPECT_NE(stored, workplace_password_hash("Secret-1"));  // a new salt every time
    EXPECT_TRUE(workplace_password_matches("Secret-1", stored));
    for (const QString wrong : {QStringLiteral("secret-1"), QStringLiteral("Secret-1 "), QString(), QStringLiteral("Secret-")})
        EXPECT_FALSE(workplace_password_matches(wrong, stored)) << wrong.toStdString();
    // A plain string, a string in the stored shape with a non-numeric field, and an empty string
    // must never count as a match.
    for (const QString broken : {QStringLiteral("Secret-1"), QStringLiteral("pbkdf2$x$00$00"), QString()})
        EXPECT_FALSE(workplace_password_matches("Secret-1", broken));
}

TEST(PasswordHash, CopyInTheClearIsToldFromAHashAndComparedExactly)
{
    EXPECT_TRUE(is_workplace_password_hash(workplace_password_hash("Secret-1")));
    for (const QString plain : {QStringLiteral("Secret-1"), QStringLiteral("pbkdf2$20000$zz$00"),
                                QStringLiteral("pbkdf2$20000$0011"), QString()})
        EXPECT_FALSE(is_workplace_password_hash(plain)) << plain.toStdString();

    EXPECT_TRUE(plain_workplace_password_matches("Secret-1", "Secret-1"));
    for (const QString wrong : {QStringLiteral("secret-1"), QStringLiteral("Secret-1 "), QStringLiteral("Secret-")})
        EXPECT_FALSE(plain_workplace_password_matches(wrong, "Secret-1")) << wrong.toStdString();
    EXPECT_FALSE(plain_workplace_password_matches("", "")) << "an empty copy lets nobody in";
}
