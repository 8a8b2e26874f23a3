/*
 * Checks the per-user settings store: an absent key reads as the caller's default, the password
 * key is stored scrambled with a build key while other keys are stored as typed, launcher keys go
 * to a separate file, and both files are owner-only. The fixture empties the store before each
 * test, so no test depends on another's writes.
 */
#include "core/build_info.h"
#include "data/local_settings.h"
#include "support/test_env.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

class LocalSettings : public ::testing::Test {
protected:
    // Emptying both stores first is what lets the default-value checks see an absent key.
    void SetUp() override { test_env::clear_local_settings(); }
};

TEST_F(LocalSettings, DefaultWhenAbsentValueWhenWritten)
{
    EXPECT_EQ(get_local_setting("chat", "0"), "0");
    set_local_setting("chat", "1");
    EXPECT_EQ(get_local_setting("chat", "0"), "1");
    remove_local_setting("chat");
    EXPECT_EQ(get_local_setting("chat", "0"), "0");
}

TEST_F(LocalSettings, EmptyStoreGivesConnectionDefaults)
{
    EXPECT_EQ(get_local_setting("server", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(get_local_setting("server_port", "3306"), "3306");
    EXPECT_EQ(get_local_setting("base_name", "quorelpos"), "quorelpos");
    EXPECT_EQ(get_local_setting("base_user_name", "root"), "root");
    // Without a default argument an absent key reads as an empty string.
    EXPECT_EQ(get_local_setting("base_type"), "");
}

TEST_F(LocalSettings, ValuesOfEveryLengthSurviveScrambling)
{
    const QString key = build_info::scramble_key();
    // Units at the top of the 16-bit range, one of them a lone surrogate, make the sums overflow
    // and wrap, and must still come back unchanged from the file.
    const QString wrap = QString(QChar(char16_t(0xFFFF))) + QChar(char16_t(0xFFF0)) + QChar(char16_t(0xD800));
    // Lengths are chosen around the key: one unit, one short of it, exactly it, longer than it,
    // and the wrapping triple repeated key.size() + 3 times; the last case holds characters that
    // mean something in an INI file.
    const QString cases[] = {
        QStringLiteral("1"),
        key.left(key.size() - 1),
        QString(key.size(), QChar('x')),
        QStringLiteral("Пароль-%1-длиннее ключа").arg(key) + key,
        wrap.repeated(key.size() + 3),
        QStringLiteral("кавычки \" ' \\ и = ; [секция]"),
    };
    for (const QString& value : cases) {
        ASSERT_TRUE(set_local_setting("base_user_pass", value));
        EXPECT_EQ(get_local_setting("base_user_pass"), value) << value.size() << " units";
    }
}

TEST_F(LocalSettings, StoredValueIsScrambledPlainOnesAreNot)
{
    set_local_setting("base_user_pass", "secret-password");
    set_local_setting("proxy_url", "https://proxy.example.kz");
    QFile f(main_settings_file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Only the password key is scrambled, so its text must be absent from the raw file while an
    // ordinary value is present.
    EXPECT_FALSE(raw.contains("secret-password"));
    EXPECT_TRUE(raw.contains("https://proxy.example.kz"));
}

TEST_F(LocalSettings, ScrambleWrapsModulo65536AndRestores)
{
    const QString key = QStringLiteral("AB");  // units 0x41, 0x42
    const QString stored = scramble_setting(QString(QChar(char16_t(0xFFFF))) + QChar(char16_t(0xFFFF)), key, +1);
    // position 1 takes the key unit at index 1 ('B'), position 2 the unit at index 0 ('A')
    EXPECT_EQ(stored.at(0).unicode(), 0x41);
    // 0xFFFF + 0x42 is 0x10041, which wraps to 0x41; 0xFFFF + 0x41 wraps to 0x40; direction -1
    // subtracts the same units back.
    EXPECT_EQ(stored.at(1).unicode(), 0x40);
    EXPECT_EQ(scramble_setting(stored, key, -1), QString(QChar(char16_t(0xFFFF))) + QChar(char16_t(0xFFFF)));
    // An empty key leaves the text as it is.
    EXPECT_EQ(scramble_setting("abc", QString(), +1), "abc");
}

TEST_F(LocalSettings, FilesAreReadableByOwnerOnly)
{
    set_local_setting("login", "kassa.myaccount");
    set_local_setting("local_version", "1,100");
    for (const QString& file : {main_settings_file(), launcher_settings_file()}) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // Only the permission bits are compared, and both files must be 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
}

TEST_F(LocalSettings, LauncherKeysGoToTheLauncherStore)
{
    set_local_setting("local_version", "1,100");
    set_local_setting("server_version", "7");
    set_local_setting("auto_run", "1");
    QSettings launcher(launcher_settings_file(), QSettings::IniFormat);
    EXPECT_EQ(launcher.value("local_version").toString(), "1,100");
    EXPECT_EQ(launcher.value("server_version").toString(), "7");
    // Reads go through the same routing, so callers need not know which file holds a key.
    EXPECT_EQ(get_local_setting("local_version"), "1,100");
    EXPECT_EQ(get_local_setting("auto_run"), "1");
    QSettings main_store(main_settings_file(), QSettings::IniFormat);
    EXPECT_FALSE(main_store.contains("local_version"));
}
