/*
 * Serves fixed HTTP replies on a loopback port for tests and records each request. Each accepted
 * socket is parented to the server, and every readyRead calls read(). read() buffers per socket
 * until the headers and the Content-Length body are complete. It then records method, target,
 * cookie and body, and writes the Answer registered for that exact target, or 404 if none is
 * registered. Each connection carries one exchange before the server closes it.
 */
#include "support/canned_server.h"

#include <QTcpSocket>

CannedServer::CannedServer()
{
    // The system picks the port, and base_url reads it back.
    server_.listen(QHostAddress::LocalHost);
    // The connectivity check answers 200 "ok" unless a test replaces it.
    answers_["/front/php_local/inet_status.php"] = Answer{200, "ok", {}};
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one signal can stand for several.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString CannedServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

QList<CannedServer::Seen> CannedServer::seen(const QString& target) const
{
    QList<Seen> out;
    for (const Seen& s : seen_)
        if (s.target == target)
            out << s;
    return out;
}

void CannedServer::read(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // Headers are incomplete until the blank line arrives; the bytes stay buffered for the next
    // readyRead.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    qsizetype length = 0;
    Seen seen;
    // The target keeps its query string, and answers and seen() match it exactly.
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    seen.method = request_line.value(0);
    seen.target = QString::fromLatin1(request_line.value(1));
    for (const QByteArray& raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "cookie")
            seen.cookie = value;
    }
    // Waits until the full body has arrived. A request without Content-Length counts as having no
    // body.
    if (buffer.size() < end + 4 + length)
        return;
    seen.body = buffer.mid(end + 4, length);
    buffers_.remove(socket);
    seen_ << seen;

    const Answer a = answers_.value(seen.target, Answer{404, "Not Found", {}});
    // Only 302 and 404 get their own reason phrase; every other status is labelled " OK".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 302 ? " Found" : a.status == 404 ? " Not Found" : " OK")
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(a.body.size())
        + "\r\nConnection: close\r\n";
    for (const QByteArray& h : a.headers)
        out += h + "\r\n";
    out += "\r\n" + a.body;
    socket->write(out);
    // Closing after each reply forces one request per connection, matching the "Connection: close"
    // header.
    socket->disconnectFromHost();
}
