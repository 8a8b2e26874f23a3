/*
 * Emulates a receipt printer over a loopback TCP port. Each accepted socket gets its own
 * Connection. `read` appends the socket's bytes to that connection's pending buffer, and `parse`
 * consumes whole commands from the front of it. Raster bands accumulate until a cut command. At
 * the cut, `finish_document` stacks the bands into one monochrome image and saves it, together
 * with the raw bytes, under the next six-digit number. Status queries are answered from the fault
 * flags, and the same flags decide whether a cut yields a file.
 */
#include "escpos_model.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>
#include <utility>

EscposModel::EscposModel(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    // `mkpath` also succeeds when the folder already exists, so a reused folder keeps its files.
    QDir().mkpath(folder_);
    // Numbers go on after the documents already in the folder, as a printer's output piles up.
    static const QRegularExpression numbered(QStringLiteral("^(\\d{6})\\.png$"));
    // Only names of exactly six digits count. For example, 000041.png sets the next number to 42,
    // while "x.png" or "1234567.png" are ignored; an empty folder starts at 1.
    for (const QString& f : QDir(folder_).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const auto m = numbered.match(f);
        if (m.hasMatch())
            next_number_ = std::max(next_number_, m.captured(1).toInt() + 1);
    }
}

EscposModel::~EscposModel() = default;

bool EscposModel::listen(quint16 port)
{
    // The server is built once, so calling listen again, or reopening it in set_refuse, keeps the
    // same `newConnection` connection.
    if (!server_) {
        server_ = new QTcpServer(this);
        connect(server_, &QTcpServer::newConnection, this, &EscposModel::accept);
    }
    if (!server_->listen(QHostAddress::LocalHost, port))
        return false;
    // The bound port is stored, not the argument, so that port 0 becomes the real port and
    // set_refuse can listen on it again.
    port_ = server_->serverPort();
    return true;
}

void EscposModel::set_refuse(bool on)
{
    // Closing only stops new connections; sockets already accepted stay in connections_ and keep
    // being parsed.
    if (on)
        server_->close();
    else if (!server_->isListening())
        server_->listen(QHostAddress::LocalHost, port_);
}

void EscposModel::accept()
{
    // Drains every pending connection, since one `newConnection` signal may stand for several
    // sockets.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        connections_.insert(s, Connection());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        // `deleteLater` rather than delete, because the socket is still emitting this signal;
        // removing the hash entry first drops any half-parsed document.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            connections_.remove(s);
            s->deleteLater();
        });
    }
}

void EscposModel::read(QTcpSocket* s)
{
    if (stall_)
        return;  // the data stays unread: the sender's writes and status queries go unanswered
    // `operator[]` inserts an empty Connection if the socket is somehow missing, so parse always
    // gets valid state.
    Connection& c = connections_[s];
    // Bytes are appended before parsing so that a command split across TCP reads is completed on a
    // later `readyRead`.
    c.pending += s->readAll();
    parse(s, c);
}

quint8 EscposModel::status_byte(quint8 n) const
{
    // Every returned byte has these bits. A query for any n other than 1, 2 or 4 gets just 0x12.
    quint8 b = 0x12;  // the bits every status byte has
    if (n == 1 && (paper_out_ || cover_open_))
        b |= 0x08;  // off line
    // For example, with only the cover open, n=2 gives 0x12|0x04 = 0x16; with only paper out, n=2
    // gives 0x32 and n=4 gives 0x72.
    if (n == 2)
        b |= (cover_open_ ? 0x04 : 0) | (paper_out_ ? 0x20 : 0);
    if (n == 4 && paper_out_)
        b |= 0x60;
    return b;
}

