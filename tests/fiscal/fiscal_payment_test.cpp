// Payments with a registrar: a device fault leaves the sale unpaid and, once cleared, the same sale
// pays with exactly one receipt; a failed commit never prints a second one.
#include "../devices/fiscal_device_fixture.h"
#include "../sales/order_payment_fixture.h"

#include "data/db_base.h"
#include "fiscal/atol_operations.h"
#include "fiscal/fiscal_operations.h"
#include "fiscal/fiscal_sales_register.h"
#include "fiscal/shtrih_operations.h"

namespace {

// The device's registrar, with a step that runs right after a receipt was printed.
class ReceiptsWithHook : public DeviceFiscalReceipts {
public:
    // Runs after the base registrar has printed and before its result goes back to the payment
    // code, so a test can break the commit after the receipt exists; it runs whatever the result
    // was.
    std::function<void()> after_print;
    fiscal_check_result print_fiscal_check(int order_id, const QString& kind, const QString& sale_key) override
    {
        const fiscal_check_result r = DeviceFiscalReceipts::print_fiscal_check(order_id, kind, sale_key);
        if (after_print)
            after_print();
        return r;
    }
};

}  // namespace

// Payment tests with receipts_ installed as the registrar and use_FR on; devices are reset in
// SetUp and TearDown so no fault or counter carries into the next test.
class FiscalPayment : public OrderPaymentTest {
protected:
    void SetUp() override
    {
        OrderPaymentTest::SetUp();
        // If the base setup skipped or failed fatally, nothing is installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        reset_devices();
        set_fiscal_receipts(&receipts_);
        workplace_config.use_FR = 1;
    }
    void TearDown() override
    {
        reset_devices();
        OrderPaymentTest::TearDown();
    }
    // Kind 0 is checked against the Shtrih texts and kind 2 against the ATOL behaviour; selecting
    // a kind after a reset starts from a fresh device, and the result is not used.
    void use_kind(int kind)
    {
        reset_devices();
        (void)select_fiscal_kind(kind);
    }
    static FiscalDeviceModel& model(int kind) { return model_of(kind); }
    payment_result pay(sale_key& key)
    {
        // An order totalling 100, which the model counts as 10000 in shift_sales.
        order_table_type lines{line(10, 2, 50)};
        return pay_new_order(priced(lines, cash_type, 100), lines, key);
    }

    // The payment's commit fails once the receipt is printed: the connection is lost (MariaDB),
    // or a deferred constraint breaks (SQLite).
    void fail_commit_after_print()
    {
        // On MariaDB the hook kills this test's own connection from an admin session right after
        // the print, so the commit that follows fails.
        if (mysql()) {
            const qint64 connection = scalar("SELECT CONNECTION_ID()").toLongLong();
            receipts_.after_print = [this, connection] {
                EXPECT_EQ(db_test::mysql_admin_exec(*server_, QStringLiteral("KILL CONNECTION %1").arg(connection)), "");
            };
            return;
        }
        // On SQLite the trigger adds a row whose deferred foreign key to d_changes can only fail
        // at commit time, that is after the receipt, provided no d_changes row has id -1.
        ASSERT_EQ(exec("PRAGMA foreign_keys=ON"), "");
        ASSERT_EQ(exec("CREATE TABLE commit_guard (shift integer REFERENCES d_changes(id) DEFERRABLE INITIALLY DEFERRED)"), "");
        ASSERT_EQ(exec("CREATE TRIGGER fault_commit AFTER UPDATE OF closed ON d_order BEGIN "
                       "INSERT INTO commit_guard VALUES (-1); END"),
                  "");
    }
    // Undoes fail_commit_after_print: the hook is cleared and a new connection is made on MariaDB,
    // and the trigger and table are dropped on SQLite.
    void commit_as_usual()
    {
        if (mysql()) {
            receipts_.after_print = {};
            ASSERT_TRUE(reconnect());
            return;
        }
        ASSERT_EQ(exec("DROP TRIGGER fault_commit"), "");
        ASSERT_EQ(exec("DROP TABLE commit_guard"), "");
    }

    // Registrar installed for the whole test; tests can set its after_print hook.
    ReceiptsWithHook receipts_;
};

