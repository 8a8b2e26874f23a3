#include "sync/script_filter.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace script_filter {
namespace {

enum class Dialect { sqlite, mysql };

struct Token {
    enum Kind { word, name, other };  // name: a quoted identifier; other: a string or a sign
    Kind kind = other;
    QString text;  // words and names upper-cased
};

// Index just past the quoted text that starts at i (a string or a quoted name). A doubled quote
// stays inside; a backslash escapes the next character where the dialect says so.
qsizetype skip_quoted(const QString& s, qsizetype i, QChar quote, bool backslash)
{
    qsizetype j = i + 1;
    while (j < s.size()) {
        const QChar c = s.at(j);
        if (backslash && c == QLatin1Char('\\')) {
            j += 2;
        } else if (c == quote) {
            if (j + 1 < s.size() && s.at(j + 1) == quote)
                j += 2;
            else
                return j + 1;
        } else {
            ++j;
        }
    }
    return s.size();
}

// Index just past the "]" of an SQLite name in brackets (no escapes inside).
qsizetype end_of_bracket(const QString& s, qsizetype i)
{
    const qsizetype close = s.indexOf(QLatin1Char(']'), i + 1);
    return close < 0 ? s.size() : close + 1;
}

bool is_word_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('@');
}

qsizetype end_of_line(const QString& s, qsizetype i)
{
    const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
    return end < 0 ? s.size() : end + 1;
}

// The statement as the database's parser splits it, without comments; strings and quoted names
// keep only their kind (names keep their text).
QList<Token> tokens(const QString& s, Dialect dialect)
{
    const bool mysql = dialect == Dialect::mysql;
    const auto at = [&s](qsizetype k) { return k < s.size() ? s.at(k) : QChar(); };
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-') &&
                   (!mysql || at(i + 2).isNull() || at(i + 2).isSpace() || at(i + 2).unicode() < 0x20)) {
            i = end_of_line(s, i);
        } else if (mysql && c == QLatin1Char('#')) {
            i = end_of_line(s, i);
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const bool executable = mysql && (at(i + 2) == QLatin1Char('!') ||
                                              (at(i + 2) == QLatin1Char('M') && at(i + 3) == QLatin1Char('!')));
            if (executable) {
                // MySQL and MariaDB run what such a comment holds: it is code.
                i += at(i + 2) == QLatin1Char('!') ? 3 : 4;
                while (i < s.size() && s.at(i).isDigit())
                    ++i;  // the server version the code needs
            } else {
                const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? s.size() : end + 2;
            }
        } else if (mysql && c == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
            i += 2;  // the end of an executable comment
        } else if (c == QLatin1Char('\'')) {
            i = skip_quoted(s, i, c, mysql);
            out.append({Token::other, QStringLiteral("'")});
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || (!mysql && c == QLatin1Char('['))) {
            const qsizetype end = c == QLatin1Char('[') ? end_of_bracket(s, i)
                                                        : skip_quoted(s, i, c, mysql && c == QLatin1Char('"'));
            out.append({Token::name, s.mid(i + 1, end - i - 2).toUpper()});
            i = end;
        } else if (is_word_char(c)) {
            const qsizetype start = i;
            while (i < s.size() && is_word_char(s.at(i)))
                ++i;
            out.append({Token::word, s.mid(start, i - start).toUpper()});
        } else {
            out.append({Token::other, QString(c)});
            ++i;
        }
    }
    return out;
}

// Words that reach past the local tables wherever they stand as code.
const QSet<QString>& forbidden_words()
{
    static const QSet<QString> words{
        QStringLiteral("ATTACH"),   QStringLiteral("DETACH"),   QStringLiteral("PRAGMA"),
        QStringLiteral("LOAD_FILE"), QStringLiteral("LOAD_EXTENSION"), QStringLiteral("OUTFILE"),
        QStringLiteral("DUMPFILE"), QStringLiteral("SONAME"),   QStringLiteral("INSTALL"),
        QStringLiteral("UNINSTALL"), QStringLiteral("GRANT"),   QStringLiteral("REVOKE"),
        QStringLiteral("SHUTDOWN"), QStringLiteral("KILL"),     QStringLiteral("FLUSH"),
        QStringLiteral("PURGE"),    QStringLiteral("BINLOG"),
    };
    return words;
}

