// The template engine: reading templates, filling them, laying them out and printing them to PDF.
#include "support/pdf_text.h"

#include "print/print_target.h"
#include "print/report.h"
#include "print/report_render.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Parses the text under the name test.tpl and returns the template even when parsing fails. A
// failure is only a non-fatal expectation carrying the parser's message, so the calling test goes
// on with whatever was filled in.
Template parse_ok(const QString& text)
{
    Template t;
    QString error;
    EXPECT_TRUE(parse_template(text, QStringLiteral("test.tpl"), t, error)) << error.toStdString();
    return t;
}

// Runs pdfinfo on the file, waiting up to 20 seconds. It scans the output for the line starting
// with "Pages:" and returns the number after that six-character prefix, so "Pages:   3" gives 3.
// It returns -1 when the tool prints no such line, for instance when it is missing or times out.
int pdf_pages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(20000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Takes the second-to-last non-empty word of pdfinfo's "Page size:" line as the height in points.
// For "Page size: 164.41 x 113.39 pts" that is 113.39. It returns -1 when no such line is printed.
double pdf_height_pt(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(20000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n'))
        if (line.startsWith(QLatin1String("Page size:")))
            return line.section(' ', -2, -2, QString::SectionSkipEmpty).toDouble();
    return -1;
}

// Shared 48-character, 80 mm template with five bands: a page header whose Guests row is hidden, a
// group header and footer keyed by dvs_id, a numbered data band and a footer. The tests below rely
// on object order, for example band 0 object 3 being Guests and band 2 object 2 being Sum.
const char* bill_template = R"(
page width=80 chars=48
band page_header
text Title row=0 align=center "Счет №: [numschet]"
text Label row=1 w=10 "Стол:"
text Value row=1 x=10 "[table]"
text Guests row=2 visible=no "Гостей: [guests]"
band group_header field=dvs_id
text Group row=0 "== [f_data_set."dvs_name"] =="
band data
text Num row=0 w=3 "[Line#]"
text Name row=0 x=3 w=25 "[f_data_set."item_name"]"
text Sum row=0 x=38 w=10 align=right "[f_data_set."summa":money]"
band group_footer field=dvs_id
text GroupSum row=0 x=20 w=28 align=right "Итого [SUM(f_data_set."summa")]"
band footer
line row=0
text Total row=1 "Всего: [total:money]"
)";

// Three rows in two groups, already ordered by dvs_id, so the group break falls after the second
// row. The third decimals in 250.004 and 300.004 let tests tell raw values from :money rounding.
// Group 1 sums to 550.008, shown as 550.00, and all rows to 630.008, shown as 630.00.
Dataset kitchen_rows()
{
    Dataset d;
    d.columns = {QStringLiteral("dvs_id"), QStringLiteral("dvs_name"), QStringLiteral("item_name"), QStringLiteral("summa")};
    d.rows = {{1, QStringLiteral("Кухня"), QStringLiteral("Борщ"), 250.004},
              {1, QStringLiteral("Кухня"), QStringLiteral("Плов"), 300.004},
              {2, QStringLiteral("Бар"), QStringLiteral("Морс"), 80.0}};
    return d;
}

}  // namespace

TEST(ReportTemplate, ReadsPageBandsAndObjects)
{
    const Template t = parse_ok(QString::fromUtf8(bill_template));
    EXPECT_EQ(t.chars, 48);
    EXPECT_EQ(t.width_mm, 80);
    ASSERT_EQ(t.bands.size(), 5);
    EXPECT_EQ(t.bands.at(1).kind, BandKind::group_header);
    EXPECT_EQ(t.bands.at(1).field, "dvs_id");
    // The quoted field reference is stored unexpanded in content; expansion happens only when
    // filling.
    const Object& sum = t.bands.at(2).objects.at(2);
    EXPECT_EQ(sum.name, "Sum");
    EXPECT_EQ(sum.align, Align::right);
    EXPECT_EQ(sum.x, 38);
    EXPECT_EQ(sum.content, "[f_data_set.\"summa\":money]");
    EXPECT_FALSE(t.bands.at(0).objects.at(3).visible);
}