TEST_P(FiscalPayment, DeviceFaultLeavesTheSaleUnpaidAndItsRetryPrintsOneReceipt)
{
    struct Case {
        const char* fault;
        QString shtrih_text;  // what the Shtrih cashier reads; the ATOL one is checked for not being empty
    };
    const QList<Case> cases = {
        {"no_link", "Ошибка при печати на ФР: -1 Нет связи"},
        {"paper_out", "Ошибка при печати на ФР: 107 Нет чековой ленты"},
        {"open_document", "Ошибка при печати на ФР: Повторите попытку."},
        {"close_refused", "Ошибка при печати на ФР: 93. Закрытие чека отклонено"},
    };
    for (int kind : {0, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fault) + " on kind " + std::to_string(kind));
            use_kind(kind);
            // Clears orders so the count check below sees only this case.
            ASSERT_EQ(exec("DELETE FROM d_order"), "");
            set_fault(c.fault);
            sale_key key;
            // On ATOL an open document is cancelled by the status check, so the first payment
            // already succeeds and leaves an annul mark.
            if (kind == 2 && QString(c.fault) == "open_document") {
                // The ATOL status check cancels a receipt left open and the sale goes on at once.
                const payment_result paid = pay(key);
                ASSERT_TRUE(paid.paid) << paid.error.toStdString();
                EXPECT_EQ(model(kind).receipt_number(), 1);
                EXPECT_TRUE(fiscal_test::journal(model(kind)).contains("ЧЕК АННУЛИРОВАН"));
                continue;
            }
            const payment_result failed = pay(key);
            EXPECT_FALSE(failed.paid);
            if (kind == 0) {
                EXPECT_TRUE(failed.error.endsWith(c.shtrih_text)) << failed.error.toStdString();
            }
            EXPECT_TRUE(failed.error.contains("Ошибка при печати на ФР: ")) << failed.error.toStdString();
            EXPECT_EQ(db_test::count(db(), "d_order"), 0) << "rolled back";
            EXPECT_EQ(model(kind).receipt_number(), 0);

            set_fault(c.fault, false);
            payment_result paid = pay(key);
            // With paper out the first retry may fail because its status check only continued the
            // stopped print; a second retry then pays.
            if (!paid.paid && QString(c.fault) == "paper_out")
                paid = pay(key);  // the interrupted print was continued by the first retry's status check
            ASSERT_TRUE(paid.paid) << paid.error.toStdString();
            EXPECT_EQ(model(kind).receipt_number(), 1);
            EXPECT_EQ(model(kind).shift_sales(), 10000);
            // The same key pays with exactly one receipt and leaves no pending receipt once the
            // sale is saved.
            EXPECT_FALSE(fiscal_sales::find(key.text)) << "the saved sale leaves no pending receipt";
        }
    }
}

TEST_P(FiscalPayment, ShiftOverADayRefusesReceiptsUntilTheZReport)
{
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        use_kind(kind);
        ASSERT_EQ(exec("DELETE FROM d_order"), "");
        set_fault("shift_over_24h");
        sale_key key;
        // Refused while the shift is too old; the Z report run through run_report closes it, and
        // the same key then pays with receipt 1.
        const payment_result refused = pay(key);
        EXPECT_FALSE(refused.paid);
        if (kind == 0) {
            EXPECT_TRUE(refused.error.endsWith(shift_over_24h_text)) << refused.error.toStdString();
        }
        EXPECT_EQ(run_report("z_rep"), "ok");
        EXPECT_EQ(model(kind).z_number(), 1);
        const payment_result paid = pay(key);
        ASSERT_TRUE(paid.paid) << paid.error.toStdString();
        EXPECT_EQ(model(kind).receipt_number(), 1);
    }
}

TEST_P(FiscalPayment, FailedCommitAfterTheReceiptDoesNotPrintItAgain)
{
    use_kind(0);
    fail_commit_after_print();
    sale_key key;
    const payment_result failed = pay(key);
    EXPECT_FALSE(failed.paid);
    // The receipt was printed before the commit failed, so a pending receipt remains under the
    // key.
    EXPECT_EQ(model(0).receipt_number(), 1) << "the device printed before the commit failed";
    EXPECT_TRUE(fiscal_sales::find(key.text));

    commit_as_usual();
    // The retry with the same key saves the sale without printing again: still one receipt and one
    // order, and the pending entry is gone.
    const payment_result retry = pay(key);
    ASSERT_TRUE(retry.paid) << retry.error.toStdString();
    EXPECT_EQ(model(0).receipt_number(), 1) << "one sale, one receipt";
    EXPECT_EQ(db_test::count(db(), "d_order"), 1);
    EXPECT_FALSE(fiscal_sales::find(key.text));
}

