#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// The running list of technical messages support staff read at the machine (the hidden memo of
// the main window). Holds at most 1001 lines: the line after that empties it first.
class ProgramLog : public QObject {
    Q_OBJECT
public:
    static ProgramLog& instance();

    void add(const QString& text);
    void clear();
    QStringList lines() const;

signals:
    void line_added(const QString& line);
    void cleared();

private:
    mutable QMutex mutex_;
    QStringList lines_;
};

// Appends one numbered line to the program log. Never fails its caller.
void add_log(const QString& text);

// Appends one dated line to "localLog.txt" in the program folder; an empty text writes an empty
// line. Never fails its caller.
void add_local_log(const QString& text);
