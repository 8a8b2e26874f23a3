/*
 * Turns values fixed at build time into strings. The version, key, codes and salts come from
 * compile-time macros, and the build moment is parsed from the compiler's __DATE__ and __TIME__.
 */
#include "core/build_info.h"

#include <QLocale>

namespace build_info {

QString version() { return QStringLiteral(QUOREL_VERSION); }

QDateTime build_time()
{
    // __DATE__ is "Mmm dd yyyy" with a space-padded day; the C locale parses the English month.
    const QString date = QString::fromLatin1(__DATE__).simplified();
    const QString time = QString::fromLatin1(__TIME__);
    // simplified() shrinks the padded day's double space to one, so the single "d" matches days of
    // one or two digits.
    return QLocale::c().toDateTime(date + QLatin1Char(' ') + time, QStringLiteral("MMM d yyyy HH:mm:ss"));
}

QString scramble_key()
{
    // sizeof a string literal counts its closing null, so more than 1 means at least one
    // character.
    static_assert(sizeof(QUOREL_SCRAMBLE_KEY) > 1, "the settings scramble key must not be empty");
    return QString::fromUtf8(QUOREL_SCRAMBLE_KEY);
}

QString default_settings_password() { return QStringLiteral(QUOREL_DEFAULT_SETTINGS_PWD); }
QString hidden_log_code() { return QStringLiteral(QUOREL_HIDDEN_LOG_CODE); }
QString hidden_settings_code() { return QStringLiteral(QUOREL_HIDDEN_SETTINGS_CODE); }
QString hash_salt_a() { return QStringLiteral(QUOREL_HASH_SALT_A); }
QString hash_salt_b() { return QStringLiteral(QUOREL_HASH_SALT_B); }

}  // namespace build_info
