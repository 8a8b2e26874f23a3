// quorelpos_print_screens <folder> [reports folder]: renders every document template with demo
// values to PNG, at the dots per inch of a thermal printer, so their look can be reviewed.
#include "print/report.h"
#include "print/report_render.h"
#include "print/tdm_print.h"

#include <QDir>
#include <QGuiApplication>

namespace {

report::Dataset bill_lines()
{
    report::Dataset d;
    // Each row lists its values in the same order as these eleven columns; summa is price times
    // count, and d_inf and s_inf are disc_p and serv_p percent of summa, e.g. 500 × 10% = 50 and
    // 500 × 5% = 25.
    d.columns = {"item_name", "price", "count", "summa", "dvs_name", "dvs_id", "d_inf", "s_inf", "disc_p", "serv_p", "note"};
    d.rows = {{"Борщ украинский со сметаной и пампушками", 250.0, 2, 500.0, "Кухня", 1, 50.0, 25.0, 10, 5, ""},
              {"Плов по-узбекски", 300.0, 1, 300.0, "Кухня", 1, 30.0, 15.0, 10, 5, " (без лука)"},
              {"Морс клюквенный 0,5", 80.0, 3, 240.0, "Бар", 2, 24.0, 12.0, 10, 5, ""},
              {"Бизнес-ланч (Суп дня,Компот)", 450.0, 1, 450.0, "Кухня", 1, 45.0, 22.5, 10, 5, ""}};
    return d;
}

void fill_bill(report::Report& r)
{
    // Every template gets this same set of values. The totals agree: clearsum 1490 is the sum of
    // the line summas, minus discountsum 149 plus servicesum 74.5 gives totalsum 1415.5, and 1500
    // received leaves cash 84.5.
    const QList<QPair<QString, QString>> values = {
        {"restname", "Кафе «Пристань»"}, {"numschet", "17"}, {"dtdate", "14.12.2026 12:30:00"},
        {"waiter", "Иванова Анна"}, {"client", "ООО \"Ромашка\" [VIP]"}, {"table", "Веранда, стол 5"},
        {"guest_count", "4"}, {"typepay", "Наличные"}, {"point_inf", "списано 50"},
        {"client_inf", "Адрес: ул. Абая, 10\nТелефон: +7 701 000 00 00"}, {"clearsum", "1490"},
        {"servicepercent", "5"}, {"servicesum", "74.5"}, {"discountpercent", "10"}, {"discountsum", "149"},
        {"totalsum", "1415.5"}, {"sumfromclient", "1500"}, {"cash", "84.5"}, {"tax_percent", "12"},
        {"tax", "152"}, {"infrow", "Wi-Fi: pristan / 12345678"}, {"note", "к окну"}, {"barcode", "200000000017"},
        {"ofd_number", "OFD-555"}, {"ofd_dt", "14.12.2026 12:30:00"}, {"ink", "INK-1"}, {"rnk", "RNK-2"},
        {"znk", "ZNK-3"}, {"loyalty", "Начислено 14 баллов"}, {"web_address", "www.democafe.kz"},
        {"type", "Поступление"}, {"org", "ТОО «Пристань»"}, {"type_in_out", "Размен"}, {"number", "12"},
        {"employee", "Иванова Анна"}, {"value", "5000"}, {"comment", "утренний размен"},
        {"dt", "14.12.2026 9:00:00"}, {"item_name", "Кефир 2,5% 900 г"}, {"price", "489"}, {"articul", "A-77"},
        {"descr", "Хранить при +2...+6"}, {"old_price", "Старая цена:520"}, {"orderid", "17"}};
    for (const auto& v : values)
        r.set_variable(v.first, v.second);
    r.set_object_text("barcode1", "200000000017");
    r.set_object_text("BarCode", "200000000017");  // the session ticket's; a sticker's is set next
    r.set_object_text("barcode", "4601234567893");
    // Forces these optional objects visible so their content is drawn in the image.
    for (const char* shown : {"memo36", "memo37", "memo20", "memo42", "memo43", "memo22", "memo29", "memoOFD", "MemoLoyalty"})
        r.set_visible(shown, true);
    r.set_dataset(bill_lines());
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed so rendering works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out/screens");
    // The default folder comes from a build-time macro.
    const QString reports = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUOREL_REPORTS_DIR);
    QDir().mkpath(out);
    int failures = 0;
    // Only regular *.tpl files are taken, in name order.
    for (const QString& file : QDir(reports).entryList({"*.tpl"}, QDir::Files, QDir::Name)) {
        report::Report r;
        QString error;
        // A template that fails to load is counted and skipped, so the rest still render.
        if (!r.load(reports + '/' + file, error)) {
            qWarning("%s", qPrintable(error));
            ++failures;
            continue;
        }
        fill_bill(r);
        // For example, bill.tpl becomes <out>/print_bill.png; baseName drops everything after the
        // first dot.
        const QString png = out + QStringLiteral("/print_") + QFileInfo(file).baseName() + QStringLiteral(".png");
        if (!report::render_image(r).save(png)) {
            qWarning("cannot write %s", qPrintable(png));
            ++failures;
        }
    }
    // Exit code 1 means at least one load or save failed.
    return failures == 0 ? 0 : 1;
}