TEST_P(FiscalPayment, SaleGivenUpAfterItsReceiptIsReportedToTheCashier)
{
    use_kind(2);
    sale_key key;
    fail_commit_after_print();
    EXPECT_FALSE(pay(key).paid);
    commit_as_usual();
    ASSERT_EQ(model(2).receipt_number(), 1);

    // The warning is given once: it removes the pending receipt, so a second call and an unknown
    // key both return an empty string.
    const QString warning = fiscal_receipts().sale_abandoned(key.text);
    EXPECT_TRUE(warning.contains("Фискальный чек № 1 на сумму 100.00 напечатан по продаже, которая не была сохранена"))
        << warning.toStdString();
    EXPECT_FALSE(fiscal_sales::find(key.text));
    EXPECT_EQ(fiscal_receipts().sale_abandoned(key.text), "") << "told once";
    EXPECT_EQ(fiscal_receipts().sale_abandoned(QStringLiteral("unknown")), "");
}

// A retry whose order changed is a new sale: it gets its own receipt, and the cashier learns of
// the first one.
TEST_P(FiscalPayment, ChangedOrderOnRetryIsANewSale)
{
    use_kind(0);
    sale_key key;
    fail_commit_after_print();
    EXPECT_FALSE(pay(key).paid);
    commit_as_usual();
    // Same key, but 3 × 50 = 150 instead of 100, so a second receipt is printed and the notice
    // reports the unsaved first one.
    order_table_type lines{line(10, 3, 50)};
    const payment_result paid = pay_new_order(priced(lines, cash_type, 150), lines, key);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    EXPECT_EQ(model(0).receipt_number(), 2);
    EXPECT_TRUE(paid.notice.contains("не была сохранена")) << paid.notice.toStdString();
}

TEST_P(FiscalPayment, AtolRefusesAMixedPaymentBeforeAnythingIsWritten)
{
    use_kind(2);
    order_table_type lines{line(10, 2, 50)};
    order_header_struct header = priced(lines, 0, 100);
    // 60 in cash and 40 by card; ATOL refuses the split before any money moves, any order is
    // written or any receipt is numbered.
    header.payTypes = {{cash_type, 60, 0}, {card_type, 40, 0}};
    sale_key key;
    const payment_result refused = pay_new_order(header, lines, key);
    EXPECT_FALSE(refused.paid);
    EXPECT_EQ(refused.error, "Ошибка при печати на ФР: " + atol_mixed_payment_text);
    EXPECT_TRUE(refused.money_moved.isEmpty());
    EXPECT_EQ(db_test::count(db(), "d_order"), 0);
    EXPECT_EQ(model(2).receipt_number(), 0);
}

// A Shtrih cutter that fails after a receipt: that receipt stands, the next sale waits for the cut.
// (The ATOL receipts cut nothing; there the fault stops the plain documents' cut.)
TEST_P(FiscalPayment, CutterFaultStopsTheNextSaleUntilTheCutIsMade)
{
    use_kind(0);
    set_fault("cutter_fault");
    sale_key first;
    ASSERT_TRUE(pay(first).paid);
    EXPECT_EQ(model(0).receipt_number(), 1);

    sale_key second;
    // The first receipt stands, but the second sale is refused with the cutter error.
    const payment_result refused = pay(second);
    EXPECT_FALSE(refused.paid);
    EXPECT_TRUE(refused.error.endsWith("Ошибка при печати на ФР: 113 Ошибка отрезчика")) << refused.error.toStdString();
    set_fault("cutter_fault", false);
    // After the fault clears, the first payment only makes the cut and asks for a retry; the next
    // one pays with receipt 2.
    const payment_result cut = pay(second);
    EXPECT_FALSE(cut.paid);
    EXPECT_TRUE(cut.error.endsWith("Ошибка при печати на ФР: Повторите попытку.")) << cut.error.toStdString();
    const payment_result paid = pay(second);
    ASSERT_TRUE(paid.paid) << paid.error.toStdString();
    EXPECT_EQ(model(0).receipt_number(), 2);
}

// Every test runs once on SQLite and once on MariaDB, with instances named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, FiscalPayment, ::testing::Values("sqlite", "mysql"), EngineName());
