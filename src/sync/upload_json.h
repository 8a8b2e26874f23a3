#pragma once

#include <QString>
#include <QVariant>

// The back office reads every uploaded member as a JSON string, in a fixed member order, so a
// plain object writer is used instead of QJsonObject (which sorts its keys).
class OrderedJson {
public:
    OrderedJson& add(const QString& name, const QString& value);
    QString text() const { return QStringLiteral("{") + body_ + QStringLiteral("}"); }

private:
    QString body_;
};

// A JSON string literal, quotes included: quote, backslash and control characters escaped, the
// rest (Cyrillic included) as it stands.
QString json_string(const QString& text);

// How a database value is written as a member value.
enum class ValueKind {
    Text,      // as stored
    Number,    // 150 for 150.0, 12.5 for 12.50 (both engines give the same text)
    DateTime,  // 2026-12-14 07:05:09 (both engines give the same text)
};
// NULL is an empty text; a value that does not read as its kind is sent as it stands.
QString value_text(const QVariant& value, ValueKind kind);

// Every line break (CR LF, LF or CR) replaced by the given text.
QString replace_line_breaks(const QString& text, const QString& replacement);
