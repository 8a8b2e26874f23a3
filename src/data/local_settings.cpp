/*
 * Reads, writes and removes per-user settings kept in two INI files in the user's config folder,
 * and the fixed key lists at the top route each key to one of the two files. Keys in the plain
 * list are stored as text. Every other value is scrambled with the build's key and stored as the
 * raw low-byte-first bytes of its UTF-16 units, so a read gets back a byte array that is turned
 * into units and then unscrambled. Each write first creates the folder and file and restricts them
 * to the owner, then syncs at once and restricts the file again.
 */
#include "data/local_settings.h"

#include "core/build_info.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Keys stored as text rather than scrambled; the list is built once, on the first call.
const QStringList& plain_settings()
{
    static const QStringList keys = {
        QStringLiteral("proxy_url"),       QStringLiteral("develop_url"),      QStringLiteral("local_version"),
        QStringLiteral("auto_run"),        QStringLiteral("FR_PORT_COM"),      QStringLiteral("FR_PORT_BaudRate"),
        QStringLiteral("launcher_version"), QStringLiteral("server_version"),
    };
    return keys;
}

// Keys read from the launcher file; every other key is read from the main file.
bool read_from_launcher(const QString& key)
{
    return key == QLatin1String("local_version") || key == QLatin1String("auto_run")
        || key == QLatin1String("launcher_version");
}

// Writes go to the launcher file for the keys read from it, plus server_version.
bool write_to_launcher(const QString& key) { return read_from_launcher(key) || key == QLatin1String("server_version"); }

// Owner-only: the store holds database and back-office passwords.
void restrict_to_owner(const QString& file_name)
{
    QFile::setPermissions(file_name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Creates the folder (owner read, write and enter) and an empty file when none exists, so the
// permissions are in place before QSettings writes any value into it.
void ensure_store(const QString& file_name)
{
    QDir().mkpath(local_settings_dir());
    QFile::setPermissions(local_settings_dir(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::exists(file_name)) {
        QFile f(file_name);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    restrict_to_owner(file_name);
}

// Scrambled values may hold any 16-bit unit (also lone surrogates), which text in a UTF-8 file
// cannot carry; they are stored as their raw UTF-16 bytes.
QByteArray units_to_bytes(const QString& s)
{
    QByteArray bytes;
    bytes.reserve(s.size() * 2);
    for (QChar c : s) {
        // Low byte first: the unit 0xD800 becomes the bytes 0x00, 0xD8.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QString bytes_to_units(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size() / 2);
    // Whole pairs only: a trailing odd byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s.append(QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
    return s;
}

}  // namespace

QString local_settings_dir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorelpos");
}

QString main_settings_file() { return local_settings_dir() + QStringLiteral("/Quorelpos.ini"); }
QString launcher_settings_file() { return local_settings_dir() + QStringLiteral("/Quorelpos_launcher.ini"); }

bool is_plain_setting(const QString& key) { return plain_settings().contains(key); }

QString scramble_setting(const QString& value, const QString& key, int direction)
{
    const qsizetype m = key.size();
    // An empty key leaves values as they are, both when storing and when reading.
    if (m == 0)
        return value;
    QString out = value;
    // With key "ab" (length 2), unit 1 uses key[1] 'b' (0x62) and unit 2 uses key[0] 'a'. Storing
    // 'A' (0x41) at unit 1 gives 0xA3, and reading subtracts 0x62 again. The mask wraps both ways:
    // 0x41 - 0x62 gives 0xFFDF, and 0xFFFF + 0x62 gives 0x0061.
    for (qsizetype i = 1; i <= out.size(); ++i) {
        const int k = key.at(i % m).unicode() * direction;
        out[i - 1] = QChar(char16_t((out.at(i - 1).unicode() + k) & 0xFFFF));
    }
    return out;
}

QString get_local_setting(const QString& key, const QString& default_value)
{
    // A missing file gives the default without creating the file.
    const QString file = read_from_launcher(key) ? launcher_settings_file() : main_settings_file();
    QString value;
    if (QFile::exists(file)) {
        QSettings store(file, QSettings::IniFormat);
        const QVariant raw = store.value(key);
        if (is_plain_setting(key))
            value = raw.toString();
        else if (raw.typeId() == QMetaType::QByteArray)
            value = scramble_setting(bytes_to_units(raw.toByteArray()), build_info::scramble_key(), -1);
        else if (raw.isValid())  // edited by hand: unscrambled all the same, as any reader would
            value = scramble_setting(raw.toString(), build_info::scramble_key(), -1);
    }
    // An empty stored value is treated like an absent one and gives the default too.
    return value.isEmpty() ? default_value : value;
}

bool set_local_setting(const QString& key, const QString& value)
{
    const QString file = write_to_launcher(key) ? launcher_settings_file() : main_settings_file();
    // The store exists and is owner-only before QSettings opens it.
    ensure_store(file);
    QSettings store(file, QSettings::IniFormat);
    if (is_plain_setting(key))
        store.setValue(key, value);
    else
        store.setValue(key, units_to_bytes(scramble_setting(value, build_info::scramble_key(), +1)));
    // Flushes now, so status() reports a failed write and the next read, from any window or
    // thread, sees the value.
    store.sync();
    // Set again after the write, so the file as written stays owner-only.
    restrict_to_owner(file);
    return store.status() == QSettings::NoError;
}

void remove_local_setting(const QString& key)
{
    const QString file = write_to_launcher(key) ? launcher_settings_file() : main_settings_file();
    // Nothing to remove, and no file is created just for that.
    if (!QFile::exists(file))
        return;
    QSettings store(file, QSettings::IniFormat);
    store.remove(key);
    store.sync();
    restrict_to_owner(file);
}
