// Pre-bills, paid-bill copies and pre-payment receipts of the cafe order, read back from the PDF.
#include "print_fixture.h"

#include "core/prompts.h"
#include "data/action_journal.h"

#include <QProcess>
#include <QRegularExpression>
#include <functional>

namespace {

// Setup adjusts the configuration or data before printing; every shown string must appear in the
// text and no hidden string may.
struct BillCase {
    const char* name;
    std::function<void(PrintTest&)> setup;
    QStringList shown;
    QStringList hidden;
};

}  // namespace

class BillPrint : public PrintTest {
public:
    // Plain substring checks against the text taken from the PDF, naming the case and dumping the
    // text on failure.
    void check(const QString& text, const BillCase& c)
    {
        for (const QString& s : c.shown)
            EXPECT_TRUE(text.contains(s)) << c.name << ": no \"" << s.toStdString() << "\" in\n" << text.toStdString();
        for (const QString& s : c.hidden)
            EXPECT_FALSE(text.contains(s)) << c.name << ": \"" << s.toStdString() << "\" shown in\n" << text.toStdString();
    }
    void no_service_discount_table()
    {
        // Zeroes service and discount, sets the total to the plain sum of 1510 and drops the
        // table, so only the final total line should remain.
        ASSERT_EQ(exec("UPDATE d_order SET servicesum=0,discountsum=0,servicepercent=0,discountpercent=0,totalsum=1510,"
                       "objectid=0 WHERE id=?", {order_id}),
                  "");
    }
};

TEST_P(BillPrint, PreBillBlocksFollowTheOrderAndSettings)
{
    // The totals of the full order: 1510 plus 5% service (75.50) minus 10% discount (151.00) gives
    // 1434.50.
    const BillCase cases[] = {
        {"full order", [](PrintTest&) {},
         {"Кафе «Пристань»", "Счет №: 17", "Дата: 14.12.2026 12:30:00", "Сотрудник: Иванова Анна",
          "Клиент: ООО \"Ромашка\" [VIP]", "Стол: Стол 5", "1 Борщ 2 250.00 500.00", "2 Плов 1 300.00 300.00",
          "3 Морс 3 80.00 240.00", "4 Бизнес-ланч (Суп 1 450.00 450.00", "дня,Компот)", "5 Хлеб 1 20.00 20.00",
          "Всего: 1510.00", "Обслуживание 5%: 75.50", "Скидка 10%: 151.00", "Итого: 1434.50", "Wi-Fi: pristan",
          "к окну"},
         {"Кол-во гостей", "Адрес:", "Сумма по", "Сумма:", "Сдача:", "Кухня\n"}},
        {"no service, discount or table",
         [](PrintTest& t) { static_cast<BillPrint&>(t).no_service_discount_table(); },
         {"Итого: 1510.00", "5 Хлеб"},
         {"Всего:", "Обслуживание", "%:", "Стол:"}},
        {"guests", [](PrintTest&) { workplace_config.print_guest_count = 1; }, {"Кол-во гостей: 4"}, {}},
        {"client block",
         [](PrintTest&) {
             workplace_config.preorder_client_inf = true;
             workplace_config.preorder_client_sum = true;
         },
         {"Адрес: ул. Абая, 10", "Телефон: +7 701 000 00 00", "Доп. инф.: Домофон 12", "Сумма накоплений клиента:1200"},
         {"_"}},
        {"note and combo contents",
         [](PrintTest&) { workplace_config.print_note_in_order = true; },
         {"2 Плов - без лука", "1 Борщ 2", "Бизнес-ланч (Суп"}, {"Борщ -"}},
        {"combo without its contents",
         [](PrintTest&) {
             workplace_config.print_note_in_order = true;
             workplace_config.not_print_combo_staff = true;
         },
         {"4 Бизнес-ланч 1 450.00", "2 Плов - без лука"}, {"Суп дня", "Компот"}},
    };
    for (const BillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The setups only switch flags on, so every flag goes back to off before each case.
        workplace_config.print_guest_count = 0;
        workplace_config.preorder_client_inf = workplace_config.preorder_client_sum = false;
        workplace_config.print_note_in_order = workplace_config.not_print_combo_staff = false;
        // Each case prints to its own folder named after the case, so only_document reads only
        // that case's bill.
        workplace_config.default_printer = printer(QString::fromLatin1(c.name));
        c.setup(*this);
        EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");
        check(only_document(QString::fromLatin1(c.name)), c);
    }
    // A successful print shows the user no message.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
    const QStringList lines = journal(log_print_bill);
    // One journal entry for each of the six cases, listing the content with an " X " quantity.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.first().startsWith("Печать счета на оплату №17 - Касса 1\r\nСодержимое:\r\nБорщ X 2\r\nПлов X 1\r\n"))
        << lines.first().toStdString();
}

