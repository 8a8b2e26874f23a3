// A day at the demo cafe's workstation through the real windows offscreen, against the
// development back office: the demo's reference data, the workstation's printers as PDF folders,
// the Shtrih registrar's model, and the people who log in with their codes on the main window.
#pragma once

#include "upload_fixture.h"

#include "../devices/fiscal_device_fixture.h"

#include "app/interfaces.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"
#include "demo/demo_printers.h"
#include "fiscal/fiscal_operations.h"
#include "print/order_documents_print.h"
#include "print/print_target.h"
#include "sales/order_store.h"
#include "sales_ui/cash_window.h"
#include "sales_ui/pay_form.h"
#include "support/pdf_text.h"
#include "support/ui_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace upload_test;

class WorkstationDay : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QSqlDatabase main = db();
        ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
        app_state.idap = demo::account().point_id;
        app_state.wpid = demo::account().workplaces.at(0).id;
        workplace_config.no_menu = true;
        workplace_config.cash_client_id = demo::account().cash_client_id;
        workplace_config.cash_id = 1;
        // The paid-bill copies go to a folder of PDF files.
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        workplace_config.default_printer = demo::bill_printer;
        workplace_config.default_printer_final = demo::bill_printer;
        workplace_config.printorderpay = 1;
        install_order_documents_print();
        workplace_config.zreportonclose = 1;
        workplace_config.use_FR = 1;
        fiscal_test::reset_devices();
        ASSERT_EQ(select_fiscal_kind(0), QString());
        install_fiscal_devices();
        set_local_setting("showModal", "1");
        register_sales_screens();
        window.resize(1024, 768);
        window.show();
        window.show_keypad();
    }
    void TearDown() override
    {
        for (InterfaceCode code : {InterfaceCode::cashier, InterfaceCode::fast_food, InterfaceCode::salon,
                                   InterfaceCode::hall_admin, InterfaceCode::waiter, InterfaceCode::cook})
            register_interface_screen(code, {});
        set_order_store_hooks({});
        set_cash_report_runner({});
        set_fiscal_receipts(nullptr);
        fiscal_test::reset_devices();
        UploadTest::TearDown();
    }

    void type_code(const QString& code)
    {
        named<QLineEdit>(&window, "edit1")->setText(code);
        QTest::mouseClick(named<QPushButton>(&window, "key_enter"), Qt::LeftButton);
    }
    // The cashier's desk: act runs on it once it is on screen, then the desk is left.
    void at_cash_desk(const std::function<void(TFM_CASH*)>& act)
    {
        bool seen = false;
        ModalWatchdog watchdog(20000);
        when_modal<TFM_CASH>([&](TFM_CASH* desk) {
            seen = true;
            act(desk);
            QTest::mouseClick(named<QPushButton>(desk, "btn_exit"), Qt::LeftButton);
        });
        type_code("2222");
        EXPECT_TRUE(seen);
    }
    // Types the amount handed over in the payment window and pays.
    static void pay_in_cash(TFM_PAY_FORM* form, const char* amount)
    {
        auto* field = named<QLineEdit>(form, "edt_result");
        field->clear();
        QTest::keyClicks(field, amount);
        QTest::mouseClick(named<QPushButton>(form, "btn_pay"), Qt::LeftButton);
        EXPECT_FALSE(form->isVisible()) << "the payment window is still open";
    }
    int closed(int id) { return db_test::scalar(db(), "SELECT closed FROM d_order WHERE id=?", {id}).toInt(); }

    TFM_MAIN window;
};
