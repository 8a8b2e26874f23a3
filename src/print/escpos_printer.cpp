#include "print/escpos_printer.h"

#include "print/report_render.h"

#include "data/local_settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace escpos {
namespace {

constexpr double dots_per_mm = 8;  // 203 dpi, the resolution of nearly every receipt printer
// Rows per raster command: small enough for the input buffer of the cheapest printers.
constexpr int band_rows = 128;

// DLE EOT 2 (why the printer is off line) and DLE EOT 4 (the paper sensor): one byte each in reply.
const QByteArray status_query("\x10\x04\x02\x10\x04\x04", 6);
// Every real-time status byte has bit 0 and 7 clear and bits 1 and 4 set.
bool is_status_byte(char c) { return (quint8(c) & 0x93) == 0x12; }
constexpr quint8 cover_open_bit = 0x04;      // in the off-line cause
constexpr quint8 stopped_no_paper_bit = 0x20;  // in the off-line cause
constexpr quint8 paper_end_bits = 0x60;      // in the paper sensor

QString no_link(const QString& name, const QString& why)
{
    return QStringLiteral("Нет связи с принтером \"") + name + QStringLiteral("\": ") + why;
}

QString no_answer(const QString& name, int timeout_ms)
{
    return no_link(name, QStringLiteral("нет ответа за %1 с").arg(timeout_ms / 1000.0));
}

QString socket_failure(const QString& name, const QTcpSocket& s, int timeout_ms)
{
    switch (s.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return no_link(name, QStringLiteral("соединение отклонено"));
    case QAbstractSocket::SocketTimeoutError:
        return no_answer(name, timeout_ms);
    case QAbstractSocket::HostNotFoundError:
        return no_link(name, QStringLiteral("адрес не найден"));
    case QAbstractSocket::RemoteHostClosedError:
        return no_link(name, QStringLiteral("принтер закрыл соединение"));
    default:
        return no_link(name, s.errorString());
    }
}

// What the two status bytes say: empty text when the printer can print, else why not.
QString status_problem(const QString& name, const QByteArray& answer)
{
    if (!is_status_byte(answer.at(0)) || !is_status_byte(answer.at(1)))
        return QStringLiteral("Принтер \"") + name + QStringLiteral("\" ответил не по протоколу ESC/POS");
    const quint8 offline = quint8(answer.at(0)), paper = quint8(answer.at(1));
    if (offline & cover_open_bit)
        return QStringLiteral("Принтер \"") + name + QStringLiteral("\": открыта крышка");
    if ((offline & stopped_no_paper_bit) || (paper & paper_end_bits) == paper_end_bits)
        return QStringLiteral("Принтер \"") + name + QStringLiteral("\": нет бумаги");
    return {};
}

// Asks the printer's state: empty text when it can print, else why not.
QString check_status(QTcpSocket& s, const QString& name, int timeout_ms)
{
    s.write(status_query);
    const QDeadlineTimer deadline(timeout_ms);
    while (s.bytesAvailable() < 2)
        if (!s.waitForReadyRead(int(deadline.remainingTime())))
            return socket_failure(name, s, timeout_ms);
    return status_problem(name, s.read(2));
}

QString send_network(const Address& a, const QString& name, const QByteArray& data, int timeout_ms)
{
    QTcpSocket s;
    s.connectToHost(a.host, a.port);
    if (!s.waitForConnected(timeout_ms))
        return socket_failure(name, s, timeout_ms);
    if (a.asks_status) {
        const QString state = check_status(s, name, timeout_ms);
        if (!state.isEmpty())
            return state;
    }
    s.write(data);
    // A printer may take its time, but not stop taking data for longer than the timeout.
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(timeout_ms))
            return socket_failure(name, s, timeout_ms);
    // The answer comes after the printer has read the whole document; paper that ran out
    // meanwhile makes it a failure, so the document is printed again rather than lost.
    if (a.asks_status) {
        const QString state = check_status(s, name, timeout_ms);
        if (!state.isEmpty())
            return state;
    }
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.waitForDisconnected(timeout_ms);
    return {};
}

// Writes everything to the device file opened without blocking. Empty text, or why not.
QString write_device(int fd, const QString& name, const QByteArray& data, int timeout_ms)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return no_link(name, QString::fromLocal8Bit(std::strerror(errno)));
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeout_ms) == 0)
            return no_answer(name, timeout_ms);
    }
    return {};
}

// The status query through a device file, for USB printers that answer on their way back.
QString check_device_status(int fd, const QString& name, int timeout_ms)
{
    if (const QString error = write_device(fd, name, status_query, timeout_ms); !error.isEmpty())
        return error;
    const QDeadlineTimer deadline(timeout_ms);
    QByteArray answer;
    while (answer.size() < 2) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            return no_answer(name, timeout_ms);
        char buffer[2];
        const ssize_t n = ::read(fd, buffer, size_t(2 - answer.size()));
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return no_answer(name, timeout_ms);
    }
    return status_problem(name, answer);
}