// Every malformed text must be refused, and the error must name the file given to the parser and
// the offending line ("строка N") besides the reason. The cases are: an unclosed quote, an object
// before any band, an unknown align value, an unknown band, a group band without field=, a barcode
// without quoted text, a width of 8 with margin 4, and an unknown keyword.
TEST(ReportTemplate, ErrorsNameTheFileAndLine)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"page width=80\nband data\ntext A \"open", "строка 3: нет закрывающей кавычки"},
        {"text A \"x\"", "строка 1: объект вне полосы"},
        {"band data\ntext A align=middle \"x\"", "строка 2: align"},
        {"band nowhere", "строка 1: неизвестная полоса nowhere"},
        {"band group_header", "строка 1: у группы нет field="},
        {"band data\nbarcode B", "строка 2: нет текста в кавычках"},
        {"page width=8 margin=4", "строка 1: ширина страницы"},
        {"picture X", "строка 1: неизвестное слово picture"},
    };
    for (const auto& c : cases) {
        Template t;
        QString error;
        EXPECT_FALSE(parse_template(QString::fromUtf8(c.text), QStringLiteral("bad.tpl"), t, error)) << c.text;
        EXPECT_TRUE(error.contains("bad.tpl")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
}

TEST(ReportTemplate, MissingFileIsAnError)
{
    Report r;
    QString error;
    // Loading from a path that does not exist fails, and the message carries the full path as
    // given.
    EXPECT_FALSE(r.load(QStringLiteral("/nonexistent/reports/schet.tpl"), error));
    EXPECT_EQ(error, "Не найден шаблон документа: /nonexistent/reports/schet.tpl");
}

TEST(ReportExpand, VariablesFieldsLineNumbersAndFormats)
{
    QHash<QString, QString> vars{{QStringLiteral("numschet"), QStringLiteral("17")}};
    const Dataset d = kitchen_rows();
    // The context points at row index 1 (Плов), which [Line#] shows as 2.
    ExpandContext ctx{&vars, &d, 1, 0, 2};
    // Variable and field names match in any case, with or without quotes around the field name,
    // and an unknown name expands to nothing. :money gives two decimals and :int drops them; SUM
    // over the three rows gives 630.008, shown as 630.00. A format applies to variables too ("17"
    // becomes 17.00), and brackets that do not pair stay as plain text.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"Счет №: [numschet]", "Счет №: 17"},
        {"[NUMSCHET]", "17"},
        {"[unknown]", ""},
        {"[Line#]) [f_data_set.\"item_name\"]", "2) Плов"},
        {"[f_data_set.ITEM_NAME]", "Плов"},
        {"[f_data_set.\"summa\"]", "300.004"},
        {"[f_data_set.\"summa\":money]", "300.00"},
        {"[f_data_set.\"summa\":int]", "300"},
        {"[SUM(f_data_set.\"summa\")]", "630.00"},
        {"[numschet:money]", "17.00"},
        {"без скобок ]", "без скобок ]"},
        {"открытая [numschet", "открытая [numschet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(QString::fromUtf8(c.content), ctx), QString::fromUtf8(c.expected)) << c.content;
}

// Whatever a value holds is printed as it stands: it is never read as an expression.
TEST(ReportExpand, ValuesAreLiteral)
{
    const QString values[] = {
        QStringLiteral("ООО \"Ромашка\" [VIP]"),
        QStringLiteral("[numschet]"),
        QStringLiteral("[f_data_set.\"item_name\"]"),
        QStringLiteral("'); DROP TABLE d_order; --"),
        QStringLiteral("[SUM(f_data_set.\"summa\")] [Line#]"),
    };
    // Each hostile value is put both in a variable and in the first row's item_name. Expansion
    // must hand it back unchanged, which shows that substituted text is not expanded a second
    // time.
    for (const QString& v : values) {
        QHash<QString, QString> vars{{QStringLiteral("client"), v}, {QStringLiteral("numschet"), QStringLiteral("17")}};
        Dataset d = kitchen_rows();
        d.rows[0][2] = v;
        ExpandContext ctx{&vars, &d, 0, 0, 2};
        EXPECT_EQ(expand(QStringLiteral("Клиент: [client]"), ctx), QStringLiteral("Клиент: ") + v);
        EXPECT_EQ(expand(QStringLiteral("[f_data_set.\"item_name\"]"), ctx), v);
    }
}

TEST(ReportLayout, HiddenRowsCollapseAndLongTextWraps)
{
    Report r;
    r.load(parse_ok(QString::fromUtf8(bill_template)));
    r.set_variable(QStringLiteral("table"), QStringLiteral("Стол 5"));
    // No dataset is set, so only the header rows and the footer count.
    Layout l = r.layout();
    // Title, table; the hidden guest row takes no room; group, 2 lines, group sum, group, line, sum, line, total.
    EXPECT_DOUBLE_EQ(l.height_lines, 2 + 0.5 + 1);
    // set_visible finds objects by name in any case ("GUESTS" reaches Guests) and returns false
    // when no object has the name. Showing Guests adds its row.
    EXPECT_TRUE(r.set_visible(QStringLiteral("GUESTS"), true));
    EXPECT_FALSE(r.set_visible(QStringLiteral("nothing"), true));
    EXPECT_DOUBLE_EQ(r.layout().height_lines, 3 + 0.5 + 1);
    // With both objects on row 1 hidden, that row collapses and the height returns to two header
    // rows.
    EXPECT_TRUE(r.set_visible(QStringLiteral("label"), false));
    EXPECT_TRUE(r.set_visible(QStringLiteral("value"), false));
    EXPECT_DOUBLE_EQ(r.layout().height_lines, 2 + 0.5 + 1);

    // Value has no width, so from x=10 it gets the remaining 38 of 48 cells. Thirty x's, a space
    // and ten y's make 41 characters, so the text breaks at the space. Label stays hidden.
    r.set_variable(QStringLiteral("table"), QString(30, 'x') + ' ' + QString(10, 'y'));
    r.set_visible(QStringLiteral("value"), true);
    l = r.layout();
    QStringList wrapped;
    for (const PlacedObject& p : l.objects) {
        if (p.object->name == QLatin1String("Value"))
            wrapped = p.lines;
    }
    EXPECT_EQ(wrapped, QStringList({QString(30, 'x'), QString(10, 'y')}));  // 38 cells from x=10
    EXPECT_DOUBLE_EQ(l.height_lines, 1 + 2 + 1 + 0.5 + 1);  // title, wrapped table, guests, footer
}

TEST(ReportPdf, GroupsSumsAndHiddenObjectsAsPrinted)
{
    Report r;
    r.load(parse_ok(QString::fromUtf8(bill_template)));
    r.set_variable(QStringLiteral("numschet"), QStringLiteral("42"));
    r.set_variable(QStringLiteral("table"), QStringLiteral("Веранда 3"));
    r.set_variable(QStringLiteral("total"), QStringLiteral("630"));
    // Rendered to PDF and read back as text, so grouping, numbering and formats are checked as
    // printed.
    r.set_dataset(kitchen_rows());
    const QString text = pdf_text::squeezed(pdf_text::of_report(r));
    EXPECT_TRUE(text.contains("Счет №: 42")) << text.toStdString();
    EXPECT_TRUE(text.contains("Стол: Веранда 3")) << text.toStdString();
    // Line numbers run across groups (Морс is 3), each group footer sums only its own rows, and
    // 250.004 prints as 250.00.
    EXPECT_TRUE(text.contains("== Кухня ==\n1 Борщ 250.00\n2 Плов 300.00\nИтого 550.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("== Бар ==\n3 Морс 80.00\nИтого 80.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("Всего: 630.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("Гостей")) << text.toStdString();
}

TEST(ReportPdf, ReceiptGrowsOnOnePageAndLabelsRepeatPerCopy)
{
    QTemporaryDir dir;
    Report r;
    r.load(parse_ok(QString::fromUtf8(bill_template)));
    Dataset d = kitchen_rows();
    // 123 rows in all on a receipt template with no page height.
    for (int i = 0; i < 120; ++i)
        d.rows.append({3, QStringLiteral("Склад"), QStringLiteral("Позиция %1").arg(i), 1.0});
    r.set_dataset(d);
    const QString receipt = dir.filePath("receipt.pdf");
    ASSERT_EQ(print_target::write_pdf(r, receipt), "");
    // A template without a height grows into one tall page instead of splitting.
    EXPECT_EQ(pdf_pages(receipt), 1);
    EXPECT_GT(pdf_height_pt(receipt), 120 * 7.0);  // taller than 120 lines of about 2.9 mm
    EXPECT_TRUE(pdf_text::of_file(receipt).contains("Позиция 119"));

    // A label with a fixed 40 mm height. set_page_count(3) repeats it as three pages, each about
    // 40 / 25.4 × 72 ≈ 113.4 pt high.
    Report label;
    label.load(parse_ok(QStringLiteral("page width=58 height=40 chars=24\nband page_header\ntext N \"[name]\"\n"
                                       "band page_footer\nbarcode B h=4 \"[code]\"")));
    label.set_variable(QStringLiteral("name"), QStringLiteral("Кефир 1%"));
    label.set_variable(QStringLiteral("code"), QStringLiteral("4601234567893"));
    label.set_page_count(3);
    const QString labels = dir.filePath("labels.pdf");
    ASSERT_EQ(print_target::write_pdf(label, labels), "");
    EXPECT_EQ(pdf_pages(labels), 3);
    EXPECT_NEAR(pdf_height_pt(labels), 40 / 25.4 * 72, 1.0);
}

TEST(ReportPdf, BarcodesCarryTheirDigits)
{
    const struct {
        const char* type;
        const char* data;
        const char* readable;
    } cases[] = {
        {"auto", "4601234567893", "4601234567893"},   // EAN-13 with a valid check digit
        {"auto", "460123456789", "4601234567893"},    // 12 digits: the check digit is added
        {"auto", "4601234567890", "4601234567890"},   // wrong check digit: Code 128
        {"code128", "ORD-000017", "ORD-000017"},
    };
    for (const auto& c : cases) {
        Report r;
        r.load(parse_ok(QStringLiteral("page width=80 chars=48\nband page_footer\nbarcode BarCode1 w=30 h=4 type=%1 \"[barcode]\"")
                            .arg(QString::fromLatin1(c.type))));
        r.set_variable(QStringLiteral("barcode"), QString::fromLatin1(c.data));
        QString text = pdf_text::of_report(r);
        EXPECT_TRUE(text.remove(' ').contains(QString::fromLatin1(c.readable))) << c.data << ": " << text.toStdString();
    }
}

TEST(PrintTarget, PdfFolderNumbersDocumentsAndReportsRefusals)
{
    QTemporaryDir dir;
    Report r;
    r.load(parse_ok(QStringLiteral("page width=58 chars=32\nband footer\ntext T \"Привет\"")));
    const QString folder = dir.filePath("out");
    // The "pdf:" prefix is accepted in any case. Documents are numbered in print order with six
    // digits, and a space or slash in the document name becomes an underscore, so "kitchen
    // ticket/2" gives 000002_kitchen_ticket_2.pdf.
    EXPECT_EQ(print_target::print_report(r, "pdf:" + folder, "schet"), "");
    EXPECT_EQ(print_target::print_report(r, "PDF:" + folder, "kitchen ticket/2"), "");
    const QStringList files = pdf_text::pdf_files(folder);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.at(0).endsWith("/000001_schet.pdf"));
    EXPECT_TRUE(files.at(1).endsWith("/000002_kitchen_ticket_2.pdf"));
    EXPECT_TRUE(pdf_text::of_file(files.at(1)).contains("Привет"));

    // A folder that cannot exist (a file stands in its way) and a file that cannot be written.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(print_target::print_report(r, "pdf:" + dir.filePath("blocker/sub"), "x"),
              "Не удалось создать папку " + dir.filePath("blocker/sub"));
    EXPECT_TRUE(print_target::write_pdf(r, dir.filePath("blocker/doc.pdf")).startsWith("Не удалось записать файл "));

    // An unknown printer name and an empty name each give their own message instead of printing.
    EXPECT_EQ(print_target::print_report(r, "Нет_такого_принтера", "x"), "Принтер: \"Нет_такого_принтера\" не найден в системе!");
    EXPECT_EQ(print_target::print_report(r, "", "x"), "Принтер не выбран, и в системе нет принтера по умолчанию!");
}

// A relative folder lies in the program folder, whatever the current directory; a name from the
// back office cannot lead outside it.
TEST(PrintTarget, RelativePdfFolderLiesInTheProgramFolder)
{
    test_env::ProgramDir program;
    const QString base = QDir::cleanPath(program.path());
    // A relative folder is resolved against the program folder, with surrounding spaces trimmed
    // and "." and ".." folded. An absolute folder is kept. Anything that would end outside the
    // program folder, or an empty name, yields an empty string.
    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"pdf:printed/kitchen", base + "/printed/kitchen"},
        {"pdf: printed/./bar ", base + "/printed/bar"},
        {"pdf:printed/../bills", base + "/bills"},
        {"pdf:/var/tmp/quorel", "/var/tmp/quorel"},
        {"pdf:..", ""},
        {"pdf:../elsewhere", ""},
        {"pdf:printed/../../elsewhere", ""},
        {"pdf:", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print_target::pdf_folder(QString::fromUtf8(c.name)), c.folder) << c.name;

    QTemporaryDir elsewhere;
    // The current directory is moved elsewhere to show it plays no part, and it is restored before
    // any expectation so a failure cannot leave it changed.
    const QString previous_dir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    Report r;
    r.load(parse_ok(QStringLiteral("page width=58 chars=32\nband footer\ntext T \"Привет\"")));
    const QString printed = print_target::print_report(r, "pdf:printed/kitchen", "subschet");
    QDir::setCurrent(previous_dir);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(pdf_text::pdf_files(base + "/printed/kitchen").size(), 1);
    EXPECT_FALSE(QDir(elsewhere.filePath("printed")).exists());
    // A name that would escape is refused with a message, and nothing is created beside the
    // program folder.
    EXPECT_EQ(print_target::print_report(r, "pdf:../escaped", "x"), "Папка принтера задана неверно: \"pdf:../escaped\"");
    EXPECT_FALSE(QDir(QFileInfo(base).dir().filePath("escaped")).exists());
}
