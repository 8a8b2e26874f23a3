// The ATOL registrar as the workstation's plain printer: pre-bills and kitchen tickets on the same
// device as the receipts, never inside one.
#include "fiscal_print_fixture.h"

#include "fiscal/atol_operations.h"

#include <QSemaphore>
#include <thread>

class PlainPrinterMode : public FiscalPrintTest {
protected:
    void SetUp() override
    {
        FiscalPrintTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        install_fiscal_devices();
        workplace_config.use_FR = 0;  // the mode needs no fiscal use
        use_kind(2);
        set_option("useFRLikePrinter", "1");
        ASSERT_EQ(make_fiscal_driver(QStringLiteral("AddIn.FprnM45")), "");  // as loading the configuration does
    }
    void TearDown() override
    {
        set_fiscal_receipts(nullptr);
        FiscalPrintTest::TearDown();
    }
    QString text() const { return fiscal_test::journal(model(2)); }
};

TEST_P(PlainPrinterMode, BillsAndKitchenTicketsLandInTheDeviceJournal)
{
    workplace_config.web_address = "www.pristan.kz";
    EXPECT_EQ(TDM_PRINT::instance().print_ord_pay(order_id, db(), {}), "");
    const QString bill = text();
    EXPECT_TRUE(bill.contains("Кафе «Пристань»\n--------------\nСчет №: 17\n--------------\nДата: 14.12.2026 12:30:00\n"))
        << bill.toStdString();
    for (const char* s : {"1) Борщ\n2 x 250 = 500\n", "4) Бизнес-ланч (Суп дня,Компот)\n1 x 450 = 450\n", "ВСЕГО: 1510\n",
                          "Обслуживание: 5%:75.5\n", "Скидка: 10%:151\n", "ИТОГ: 1434.5\n", "СУММА ОТ КЛИЕНТА: 1500\n",
                          "СДАЧА: 65.5\n", "--------------\nСформировано www.pristan.kz\n"})
        EXPECT_TRUE(bill.contains(QString::fromUtf8(s))) << s << "\n" << bill.toStdString();
    EXPECT_TRUE(files("final").isEmpty());
    EXPECT_TRUE(journal(log_print_paid_bill).isEmpty());
    EXPECT_EQ(model(2).receipt_number(), 0) << "plain documents register nothing";

    // Kitchen tickets: head and body lines per printer; no web address, no line for it.
    workplace_config.web_address.clear();
    EXPECT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    const QString kitchen = text().mid(bill.size());
    EXPECT_TRUE(kitchen.contains("Подказакник для №: 17\nДата: 14.12.2026 12:40:00\nСотрудник: Иванова Анна\nСтол: Стол 5\n"
                                 "--------------\nКухня\n--------------\n1) Борщ\nКол-во: 2\n"))
        << kitchen.toStdString();
    EXPECT_EQ(kitchen.count("Сформировано"), 0);
    EXPECT_EQ(kitchen.count("Подказакник для №: 17"), 2) << "kitchen and bar";
}

TEST_P(PlainPrinterMode, NoPaperStopsTheDocumentAndSaysWhy)
{
    set_fault("paper_out");
    const QString error = TDM_PRINT::instance().print_order(order_id, db());
    EXPECT_TRUE(error.contains("Нет бумаги")) << error.toStdString();
    EXPECT_FALSE(text().contains("Счет №: 17"));
    set_fault("paper_out", false);
    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");
    EXPECT_TRUE(text().contains("Счет №: 17"));
}

// A kitchen ticket printed from the print worker while a receipt is open on the device waits
// for the receipt instead of cancelling it (the status check cancels any open receipt).
TEST_P(PlainPrinterMode, TicketWaitsForTheReceiptInProgress)
{
    FprnM45& fr = *atol_driver();
    QSemaphore ticket_started;
    std::shared_ptr<BackgroundPrint> ticket;
    {
        const FiscalSession receipt = fr.session();
        fr.set_DeviceEnabled(true);
        fr.Password = atol_admin_password();
        fr.Mode = FprnM45::mode_registration;
        ASSERT_EQ(fr.SetMode(), 0);
        fr.Name = "Чек";
        fr.Price = 100;
        ASSERT_EQ(fr.Registration(), 0);
        ticket = TDM_PRINT::instance().run_in_background([&](const QSqlDatabase& con) {
            ticket_started.release();
            return TDM_PRINT::instance().print_sub_ord(order_id, con, "sub");
        });
        ticket_started.acquire();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the worker reach the device
        EXPECT_FALSE(ticket->finished());
        fr.Summ = 100;
        fr.TypeClose = 0;
        ASSERT_EQ(fr.Delivery(), 0);
        fr.set_DeviceEnabled(false);
    }
    EXPECT_EQ(ticket->wait(), "");
    const QList<QStringList> blocks = journal_blocks(model(2));
    ASSERT_GE(blocks.size(), 1);
    const QString all = text();
    EXPECT_FALSE(all.contains("ЧЕК АННУЛИРОВАН")) << all.toStdString();
    EXPECT_EQ(model(2).receipt_number(), 1);
    EXPECT_LT(all.indexOf("ЧЕК №0001"), all.indexOf("Подказакник для №: 17")) << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PlainPrinterMode, ::testing::Values("sqlite", "mysql"), EngineName());
