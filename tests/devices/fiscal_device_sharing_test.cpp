#include "devices/fiscal_device_fixture.h"

#include <QThread>
#include <atomic>
#include <memory>

namespace {

class FiscalDeviceSharing : public FiscalDeviceTest {};

// A kitchen ticket printed with the ATOL driver as a plain printer.
void print_ticket(FprnM45& fr, const QString& tag, int lines)
{
    fr.set_DeviceEnabled(true);
    for (int i = 0; i < lines; ++i) {
        fr.Caption = tag + QString::number(i);
        fr.PrintString();
    }
    fr.FullCut();
    fr.set_DeviceEnabled(false);
}

TEST_F(FiscalDeviceSharing, ThePlainPrinterUsePrintsOnTheSameDeviceAsTheFiscalOne)
{
    FprnM45 fiscal;
    FprnM45 printer;  // another driver object, the same registrar
    ASSERT_EQ(&fiscal.model(), &printer.model());

    print_ticket(printer, "Кухня ", 2);
    ASSERT_EQ(print_atol_receipt(fiscal, {false, 100, 100, 0, {}}), 0);
    const QList<QStringList> blocks = journal_blocks(fiscal.model());
    ASSERT_EQ(blocks.size(), 2) << "one journal for both uses";
    EXPECT_EQ(blocks[0].mid(1), (QStringList{"Кухня 0", "Кухня 1"}));

    // One paper: out for one use is out for the other.
    set_fault("paper_out");
    printer.set_DeviceEnabled(true);
    printer.Caption = "Бар";
    EXPECT_EQ(printer.PrintString(), FprnM45::paper_out);
    EXPECT_EQ(print_atol_receipt(fiscal, {false, 100, 100, 0, {}}), FprnM45::print_interrupted);
    set_fault("paper_out", false);

    // One open document: a receipt left open is what the other use sees.
    fiscal.set_DeviceEnabled(true);
    fiscal.Password = FprnM45::admin_password;
    fiscal.Mode = FprnM45::mode_registration;
    ASSERT_EQ(fiscal.SetMode(), 0);
    fiscal.Price = 50;
    ASSERT_EQ(fiscal.Registration(), 0);
    EXPECT_EQ(printer.CheckState(), FprnM45::check_sale);
}

// Two threads print whole receipts at once; each holds the device for its receipt, so no line
// of one lands inside the other's.
TEST_F(FiscalDeviceSharing, TwoThreadsPrintingAtOnceNeverInterleaveInsideOneReceipt)
{
    auto worker = [](const QString& tag) {
        return QThread::create([tag] {
            DrvFR fr;
            for (int n = 0; n < 15; ++n) {
                const FiscalSession session = fr.session();
                fr.connect();
                fr.StringForPrinting = "Чек";
                fr.Price = 10;
                fr.sale();
                for (int i = 0; i < 10; ++i) {
                    fr.StringForPrinting = tag + QString::number(i);
                    fr.PrintString();
                    QThread::usleep(100);  // gives the other thread its chance between two lines
                }
                fr.Summ1 = 10;
                fr.CloseCheck();
                fr.Disconnect();
            }
        });
    };
    std::unique_ptr<QThread> a(worker("A")), b(worker("B"));
    a->start();
    b->start();
    ASSERT_TRUE(a->wait(60000));
    ASSERT_TRUE(b->wait(60000));

    const QList<QStringList> blocks = journal_blocks(FiscalDeviceModel::instance("shtrih"));
    ASSERT_EQ(blocks.size(), 30);
    for (const QStringList& block : blocks) {
        const QString tag = block.contains("A0") ? "A" : "B";
        const QString other = tag == "A" ? "B" : "A";
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(block.contains(tag + QString::number(i)));
            EXPECT_FALSE(block.contains(other + QString::number(i))) << block.join('\n').toStdString();
        }
    }
    EXPECT_EQ(FiscalDeviceModel::instance("shtrih").shift_sales(), 30 * 1000);
}

// A kitchen ticket from another thread waits for the receipt in progress; its status check then
// finds nothing to cancel.
TEST_F(FiscalDeviceSharing, AKitchenTicketCannotCancelAReceiptInProgress)
{
    FprnM45 fiscal;
    std::atomic<bool> waiting{false};
    std::unique_ptr<QThread> kitchen;
    {
        const FiscalSession session = fiscal.session();
        fiscal.set_DeviceEnabled(true);
        fiscal.Password = FprnM45::admin_password;
        fiscal.Mode = FprnM45::mode_registration;
        ASSERT_EQ(fiscal.SetMode(), 0);
        fiscal.Name = "Чек";
        fiscal.Price = 300;
        ASSERT_EQ(fiscal.Registration(), 0);

        kitchen.reset(QThread::create([&waiting] {
            FprnM45 printer;
            waiting = true;
            const FiscalSession session = printer.session();
            // The status check of the ATOL driver cancels a receipt it finds open.
            printer.set_DeviceEnabled(true);
            if (printer.CheckState() != 0) {
                printer.Password = FprnM45::admin_password;
                printer.Mode = FprnM45::mode_registration;
                printer.SetMode();
                printer.CancelCheck();
            }
            print_ticket(printer, "Кухня ", 3);
        }));
        kitchen->start();
        while (!waiting)
            QThread::msleep(1);
        QThread::msleep(50);  // time enough for the kitchen to cancel, were it not kept out

        fiscal.Summ = 300;
        fiscal.TypeClose = 0;
        EXPECT_EQ(fiscal.Delivery(), 0);
    }
    ASSERT_TRUE(kitchen->wait(10000));
    const QString j = journal(fiscal.model());
    EXPECT_FALSE(j.contains("ЧЕК АННУЛИРОВАН"));
    EXPECT_LT(j.indexOf("ИТОГ"), j.indexOf("Кухня 0")) << "the ticket prints after the receipt";
    EXPECT_EQ(fiscal.model().shift_sales(), 30000);
}

}  // namespace
