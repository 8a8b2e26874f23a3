#pragma once

// The print tests' cafe order (order 100, №17) on a workplace that registers its sales fiscally,
// with new registrars whose journals land in the test's program folder.
#include "../devices/fiscal_device_fixture.h"
#include "../print/print_fixture.h"

#include "fiscal/fiscal_operations.h"

class FiscalPrintTest : public PrintTest {
protected:
    static constexpr int cash_type = 1;  // the point's cash and card types
    static constexpr int card_type = 2;
    static constexpr int qr_type = 4;    // neither

    void SetUp() override
    {
        PrintTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        set_fixed_time(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        reset_devices();
        ASSERT_EQ(exec("INSERT INTO s_types_of_payment (id,name) VALUES (4,'Kaspi QR')"), "");
        workplace_config.use_FR = 1;
    }
    void TearDown() override
    {
        set_fixed_time({});
        reset_devices();
        PrintTest::TearDown();
    }

    // Selects the device kind and makes its driver object, as the settings window does.
    void use_kind(int kind)
    {
        ASSERT_TRUE(set_local_setting("which_fr_use", QString::number(kind)));
        (void)select_fiscal_kind(kind);
    }
    static FiscalDeviceModel& model(int kind) { return model_of(kind); }
    // The order's payment as the payment stores it.
    void set_payment(double total, double from_client, int payment_id)
    {
        ASSERT_EQ(exec("UPDATE d_order SET totalsum=?,sumfromclient=?,paymentid=? WHERE id=?",
                       {total, from_client, payment_id, order_id}),
                  "");
    }
    void add_pay_row(int type, double sum, double change = 0)
    {
        const int isgroup = type == cash_type ? 0 : type == card_type ? 1 : -1;
        ASSERT_EQ(exec("INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client) VALUES (?,?,?,?,?)",
                       {isgroup, order_id, type, sum, -change}),
                  "");
    }
    fiscal_answer receipt(const QString& type = QStringLiteral("sale"))
    {
        return print_fiscal_check(db(), order_id, type);
    }
};