void EscposModel::parse(QTcpSocket* s, Connection& c)
{
    QByteArray& p = c.pending;
    while (!p.isEmpty()) {
        const auto at = [&p](qsizetype i) { return quint8(p.at(i)); };
        // An unrecognised byte still goes into `c.document`, so the .bin file holds everything but
        // status queries.
        qsizetype used = 1;  // anything not understood (text, other commands) is skipped a byte at a time
        // When a lone 0x10 is buffered, this test fails and the branch below waits for a second
        // byte, so a query split after DLE is not lost.
        if (at(0) == 0x10 && p.size() >= 2 && at(1) == 0x04) {  // DLE EOT n: answered at once, not printed
            if (p.size() < 3)
                return;
            // The reply goes out while parsing, before any cut, which is why a stalled or faulted
            // document still gets status answers.
            s->write(QByteArray(1, char(status_byte(at(2)))));
            p.remove(0, 3);
            continue;
        }
        // Any other prefix byte needs at least its second byte before it can be classified;
        // commands not listed below then advance one byte at a time.
        if (at(0) == 0x10 || at(0) == 0x1b || at(0) == 0x1d) {
            if (p.size() < 2)
                return;
            if (at(0) == 0x1b && at(1) == 'd') {  // ESC d n: feed
                if (p.size() < 3)
                    return;
                used = 3;
            } else if (at(0) == 0x1b && at(1) == '@') {  // ESC @: start afresh
                // Only the collected bands are dropped; the ESC @ bytes and what came before stay
                // in the document's raw bytes.
                c.bands.clear();
                used = 2;
            } else if (at(0) == 0x1d && at(1) == 'v') {  // GS v 0 m xL xH yL yH dots
                if (p.size() < 8)
                    return;
                // Width is in bytes (8 dots each), little-endian. For example, xL=0x30, xH=0,
                // yL=24, yH=0 gives 48×24, so the command needs 8 + 1152 = 1160 bytes before it is
                // taken.
                const int width = at(4) | at(5) << 8, rows = at(6) | at(7) << 8;
                if (p.size() < 8 + qsizetype(width) * rows)
                    return;
                c.bands.append({width, rows, p.mid(8, qsizetype(width) * rows)});
                used = 8 + qsizetype(width) * rows;
            } else if (at(0) == 0x1d && at(1) == 'V') {  // GS V m [n]: cut, the document ends
                if (p.size() < 3)
                    return;
                // Forms 65 and 66 carry an extra byte, so GS V 66 n uses 4 bytes and GS V 0 uses
                // 3.
                used = at(2) == 65 || at(2) == 66 ? 4 : 3;
                if (p.size() < used)
                    return;
                // The cut is appended to the document before `finish_document`, so the .bin file
                // ends with it.
                c.document += p.left(used);
                p.remove(0, used);
                finish_document(c);
                continue;
            }
        }
        c.document += p.left(used);
        p.remove(0, used);
    }
}

void EscposModel::finish_document(Connection& c)
{
    // Both buffers are emptied before any early return, so the next document always starts clean
    // even when this one prints nothing.
    const QList<Band> bands = std::exchange(c.bands, {});
    const QByteArray bytes = std::exchange(c.document, {});
    if (bands.isEmpty() || paper_out_ || cover_open_)
        return;  // nothing to print on, or nothing printed
    // Bands of different widths share the widest width and stack vertically. For example, 48×100
    // and 32×50 bands give a 384×150 image.
    int width = 0, height = 0;
    for (const Band& b : bands) {
        width = std::max(width, b.width_bytes);
        height += b.rows;
    }
    QImage img(width * 8, height, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // a set bit is a black dot
    // Fill with index 0 (white) so that bytes beyond a narrower band's width stay blank.
    img.fill(0);
    int y = 0;
    for (const Band& b : bands)
        for (int row = 0; row < b.rows; ++row, ++y)
            std::memcpy(img.scanLine(y), b.dots.constData() + qsizetype(row) * b.width_bytes, size_t(b.width_bytes));
    // The number is zero-padded to six digits, for example 7 → "000007", matching the pattern the
    // constructor scans for.
    const QString base = QDir(folder_).filePath(QStringLiteral("%1").arg(next_number_++, 6, 10, QLatin1Char('0')));
    QFile raw(base + QStringLiteral(".bin"));
    if (!raw.open(QIODevice::WriteOnly) || raw.write(bytes) != bytes.size() || !img.save(base + QStringLiteral(".png")))
        qWarning("escpos model: cannot write %s", qPrintable(base));
    ++documents_;
    emit document_written(base + QStringLiteral(".png"));
}
