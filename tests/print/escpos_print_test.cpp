// ESC/POS printers: their addresses, the raster bytes, and every shipped template printed on the
// printer model over loopback, compared with the PDF of the same document and its barcode read back.
#include "support/escpos_model_fixture.h"

#include "print/escpos_printer.h"
#include "print/print_target.h"
#include "print/report.h"
#include "print/tdm_print.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <zbar.h>

namespace {

struct AddressCase {
    const char* name;
    bool valid;
    const char* host = "";
    int port = 9100;
    const char* device = "";
    int paper_mm = 80;
    bool asks_status = true;
};

const AddressCase address_cases[] = {
    {"escpos:192.168.1.50", true, "192.168.1.50"},
    {"escpos:kitchen-printer.local:9101?width=58", true, "kitchen-printer.local", 9101, "", 58},
    {"ESCPOS:10.0.0.7?width=80&status=no", true, "10.0.0.7", 9100, "", 80, false},
    {"escpos:/dev/usb/lp0", true, "", 9100, "/dev/usb/lp0", 80, false},
    {"escpos:/dev/usb/lp1?width=58&status=yes", true, "", 9100, "/dev/usb/lp1", 58, true},
    {"escpos:", false},
    {"escpos:host:0", false},
    {"escpos:host:70000", false},
    {"escpos:host:port", false},
    {"escpos:host?width=76", false},
    {"escpos:host?colour=red", false},
    {"escpos:ho st", false},
    {"escpos:-host", false},
    {"escpos:/dev/usb/../sda", false},
    {"pdf:printed/kitchen", false},
};

}  // namespace

TEST(EscposAddress, NamesGivePrintersOrAreRefused)
{
    for (const AddressCase& c : address_cases) {
        SCOPED_TRACE(c.name);
        const auto a = escpos::parse_address(c.name);
        ASSERT_EQ(a.has_value(), c.valid);
        EXPECT_EQ(escpos::is_network_printer(c.name), c.valid && !*c.device);
        if (!a)
            continue;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->device, c.device);
        EXPECT_EQ(a->paper_mm, c.paper_mm);
        EXPECT_EQ(a->dots(), c.paper_mm == 58 ? 384 : 576);
        EXPECT_EQ(a->asks_status, c.asks_status);
    }
}