// Two words in a row that do.
const QSet<QString>& forbidden_pairs()
{
    static const QSet<QString> pairs{
        QStringLiteral("LOAD DATA"),     QStringLiteral("LOAD XML"),       QStringLiteral("VACUUM INTO"),
        QStringLiteral("CREATE USER"),   QStringLiteral("ALTER USER"),     QStringLiteral("DROP USER"),
        QStringLiteral("RENAME USER"),   QStringLiteral("REPLACE USER"),   QStringLiteral("CREATE ROLE"),
        QStringLiteral("DROP ROLE"),     QStringLiteral("REPLACE ROLE"),   QStringLiteral("DEFAULT ROLE"),
        QStringLiteral("CHANGE MASTER"),  QStringLiteral("CHANGE REPLICATION"),
        QStringLiteral("START SLAVE"),   QStringLiteral("STOP SLAVE"),     QStringLiteral("START REPLICA"),
        QStringLiteral("STOP REPLICA"),  QStringLiteral("CREATE DATABASE"), QStringLiteral("DROP DATABASE"),
        QStringLiteral("ALTER DATABASE"), QStringLiteral("CREATE SCHEMA"), QStringLiteral("DROP SCHEMA"),
        QStringLiteral("ALTER SCHEMA"),
    };
    return pairs;
}

// Statements that act on the server or the session's database rather than on tables.
const QSet<QString>& forbidden_first_words()
{
    static const QSet<QString> words{QStringLiteral("USE"), QStringLiteral("RESET"), QStringLiteral("RESTART")};
    return words;
}

// Scopes of a SET that outlive the connection: the whole server's settings.
bool is_server_scope(const QString& word)
{
    return word == QLatin1String("GLOBAL") || word == QLatin1String("PERSIST") ||
           word == QLatin1String("PERSIST_ONLY") || word.startsWith(QLatin1String("@@GLOBAL")) ||
           word.startsWith(QLatin1String("@@PERSIST"));
}

// Schemas of the server itself: accounts, privileges, instrumentation.
bool is_server_schema(const Token& t)
{
    return t.kind != Token::other &&
           (t.text == QLatin1String("MYSQL") || t.text == QLatin1String("PERFORMANCE_SCHEMA"));
}

QString refusal_in(const QList<Token>& list)
{
    const Token* previous = nullptr;  // the word before, when the token before was a word
    bool first_word = true;
    bool in_set = false;
    bool in_update = false;  // "SET password=" of an UPDATE names a column, not an account
    for (qsizetype k = 0; k < list.size(); ++k) {
        const Token& t = list.at(k);
        if (is_server_schema(t) && k + 1 < list.size() && list.at(k + 1).text == QLatin1String("."))
            return t.text.toLower() + QLatin1Char('.');
        if (t.kind != Token::word) {
            previous = nullptr;
            continue;
        }
        if (first_word && forbidden_first_words().contains(t.text))
            return t.text;
        first_word = false;
        if (forbidden_words().contains(t.text))
            return t.text;
        if (previous && forbidden_pairs().contains(previous->text + QLatin1Char(' ') + t.text))
            return previous->text + QLatin1Char(' ') + t.text;
        if (previous && previous->text == QLatin1String("SET") && t.text == QLatin1String("PASSWORD") && !in_update)
            return QStringLiteral("SET PASSWORD");
        if (in_set && is_server_scope(t.text))
            return QStringLiteral("SET ") + t.text;
        in_set = in_set || t.text == QLatin1String("SET");
        in_update = in_update || t.text == QLatin1String("UPDATE");
        previous = &t;
    }
    return {};
}

}  // namespace

QString refusal(const QString& sql)
{
    for (const Dialect d : {Dialect::sqlite, Dialect::mysql}) {
        const QString found = refusal_in(tokens(sql, d));
        if (!found.isEmpty())
            return QStringLiteral("недопустимо в скрипте: ") + found;
    }
    return {};
}

}  // namespace script_filter