TEST_P(BillPrint, NarrowPaperKeepsEveryLineWithin58mm)
{
    workplace_config.paper_58 = true;
    ASSERT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");
    ASSERT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), {}), "");
    for (const char* kind : {"pre", "final"}) {
        const QString text = only_document(QString::fromLatin1(kind));
        for (const char* s : {"Счет №: 17", "1 Борщ", "2 250.00 500.00", "Итого: 1434.50", "Обслуживание 5%: 75.50"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << kind << ": " << s << "\n" << text.toStdString();
        QProcess info;
        // 58 mm is about 164 points (58 / 25.4 * 72 ≈ 164.4), the width pdfinfo must report.
        info.start("pdfinfo", {files(QString::fromLatin1(kind)).first()});
        info.waitForFinished();
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Page size:\\s+164 x")));
    }
}

TEST_P(BillPrint, PreBillIsNotPrintedInSalesModeWhenSwitchedOff)
{
    // The switch holds only for interface 4; interface 2 still prints the pre-bill.
    workplace_config.not_print_precheck_ff = true;
    app_state.interface_code = 4;
    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");
    EXPECT_TRUE(files("pre").isEmpty());
    app_state.interface_code = 2;
    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");
    EXPECT_EQ(files("pre").size(), 1);
}

TEST_P(BillPrint, PaidBillCopyTaxPointsLoyaltyAndFiscalBlock)
{
    const BillCase cases[] = {
        {"plain copy", [](PrintTest&) {},
         {"Счет №: 17", "Вид оплаты: Наличные", "Всего: 1510.00", "Итого: 1434.50", "Сумма: 1500.00", "Сдача: 65.50",
          "2000000000176"},
         {"НДС", "Баллы:", "Фискальный чек", "Система лояльности"}},
        {"VAT of 1120 at 12%",
         [](PrintTest& t) {
             workplace_config.print_tax = 1;
             workplace_config.tax_percent = 12;
             EXPECT_EQ(t.exec("UPDATE d_order SET totalsum=1120 WHERE id=100"), "");
         },
         {"НДС 12%: 120.00"}, {}},
        {"VAT of 1000 at 12%",
         [](PrintTest& t) {
             workplace_config.print_tax = 1;
             workplace_config.tax_percent = 12;
             EXPECT_EQ(t.exec("UPDATE d_order SET totalsum=1000 WHERE id=100"), "");
         },
         {"НДС 12%: 107.00"}, {}},
        {"online fiscal block",
         [](PrintTest& t) {
             workplace_config.use_FR = 1;
             workplace_config.which_fr_use = 99;
             set_option("web_kassa_ink", "INK-1");
             // An OFD number stored for order 100 is what the fiscal block prints.
             EXPECT_EQ(t.exec("INSERT INTO d_ofd_numbers (order_id,ofd_number) VALUES (100,'OFD-555')"), "");
         },
         {"Фискальный чек № OFD-555", "ИНK: INK-1", "*** СПАСИБО ЗА ПОКУПКУ ***"}, {}},
        {"loyalty", [](PrintTest&) {
             workplace_config.loyalty_plg = true;
             TDM_PRINT::instance().loyalty_text = QStringLiteral("Начислено 14 баллов");
         },
         {"Система лояльности", "Начислено 14 баллов"}, {}},
    };
    for (const BillCase& c : cases) {
        SCOPED_TRACE(c.name);
        workplace_config.default_printer_final = printer(QString::fromLatin1(c.name));
        c.setup(*this);
        EXPECT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), {}), "");
        check(only_document(QString::fromLatin1(c.name)), c);
        // The tax and fiscal setups switch flags on, so they are turned off before the next case.
        workplace_config.print_tax = 0;
        workplace_config.use_FR = 0;
    }
    workplace_config.default_printer_final = printer("points");
    // The third argument is the points text, printed after "Баллы:".
    EXPECT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), QStringLiteral("списано 50")), "");
    EXPECT_TRUE(only_document("points").contains("Баллы: списано 50"));
    // Five cases plus the points copy make six journal entries.
    EXPECT_EQ(journal(log_print_paid_bill).size(), 6);
    EXPECT_TRUE(journal(log_print_paid_bill).first().startsWith("Печать счета об оплате №17 - Касса 1\r\nСодержимое:\r\n"));
}

TEST_P(BillPrint, MixedPaymentNamesEveryPayType)
{
    ASSERT_EQ(exec("UPDATE d_order SET paymentid=0 WHERE id=?", {order_id}), "");
    // With paymentid 0 the payment types come from these per-type rows.
    ASSERT_EQ(exec("INSERT INTO t_order_price_type (orderid,pricetypeid,sum) VALUES (100,1,1000),(100,2,434.5)"), "");
    ASSERT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), {}), "");
    const QString text = only_document("final");
    // The pattern allows both "1000" and "1000.0", since the engines may format the stored sum
    // differently.
    EXPECT_TRUE(text.contains(QRegularExpression("Вид оплаты: Наличные\\(1000(\\.0)?\\),Карта\\(434\\.5\\)"))) << text.toStdString();
}

