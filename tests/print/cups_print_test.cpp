// Documents printed to a CUPS queue by its name, on a CUPS server of the test's own: the job goes
// through Qt's CUPS support, the scheduler and its filters, and comes out as a PDF file.
#include "print_fixture.h"

#include "print/print_target.h"
#include "support/private_cupsd.h"

class CupsPrint : public PrintTest {
public:
    void SetUp() override
    {
        PrintTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        START_CUPSD_OR_SKIP(cupsd_);
    }

    QString add_queue(const QString& name)
    {
        QString error;
        const QString file = cupsd_.add_pdf_queue(name, &error);
        EXPECT_FALSE(file.isEmpty()) << error.toStdString() << '\n' << cupsd_.log_tail().toStdString();
        return file;
    }

    PrivateCupsd cupsd_;
};

TEST_P(CupsPrint, PreBillComesOutOfTheQueueNamedForBills)
{
    const QString output = add_queue(QStringLiteral("bills_80"));
    ASSERT_FALSE(output.isEmpty());
    EXPECT_TRUE(print_target::installed_printers().contains(QStringLiteral("bills_80")))
        << print_target::installed_printers().join(' ').toStdString();
    // A Kazakh name on the bill: the text must survive the trip through CUPS's filters.
    ASSERT_EQ(exec("UPDATE s_items SET name=? WHERE id=3", {QStringLiteral("Қымыз")}), "");
    workplace_config.default_printer = QStringLiteral("bills_80");

    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()), "");

    const QString text = pdf_text::squeezed(cupsd_.wait_for_document(output));
    ASSERT_FALSE(text.isEmpty()) << "no job output in " << output.toStdString() << '\n' << cupsd_.log_tail().toStdString();
    for (const char* line : {"Кафе «Пристань»", "Счет №: 17", "1 Борщ 2 250.00 500.00", "3 Қымыз 3 80.00 240.00",
                             "5 Хлеб 1 20.00 20.00", "Итого: 1434.50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << "no \"" << line << "\" in\n" << text.toStdString();
    EXPECT_TRUE(files("pre").isEmpty()) << "the bill went to the folder printer too";
}

// The back office names the bar's printer "\\server\bar", as on a Windows network: the queue "bar"
// of this machine's CUPS prints the bar's ticket.
TEST_P(CupsPrint, KitchenTicketFindsTheQueueByTheNetworkPrinterName)
{
    const QString output = add_queue(QStringLiteral("bar"));
    ASSERT_FALSE(output.isEmpty());
    TDM_PRINT::instance().create();  // the module sees the printers installed when it starts
    TDM_PRINT::instance().default_system_printer = printer("system");

    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");

    const QString text = pdf_text::squeezed(cupsd_.wait_for_document(output));
    for (const char* line : {"Заказ по счету № 17", "--- Бар ---", "1 Морс 3", "2 Компот (Бизнес-ланч) 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << "no \"" << line << "\" in\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Борщ"));
    EXPECT_TRUE(files("sub").isEmpty()) << "the bar's ticket went to the fall-back printer";
    EXPECT_EQ(printed_mark(mors_), 1);
}

TEST_P(CupsPrint, QueueTheServerDoesNotHaveIsNotFound)
{
    ASSERT_FALSE(add_queue(QStringLiteral("kitchen_58")).isEmpty());
    workplace_config.default_printer = QStringLiteral("kitchen_80");

    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()),
              "Печать счета на оплату! Принтер: \"kitchen_80\" не найден в системе!");
}

// A queue that refuses jobs would take the bill and drop it: the cashier is told instead.
TEST_P(CupsPrint, QueueThatRefusesJobsIsAFailure)
{
    ASSERT_FALSE(add_queue(QStringLiteral("bills_80")).isEmpty());
    ASSERT_EQ(cupsd_.reject_jobs(QStringLiteral("bills_80")), "") << cupsd_.log_tail().toStdString();
    workplace_config.default_printer = QStringLiteral("bills_80");

    EXPECT_EQ(TDM_PRINT::instance().print_order(order_id, db()),
              "Печать счета на оплату! Принтер: \"bills_80\" не принимает задания!");
}

INSTANTIATE_TEST_SUITE_P(Engines, CupsPrint, ::testing::Values("sqlite", "mysql"), EngineName());