TEST(EscposRaster, DotsGoRowByRowInBandsAndEveryCopyIsCut)
{
    QImage img(10, 130, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(9, 0, qRgb(0, 0, 0));
    img.setPixel(1, 1, qRgb(200, 200, 200));  // light grey stays white
    img.setPixel(8, 129, qRgb(90, 90, 90));   // dark grey prints black
    QByteArray copy("\x1d\x76\x30\x00\x02\x00\x80\x00", 8);  // 2 bytes a row, 128 rows
    copy += QByteArray("\x80\x40", 2) + QByteArray(127 * 2, '\0');
    copy += QByteArray("\x1d\x76\x30\x00\x02\x00\x02\x00", 8);  // the last 2 rows
    copy += QByteArray(2, '\0') + QByteArray("\x00\x80", 2);
    copy += QByteArray("\x1d\x56\x42\x00", 4);
    EXPECT_EQ(escpos::raster_document(img, 2), QByteArray("\x1b\x40", 2) + copy + copy);
    EXPECT_EQ(escpos::raster_document(img, 0), QByteArray("\x1b\x40", 2) + copy);
}

namespace {

report::Dataset bill_lines()
{
    report::Dataset d;
    d.columns = {"item_name", "price", "count", "summa", "dvs_name", "dvs_id", "d_inf", "s_inf", "disc_p", "serv_p", "note"};
    d.rows = {{"Қазы-қарта мен жылқы етінен жасалған ұлттық бешбармақ, үлкен табақ (Әңғөүұқһі)", 4250.0, 1, 4250.0,
               "Кухня", 1, 425.0, 212.5, 10, 5, ""},
              {"Плов по-узбекски", 300.0, 1, 300.0, "Кухня", 1, 30.0, 15.0, 10, 5, " (без лука)"},
              {"Қымыз 0,5", 800.0, 3, 2400.0, "Бар", 2, 240.0, 120.0, 10, 5, ""}};
    return d;
}

// Every value any shipped template reads, so that each prints all its parts.
void fill_document(report::Report& r, const QString& name)
{
    const QList<QPair<QString, QString>> values = {
        {"restname", "Кафе «Пристань»"}, {"numschet", "17"}, {"dtdate", "14.12.2026 12:30:00"},
        {"waiter", "Иванова Анна"}, {"client", "ООО \"Ромашка\""}, {"table", "Веранда, стол 5"},
        {"guest_count", "4"}, {"typepay", "Наличные"}, {"point_inf", "списано 50"},
        {"client_inf", "Адрес: ул. Абая, 10"}, {"clearsum", "6950"}, {"servicepercent", "5"},
        {"servicesum", "347.5"}, {"discountpercent", "10"}, {"discountsum", "695"}, {"totalsum", "6602.5"},
        {"sumfromclient", "7000"}, {"cash", "397.5"}, {"tax_percent", "12"}, {"tax", "707"},
        {"infrow", "Wi-Fi: pristan"}, {"note", "к окну"}, {"barcode", "200000000017"}, {"web_address", "www.democafe.kz"},
        {"type", "Поступление"}, {"org", "ТОО «Пристань»"}, {"type_in_out", "Размен"}, {"number", "12"},
        {"employee", "Иванова Анна"}, {"value", "5000"}, {"comment", "утренний размен"},
        {"dt", "14.12.2026 9:00:00"}, {"item_name", "Қазы үйдің 500 г"}, {"price", "4890"}, {"articul", "A-77"},
        {"descr", "Хранить при +2...+6"}, {"orderid", "17"}};
    for (const auto& v : values)
        r.set_variable(v.first, v.second);
    r.set_object_text("barcode1", "200000000017");
    // The session ticket's "BarCode" and a sticker's "barcode" are one name to the engine.
    r.set_object_text("barcode", name.startsWith("sticker") ? "4601234567893" : "200000000017");
    for (const char* shown : {"memo36", "memo37", "memo20", "memo42", "memo43", "memo22", "memo29"})
        r.set_visible(shown, true);
    r.set_dataset(bill_lines());
}

// What the printer prints of the PDF of the document: poppler's rendering at the printer's dots
// per millimetre, the left margin cut off, dots wide.
QImage pdf_as_printed(const report::Report& r, int dots, const QString& dir)
{
    const QString pdf = dir + "/reference.pdf";
    EXPECT_EQ(print_target::write_pdf(r, pdf), "");
    const report::Template& t = r.page();
    const double px_per_mm = std::min(8.0, dots / (t.width_mm - 2 * t.margin_mm));
    QProcess p;
    p.start("pdftoppm", {"-png", "-gray", "-singlefile", "-scale-to-x", QString::number(qRound(t.width_mm * px_per_mm)),
                         "-scale-to-y", "-1", pdf, dir + "/reference"});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const QImage page(dir + "/reference.png");
    QImage out(dots, page.height(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(QPointF(-t.margin_mm * px_per_mm, 0), page);
    return out;
}

// Black dots of a picture, shifted by (dx, dy) dots.
struct Dots {
    Dots(const QImage& img, int dx = 0, int dy = 0) : w(img.width()), h(img.height()), black(size_t(w) * h, 0)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x - dx >= 0 && x - dx < w && y - dy >= 0 && y - dy < h)
                    black[size_t(y) * w + x] = qGray(img.pixel(x - dx, y - dy)) < 128;
    }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && black[size_t(y) * w + x]; }
    int w, h;
    std::vector<char> black;
};

// The share of the black dots of either picture that have no black dot of the other within one
// dot: 0 for the same picture, near 1 for unrelated ones. The one-dot slack absorbs the
// differences between two rasterisers drawing the same letters.
double mismatch(const Dots& a, const Dots& b)
{
    const auto unmatched = [](const Dots& from, const Dots& in, qint64& blacks) {
        qint64 alone = 0;
        for (int y = 0; y < from.h; ++y)
            for (int x = 0; x < from.w; ++x) {
                if (!from.at(x, y))
                    continue;
                ++blacks;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = in.at(x + dx, y + dy);
                alone += near ? 0 : 1;
            }
        return alone;
    };
    qint64 blacks = 0;
    const qint64 alone = unmatched(a, b, blacks) + unmatched(b, a, blacks);
    return blacks == 0 ? 0 : double(alone) / double(blacks);
}

// The mismatch at the best placement of b within one dot each way: Qt and poppler put the centre
// of a dot half a dot apart, so the same page may come out one dot off as a whole.
double aligned_mismatch(const QImage& a, const QImage& b, int dx = 0, int dy = 0)
{
    const Dots dots_a(a);
    double best = 1;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            best = std::min(best, mismatch(dots_a, Dots(b, dx + x, dy + y)));
    return best;
}

QStringList ean13_codes(const QImage& img)
{
    using namespace zbar;  // its C interface, as C++ sees it
    const QImage gray = img.convertToFormat(QImage::Format_Grayscale8);
    QByteArray y800;
    for (int y = 0; y < gray.height(); ++y)
        y800.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_EAN13, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    zbar_image_set_data(image, y800.constData(), unsigned(y800.size()), nullptr);
    zbar_scan_image(scanner, image);
    QStringList codes;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        codes << QString::fromLatin1(zbar_symbol_get_data(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return codes;
}

// The EAN-13 each template carries (with its check digit), empty for those without a barcode.
QString expected_barcode(const QString& name)
{
    if (name.startsWith("fiscschet") || name == "tarif_barcode")
        return "2000000000176";
    if (name.startsWith("sticker"))
        return "4601234567893";
    return {};
}

// Largest share of unmatched dots between the printed picture and the PDF's.
constexpr double max_mismatch = 0.1;

}  // namespace

class EscposTemplates : public ::testing::TestWithParam<std::tuple<QString, int>> {};

TEST_P(EscposTemplates, PrintedPictureIsThePdfAndTheBarcodeReads)
{
    const auto& [name, paper_mm] = GetParam();
    QTemporaryDir dir;
    EscposModelRunner printer(dir.filePath("printer"));
    report::Report r;
    QString error;
    ASSERT_TRUE(r.load(QStringLiteral(QUOREL_REPORTS_DIR "/") + name + ".tpl", error)) << error.toStdString();
    fill_document(r, name);

    ASSERT_EQ(print_target::print_report(r, printer.printer_name(paper_mm), name), "");
    const QStringList printed = printer.documents();
    ASSERT_EQ(printed.size(), 1);
    const QImage got(printed.first());
    const int dots = paper_mm == 58 ? 384 : 576;
    ASSERT_EQ(got.width(), dots);

    // The bytes carried the picture as rendered, dot for dot.
    EXPECT_EQ(mismatch(Dots(got), Dots(escpos::render_page(r, dots))), 0.0);

    const QImage want = pdf_as_printed(r, dots, dir.path());
    EXPECT_NEAR(got.height(), want.height(), 8);  // the PDF keeps the page length in whole points
    EXPECT_LT(aligned_mismatch(got, want), max_mismatch) << "printed " << printed.first().toStdString();
    // The comparison sees a real fault: the same picture four dots off is far apart.
    EXPECT_GT(aligned_mismatch(got, want, 4, 4), 2 * max_mismatch);

    const QString code = expected_barcode(name);
    if (!code.isEmpty()) {
        EXPECT_EQ(ean13_codes(got), QStringList{code});
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTemplate, EscposTemplates,
                         ::testing::Combine(::testing::ValuesIn(document_templates.begin(), document_templates.end()),
                                            ::testing::Values(80, 58)),
                         [](const auto& info) {
                             return std::get<0>(info.param).toStdString() + "_on_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A USB printer is a device file: the document is written into it; one that nobody reads (a
// printer switched off) fails at once instead of holding the print thread.
TEST(EscposDevice, DocumentIsWrittenToTheDeviceFileOrTheFailureSaysWhy)
{
    QTemporaryDir dir;
    report::Report r;
    QString error;
    ASSERT_TRUE(r.load(QStringLiteral(QUOREL_REPORTS_DIR "/cash_in_out.tpl"), error)) << error.toStdString();
    fill_document(r, "cash_in_out");
    const QString device = dir.filePath("lp0");
    ASSERT_TRUE(QFile(device).open(QIODevice::WriteOnly));
    ASSERT_EQ(print_target::print_report(r, "escpos:" + device + "?width=58", "slip"), "");
    QFile written(device);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, escpos::raster_document(escpos::render_page(r, 384), 1));
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b\x40\x1d\x76\x30\x00\x30\x00", 8)));  // 48 bytes = 384 dots a row

    const QString fifo = dir.filePath("off");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(print_target::print_report(r, "escpos:" + fifo, "slip"),
              "Нет связи с принтером \"escpos:" + fifo + "\": " + QString::fromLocal8Bit(std::strerror(ENXIO)));
    EXPECT_EQ(print_target::print_report(r, "escpos:printer:port", "slip"),
              "Адрес принтера задан неверно: \"escpos:printer:port\"");
}

// The printer model as the demo runs it: a program whose faults come from its command line and,
// while it runs, from the file "faults" in its folder.
TEST(EscposModelProgram, FaultsFollowTheCommandLineAndThenTheFaultsFile)
{
    QTemporaryDir dir;
    QProcess model;
    model.start(QStringLiteral(QUOREL_ESCPOS_MODEL_EXE), {"--folder", dir.path(), "--port", "0", "--paper-out"});
    ASSERT_TRUE(model.waitForReadyRead(10000)) << model.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(model.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on 127.0.0.1:")) << line.toStdString();
    const QString name = "escpos:" + line.mid(QStringLiteral("listening on ").size());
    report::Report r;
    QString error;
    ASSERT_TRUE(r.load(QStringLiteral(QUOREL_REPORTS_DIR "/cash_in_out.tpl"), error)) << error.toStdString();
    fill_document(r, "cash_in_out");

    EXPECT_EQ(print_target::print_report(r, name, "slip"), "Принтер \"" + name + "\": нет бумаги");
    // The program reads the file twice a second: the print is tried until the switch has taken.
    const auto print_within_two_seconds = [&](const QString& faults, const QString& expected) {
        QFile f(dir.filePath("faults"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(faults.toUtf8()) == faults.toUtf8().size());
        f.close();
        QString got;
        for (int attempt = 0; attempt < 20; ++attempt) {
            QThread::msleep(100);
            got = print_target::print_report(r, name, "slip");
            if (got == expected)
                break;
        }
        EXPECT_EQ(got, expected) << faults.toStdString();
    };
    print_within_two_seconds("", "");
    EXPECT_TRUE(QFile::exists(dir.filePath("000001.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("000001.bin")));
    print_within_two_seconds("refuse\n", "Нет связи с принтером \"" + name + "\": соединение отклонено");
    print_within_two_seconds("cover_open", "Принтер \"" + name + "\": открыта крышка");
    model.kill();
    model.waitForFinished();
}

// A USB printer that answers through its device file, played by a pseudo-terminal: asked with
// "status=yes", it is asked before the document (paper out: nothing is sent) and after it.
TEST(EscposDevice, AUsbPrinterThatAnswersIsAskedItsStatusBeforeAndAfter)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    const int slave = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw;
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

    // The printer: answers a status query that comes alone or right after a cut, keeps the rest.
    const QByteArray query("\x10\x04\x02\x10\x04\x04", 6), cut("\x1d\x56\x42\x00", 4);
    std::atomic<bool> paper_out = true, stop = false;
    std::atomic<int> queries = 0;
    std::mutex received_mutex;
    QByteArray received;  // the document bytes, guarded by received_mutex
    const auto received_now = [&] {
        const std::lock_guard lock(received_mutex);
        return received;
    };
    std::thread printer([&] {
        QByteArray pending;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, n);
            if (pending == query || pending.endsWith(cut + query)) {
                {
                    const std::lock_guard lock(received_mutex);
                    received += pending.left(pending.size() - query.size());
                }
                pending.clear();
                ++queries;
                const char answer[2] = {char(paper_out ? 0x32 : 0x12), char(paper_out ? 0x72 : 0x12)};
                EXPECT_EQ(::write(master, answer, 2), 2);
            }
        }
    });

    report::Report r;
    QString error;
    ASSERT_TRUE(r.load(QStringLiteral(QUOREL_REPORTS_DIR "/cash_in_out.tpl"), error)) << error.toStdString();
    fill_document(r, "cash_in_out");
    const QString name = "escpos:" + device + "?status=yes";
    EXPECT_EQ(print_target::print_report(r, name, "slip"), "Принтер \"" + name + "\": нет бумаги");
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(received_now().isEmpty());
    paper_out = false;
    EXPECT_EQ(print_target::print_report(r, name, "slip"), "");
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(received_now(), escpos::raster_document(escpos::render_page(r, 576), 1));
    stop = true;
    printer.join();
    ::close(slave);
    ::close(master);
}
