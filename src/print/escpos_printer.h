#pragma once

#include "print/report.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Thermal receipt printers that speak ESC/POS, named without any driver:
//   "escpos:<host>[:port][?width=80|58]"   a network printer on its raw port (9100 by default)
//   "escpos:/dev/usb/lp0[?width=58]"        a USB printer seen as a device file
// A network printer is asked its status before and after each document ("status=no" for one that
// never answers); a USB printer only with "status=yes" (many send nothing back through the device).
// A document is drawn as for PDF, at the printer's dot width (203 dpi), made black and white and
// sent as raster bands, then fed and cut.
namespace escpos {

inline const QString prefix = QStringLiteral("escpos:");
inline constexpr quint16 default_port = 9100;
// Local setting: how long a network printer may take to connect, take the data or answer the
// status query before the print fails.
inline const QString timeout_setting = QStringLiteral("escpos_timeout_ms");
inline constexpr int default_timeout_ms = 3000;

struct Address {
    QString host;          // a network printer
    quint16 port = default_port;
    QString device;        // a device file; empty for a network printer
    int paper_mm = 80;     // 80 or 58
    bool asks_status = true;  // the real-time status query (paper out, cover open)

    bool is_device() const { return !device.isEmpty(); }
    // Dots across the printable width: 576 on 80 mm paper, 384 on 58 mm.
    int dots() const { return paper_mm == 58 ? 384 : 576; }
};

bool is_escpos_printer(const QString& name);
// The printer an "escpos:" name addresses; nullopt when the name is malformed.
std::optional<Address> parse_address(const QString& name);
// A well-formed network printer: the only kind the back office's printer names may give (a device
// path belongs to the machine's own settings).
bool is_network_printer(const QString& name);

// The document's first page as the printer prints it, dots wide: 8 dots a millimetre (203 dpi),
// a page wider than the paper shrunk to fit. Edges of letters are still grey here.
QImage render_page(const report::Report& r, int dots);
// ESC/POS for printing the picture copies times, each copy fed and cut. Dots darker than middle
// grey print black: the documents are text, lines and barcodes, which need sharp edges, not shades.
QByteArray raster_document(const QImage& page, int copies);

// Prints the document on the printer named. Blocks the calling thread for at most about the
// timeout per step (never call it on the window thread). Empty text, or the error to show.
QString print(const report::Report& r, const QString& printer_name);
// Sends prepared ESC/POS bytes to the printer (asking its status before and after when it answers).
QString send(const Address& address, const QString& printer_name, const QByteArray& data, int timeout_ms);
// escpos_timeout_ms of the local settings (at least 100 ms), else the default.
int timeout_ms();

}  // namespace escpos