// A device file is used without blocking, so a printer that is switched off or out of paper
// fails after the timeout instead of holding the print thread.
QString send_device(const Address& a, const QString& name, const QByteArray& data, int timeout_ms)
{
    const int fd = ::open(QFile::encodeName(a.device).constData(),
                          (a.asks_status ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return no_link(name, QString::fromLocal8Bit(std::strerror(errno)));
    QString error = a.asks_status ? check_device_status(fd, name, timeout_ms) : QString();
    if (error.isEmpty())
        error = write_device(fd, name, data, timeout_ms);
    if (error.isEmpty() && a.asks_status)
        error = check_device_status(fd, name, timeout_ms);
    ::close(fd);
    return error;
}

}  // namespace

bool is_escpos_printer(const QString& name) { return name.startsWith(prefix, Qt::CaseInsensitive); }

std::optional<Address> parse_address(const QString& name)
{
    if (!is_escpos_printer(name))
        return std::nullopt;
    const QString rest = name.mid(prefix.size()).trimmed();
    const QString target = rest.section('?', 0, 0);
    Address a;
    std::optional<bool> status;
    const QUrlQuery options(rest.section('?', 1));
    for (const auto& [key, value] : options.queryItems()) {
        if (key == QLatin1String("width") && (value == QLatin1String("80") || value == QLatin1String("58")))
            a.paper_mm = value.toInt();
        else if (key == QLatin1String("status") && (value == QLatin1String("yes") || value == QLatin1String("no")))
            status = value == QLatin1String("yes");
        else
            return std::nullopt;
    }
    if (target.startsWith('/')) {
        if (QDir::cleanPath(target) != target || target.endsWith('/'))
            return std::nullopt;
        a.device = target;
        // Many USB printers send nothing back through the device file: asked only when told.
        a.asks_status = status.value_or(false);
        return a;
    }
    a.asks_status = status.value_or(true);
    static const QRegularExpression host_port(QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)(?::(\\d{1,5}))?$"));
    const auto m = host_port.match(target);
    if (!m.hasMatch())
        return std::nullopt;
    a.host = m.captured(1);
    if (m.hasCaptured(2)) {
        const int port = m.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        a.port = quint16(port);
    }
    return a;
}

bool is_network_printer(const QString& name)
{
    const auto a = parse_address(name);
    return a && !a->is_device();
}

QImage render_page(const report::Report& r, int dots)
{
    const report::Template& t = r.page();
    const double printable_mm = t.width_mm - 2 * t.margin_mm;
    const double px_per_mm = printable_mm > 0 ? std::min(dots_per_mm, dots / printable_mm) : dots_per_mm;
    return report::render_printable(r, px_per_mm, dots);
}

QByteArray raster_document(const QImage& page, int copies)
{
    const QImage img = page.convertToFormat(QImage::Format_RGB32);
    const int row_bytes = (img.width() + 7) / 8;
    QByteArray bands;
    bands.reserve((img.height() / band_rows + 1) * 8 + row_bytes * img.height());
    for (int top = 0; top < img.height(); top += band_rows) {
        const int rows = std::min(band_rows, img.height() - top);
        // GS v 0, normal size: bytes per row and rows, low byte first, then the dots, 1 = black.
        bands += QByteArray("\x1d\x76\x30\x00", 4);
        bands += char(row_bytes & 0xff);
        bands += char(row_bytes >> 8);
        bands += char(rows & 0xff);
        bands += char(rows >> 8);
        for (int y = top; y < top + rows; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int b = 0; b < row_bytes; ++b) {
                quint8 byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = b * 8 + bit;
                    if (x < img.width() && qGray(line[x]) < 128)
                        byte |= quint8(0x80 >> bit);
                }
                bands += char(byte);
            }
        }
    }
    QByteArray doc("\x1b\x40", 2);  // ESC @: a known state whatever the last program left
    for (int c = 0; c < std::max(1, copies); ++c) {
        doc += bands;
        doc += QByteArray("\x1d\x56\x42\x00", 4);  // GS V 66 0: feed to the cutter and cut
    }
    return doc;
}

QString send(const Address& address, const QString& printer_name, const QByteArray& data, int timeout_ms)
{
    return address.is_device() ? send_device(address, printer_name, data, timeout_ms)
                               : send_network(address, printer_name, data, timeout_ms);
}

QString print(const report::Report& r, const QString& printer_name)
{
    const auto address = parse_address(printer_name);
    if (!address)
        return QStringLiteral("Адрес принтера задан неверно: \"") + printer_name + QStringLiteral("\"");
    return send(*address, printer_name, raster_document(render_page(r, address->dots()), r.page_count()), timeout_ms());
}

int timeout_ms()
{
    bool ok = false;
    const int ms = get_local_setting(timeout_setting).toInt(&ok);
    return ok && ms >= 100 ? ms : default_timeout_ms;
}

}  // namespace escpos
