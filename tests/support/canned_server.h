#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A loopback HTTP server that answers each path with a fixed reply and remembers what it was
// sent: for replies the real back office would never produce. The reachability endpoint
// answers "ok" unless told otherwise; unknown paths get 404.
class CannedServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QByteArray> headers;  // extra header lines, e.g. "Set-Cookie: a=1; Path=/"
    };
    struct Seen {
        QByteArray method;
        QString target;   // path with query
        QByteArray cookie;
        QByteArray body;
    };

    CannedServer();
    QString base_url() const;
    void answer(const QString& target, const Answer& a) { answers_[target] = a; }
    void answer(const QString& target, const QByteArray& body) { answers_[target] = Answer{200, body, {}}; }
    QList<Seen> seen() const { return seen_; }
    QList<Seen> seen(const QString& target) const;

private:
    void read(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, Answer> answers_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Seen> seen_;
};