TEST_P(BillPrint, PrepaymentReceipt)
{
    ASSERT_EQ(TDM_PRINT::instance().printPrepay(order_id, db()), "");
    const QString text = only_document("final");
    for (const char* s : {"Предоплата по счету №: 17", "Стол: Стол 5", "Вид оплаты: Наличные", "Внесено: 1500.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // The prepayment receipt is journaled under the bill log with a one-line entry and no content.
    EXPECT_EQ(journal(log_print_bill), QStringList{"Печать чека об предоплате №17 - Касса 1"});
}

TEST_P(BillPrint, WebAddressLineOnlyWhenTheWorkplaceHasOne)
{
    // The address check is repeated over four document kinds, each with its output folder and
    // print call.
    struct Document {
        const char* name;
        const char* folder;
        std::function<QString()> print;
    };
    const Document documents[] = {
        {"pre-bill", "pre", [] { return TDM_PRINT::instance().print_order(order_id, TDM_BASE::instance().dbConnect()); }},
        {"paid bill", "final",
         [] { return TDM_PRINT::instance().print_ord_pay(order_id, TDM_BASE::instance().dbConnect(), {}); }},
        {"prepayment", "final", [] { return TDM_PRINT::instance().printPrepay(order_id, TDM_BASE::instance().dbConnect()); }},
        {"kitchen ticket", "kitchen",
         [] { return TDM_PRINT::instance().print_sub_ord(order_id, TDM_BASE::instance().dbConnect(), "sub"); }},
    };
    for (const Document& d : documents) {
        SCOPED_TRACE(d.name);
        QStringList texts;
        for (const char* address : {"", "www.pristan.kz"}) {
            // An empty folder makes files().first() the document from this print.
            QDir(folder(d.folder)).removeRecursively();
            // Lines are reset to unprinted so the kitchen ticket has lines to print on the second
            // pass as well.
            ASSERT_EQ(exec("UPDATE t_order SET printed=0 WHERE orderid=?", {order_id}), "");
            workplace_config.web_address = QString::fromUtf8(address);
            ASSERT_EQ(d.print(), "");
            const QStringList f = files(d.folder);
            ASSERT_FALSE(f.isEmpty());
            texts << pdf_text::of_file(f.first());
        }
        EXPECT_FALSE(texts[0].contains("quorelpos")) << texts[0].toStdString();
        EXPECT_TRUE(texts[1].contains("www.pristan.kz")) << texts[1].toStdString();
        // The line is left out, not printed empty: the document is one line shorter.
        EXPECT_EQ(texts[0].trimmed().count('\n') + 1, texts[1].trimmed().count('\n')) << texts[0].toStdString();
    }
}

TEST_P(BillPrint, FailuresReachTheUserAndNothingIsJournaled)
{
    workplace_config.default_printer = QStringLiteral("Нет_такого");
    // The reason is returned to the caller instead of shown as a prompt.
    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()),
              "Печать счета на оплату! Принтер: \"Нет_такого\" не найден в системе!");
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window shows the returned reason";
    // The same reason is written to the log exactly once.
    EXPECT_EQ(db_test::log_lines_starting("Печать счета на оплату! Принтер: \"Нет_такого\" не найден в системе!").size(), 1);

    // A folder the disk refuses: a file stands where the folder should be.
    QFile blocker(dir_.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A "pdf:" printer writes into the named folder, which cannot be created because a file stands
    // at that path.
    workplace_config.default_printer_final = "pdf:" + dir_.file("blocker");
    EXPECT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), {}), "Не удалось создать папку " + dir_.file("blocker"));

    QFile::remove(dir_.file("reports"));
    workplace_config.default_printer = printer("pre");
    // The prepayment fails because its template under reports cannot be found, and the error names
    // the full path.
    EXPECT_EQ(TDM_PRINT::instance().printPrepay(order_id, db()),
              "Печать чека об предоплате! Не найден шаблон документа: " + dir_.file("reports/prePay.tpl"));
    // None of the failed prints left a journal entry or a pre-bill file.
    EXPECT_TRUE(journal(log_print_bill).isEmpty());
    EXPECT_TRUE(journal(log_print_paid_bill).isEmpty());
    EXPECT_TRUE(files("pre").isEmpty());
}

// Every bill test runs once on SQLite and once on MariaDB.
INSTANTIATE_TEST_SUITE_P(Engines, BillPrint, ::testing::Values("sqlite", "mysql"), EngineName());
