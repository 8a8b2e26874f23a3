// Printing a saved order through the program's document service: kitchen tickets per kitchen
// printer, refusal tickets, the pre-bill, and what happens when a printer fails. The demo cafe's
// printers are "pdf:" folders in the program folder, so every document is a file to read.
#include "sales_fixture.h"

#include "support/escpos_model_fixture.h"
#include "support/pdf_text.h"

#include "core/app_state.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_printers.h"
#include "print/escpos_printer.h"
#include "print/order_documents_print.h"
#include "print/print_target.h"
#include "sales/order_store.h"
#include "sales_ui/open_sales_window.h"
#include "sales_ui/sales_menu_panel.h"
#include "sales_ui/sales_window.h"
#include "support/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

constexpr int lagman = 111;
constexpr int samsa = 152;
constexpr int cappuccino = 146;
constexpr int ayran = 147;

}  // namespace

class SalesPrint : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        workplace_config.default_printer = demo::bill_printer;
        workplace_config.default_printer_final = demo::bill_printer;
        install_order_documents_print();
    }

    void TearDown() override
    {
        set_order_documents(nullptr);
        set_order_store_hooks({});
        SalesFixture::TearDown();
    }

    static order_table_struct line(int item_id, double count, double price, int division, const QString& name)
    {
        order_table_struct l;
        l.item_id = item_id;
        l.item_name = l.prot_item_name = name;
        l.count = count;
        l.price = price;
        l.division_id = division;
        return l;
    }

    // Lagman ×2 and samsa for the kitchen, cappuccino ×3 for the bar.
    static order_table_type cafe_lines()
    {
        return {line(lagman, 2, 1800, demo::kitchen_division, "Лагман"), line(samsa, 1, 450, demo::kitchen_division, "Самса"),
                line(cappuccino, 3, 900, demo::bar_division, "Капучино")};
    }

    // Saves a new order as the sales window does: one transaction, committed when the totals agree.
    int save(order_table_type lines)
    {
        header_ = order_header_struct{};
        header_.employee_id = app_state.employee_id;
        header_.client_id = workplace_config.cash_client_id;
        header_.idap = app_state.idap;
        header_.wpid = app_state.wpid;
        recalc_order(header_, lines);
        EXPECT_TRUE(begin_transaction());
        header_.id = TDM_WORK_BASE::instance().save_to_base(header_, lines).id;
        EXPECT_NE(header_.id, 0);
        EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(header_.id), QString());
        EXPECT_TRUE(commit_transaction());
        return header_.id;
    }

    // Adds lines to the saved order (save-lines flag 1), as saving new lines and refusals do.
    void add_lines(order_table_type lines)
    {
        recalc_order(header_, lines);
        EXPECT_TRUE(begin_transaction());
        EXPECT_EQ(TDM_WORK_BASE::instance().update_to_base(header_, lines, OrderTables::saved, 1).id, header_.id);
        EXPECT_TRUE(commit_transaction());
    }

    QString folder(const QString& printer) const { return print_target::pdf_folder(printer); }
    // Squeezed texts of the documents a printer received, oldest first.
    QStringList documents(const QString& printer) const
    {
        QStringList texts;
        for (const QString& f : pdf_text::pdf_files(folder(printer)))
            texts << pdf_text::squeezed(pdf_text::of_file(f));
        return texts;
    }
    int unprinted_lines(int order_id) const
    {
        return db_test::scalar(db(), "SELECT COUNT(*) FROM t_order WHERE orderid=? AND printed=0", {order_id}).toInt();
    }

    static OrderDocuments& docs() { return order_documents(); }

    order_header_struct header_;
};

TEST_P(SalesPrint, KitchenTicketsOnePerPrinterWithOnlyItsLinesAndNothingTwice)
{
    const int id = save(cafe_lines());
    // The window thread goes on handling events while the tickets render elsewhere.
    int window_events = 0;
    QTimer::singleShot(0, [&window_events] { ++window_events; });
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    EXPECT_EQ(window_events, 1);

    const QStringList kitchen = documents(demo::kitchen_printer);
    const QStringList bar = documents(demo::bar_printer);
    ASSERT_EQ(kitchen.size(), 1);
    ASSERT_EQ(bar.size(), 1);
    for (const char* s : {"Заказ по счету № 1", "--- Кухня ---", "1 Лагман 2", "2 Самса 1"})
        EXPECT_TRUE(kitchen[0].contains(QString::fromUtf8(s))) << s << "\n" << kitchen[0].toStdString();
    EXPECT_FALSE(kitchen[0].contains("Капучино"));
    EXPECT_TRUE(bar[0].contains("1 Капучино 3")) << bar[0].toStdString();
    EXPECT_FALSE(bar[0].contains("Лагман"));
    EXPECT_EQ(unprinted_lines(id), 0);
    EXPECT_EQ(journal().filter("Печать подзаказника счета №1").size(), 1);

    // Nothing new: nothing printed.
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    EXPECT_EQ(documents(demo::kitchen_printer).size(), 1);
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);

    // A new line reaches only its own printer, alone.
    add_lines({line(ayran, 1, 500, demo::bar_division, "Айран")});
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    EXPECT_EQ(documents(demo::kitchen_printer).size(), 1);
    const QStringList bar_after = documents(demo::bar_printer);
    ASSERT_EQ(bar_after.size(), 2);
    EXPECT_TRUE(bar_after[1].contains("1 Айран 1")) << bar_after[1].toStdString();
    EXPECT_FALSE(bar_after[1].contains("Капучино"));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

TEST_P(SalesPrint, RefusalPrintsOnTheRefusalTicket)
{
    const int id = save(cafe_lines());
    ASSERT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    const int lagman_row =
        db_test::scalar(db(), "SELECT id FROM t_order WHERE orderid=? AND itemid=?", {id, lagman}).toInt();

    order_table_struct refusal = line(lagman, -1, 1800, demo::kitchen_division, "Лагман");
    refusal.pos_id = lagman_row;
    refusal.coocked = -lagman_row;
    add_lines({refusal});
    EXPECT_EQ(docs().print_sub_ord(id, db(), "unsub"), "");

    const QStringList kitchen = documents(demo::kitchen_printer);
    ASSERT_EQ(kitchen.size(), 2);
    EXPECT_TRUE(kitchen[1].contains("ОТКАЗ по счету № 1")) << kitchen[1].toStdString();
    EXPECT_TRUE(kitchen[1].contains("1 Лагман -1")) << kitchen[1].toStdString();
    EXPECT_FALSE(kitchen[1].contains("Самса"));
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);
    EXPECT_EQ(unprinted_lines(id), 0);
}

TEST_P(SalesPrint, PreBillOfAPrintedOrder)
{
    const int id = save(cafe_lines());
    ASSERT_TRUE(begin_transaction());
    ASSERT_TRUE(TDM_WORK_BASE::instance().set_printed_order(id).marked);
    ASSERT_TRUE(commit_transaction());

    EXPECT_EQ(docs().print_order(id, db()), "");
    const QStringList bills = documents(demo::bill_printer);
    ASSERT_EQ(bills.size(), 1);
    for (const char* s : {"Счет №: 1", "Лагман", "Самса", "Капучино", "Итого: 6750"})
        EXPECT_TRUE(bills[0].contains(QString::fromUtf8(s))) << s << "\n" << bills[0].toStdString();
    EXPECT_TRUE(bills[0].startsWith(demo::account().point_name)) << bills[0].toStdString();
    EXPECT_TRUE(bills[0].contains("Спасибо за визит!")) << bills[0].toStdString();
    EXPECT_EQ(journal().filter("Печать счета на оплату №1").size(), 1);
}

// The order store prints the prepayment receipt itself once the prepayment is committed; a
// printer failure is returned for the payment window to tell, and the prepayment stays.
TEST_P(SalesPrint, PrepaymentReceiptFollowsTheCommittedPrepayment)
{
    OrderStoreHooks hooks;
    hooks.ask_prepayment = [](order_header_struct& header, const order_table_type&) {
        header.payment_id = 1;  // cash
        header.sum_from_client = 5000;
        return true;
    };
    set_order_store_hooks(hooks);
    const auto prepay = [this](int id) {
        QSqlQuery q(db());
        q.prepare("SELECT id AS order_id,printed,closed,sumfromclient FROM d_order WHERE id=?");
        q.addBindValue(id);
        EXPECT_TRUE(q.exec() && q.next());
        return TDM_WORK_BASE::instance().prePayOrder(q);
    };

    const int id = save(cafe_lines());
    const prepayment_result paid = prepay(id);
    EXPECT_TRUE(paid.recorded) << paid.error.toStdString();
    EXPECT_EQ(paid.error, QString());
    const QStringList bills = documents(demo::bill_printer);
    ASSERT_EQ(bills.size(), 1);
    EXPECT_TRUE(bills[0].contains("Предоплата по счету №: 1")) << bills[0].toStdString();
    EXPECT_TRUE(bills[0].contains("Внесено: 5000.00")) << bills[0].toStdString();
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();

    workplace_config.default_printer_final = "Нет_такого_принтера";
    const int second = save(cafe_lines());
    const prepayment_result unprinted = prepay(second);
    EXPECT_TRUE(unprinted.recorded);
    const QString reason = "Печать чека об предоплате! Принтер: \"Нет_такого_принтера\" не найден в системе!";
    EXPECT_EQ(unprinted.error, "Предоплата сохранена, но произошла ошибка при печати чека предоплаты! " + reason);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the payment window tells the cashier";
    EXPECT_EQ(db_test::scalar(db(), "SELECT sumfromclient FROM d_order WHERE id=?", {second}).toDouble(), 5000);
}

// A caller inside its own open transaction: the rows are not committed, so no other connection
// sees them; the documents print on the caller's connection.
TEST_P(SalesPrint, InsideAnOpenTransactionPrintsTheUncommittedLines)
{
    order_table_type lines = cafe_lines();
    order_header_struct header;
    header.employee_id = app_state.employee_id;
    header.idap = app_state.idap;
    header.wpid = app_state.wpid;
    recalc_order(header, lines);
    ASSERT_TRUE(begin_transaction());
    const int id = TDM_WORK_BASE::instance().save_to_base(header, lines).id;
    ASSERT_NE(id, 0);
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    ASSERT_TRUE(commit_transaction());

    EXPECT_EQ(documents(demo::kitchen_printer).size(), 1);
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);
    EXPECT_EQ(unprinted_lines(id), 0);
}

// Failures give the reason (the caller shows it), never undo the save and leave the lines for the next try.
TEST_P(SalesPrint, PrinterFailuresGiveTheReasonAndTheOrderStaysSaved)
{
    const QString kitchen_stop = "Произошла ошибка при печати подзаказника\\отказника, предупредите повара! ";
    const QString bill_stop = "Печать счета на оплату! ";
    const QString kitchen_folder = folder(demo::kitchen_printer);
    const struct Case {
        const char* name;
        std::function<void()> break_it;
        bool kitchen;   // kitchen tickets, else the pre-bill
        QString reason;  // empty: only its beginning is known (the kind's prefix)
        int unprinted;   // lines left for the next attempt
    } cases[] = {
        {"unwritable kitchen folder",
         [&] {
             QDir().mkpath(QFileInfo(kitchen_folder).path());
             QFile f(kitchen_folder);
             f.open(QIODevice::WriteOnly);
         },
         true, kitchen_stop + "Не удалось создать папку " + kitchen_folder, 2},
        {"unknown kitchen printer and fall-back",
         [&] {
             run("UPDATE s_printers SET sysname='Нет_такого_принтера' WHERE id=1");
             workplace_config.default_printer_sub = "Нет_запасного_принтера";
         },
         true, kitchen_stop + "Принтер: \"Нет_запасного_принтера\" не найден в системе!", 2},
        {"unknown bill printer", [] { workplace_config.default_printer = "Нет_такого_принтера"; }, false,
         bill_stop + "Принтер: \"Нет_такого_принтера\" не найден в системе!", 0},
        {"bill folder outside the program folder", [] { workplace_config.default_printer = "pdf:../bills"; }, false,
         bill_stop + "Папка принтера задана неверно: \"pdf:../bills\"", 0},
        {"missing template", [&] { QFile::remove(dir_.file("reports")); }, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = save(cafe_lines());
        const QStringList messages_before = prompts_.messages();
        c.break_it();
        const QString reason = c.kitchen ? docs().print_sub_ord(id, db(), "sub") : docs().print_order(id, db());
        if (c.reason.isEmpty())
            EXPECT_TRUE(reason.startsWith(bill_stop) && reason.size() > bill_stop.size()) << reason.toStdString();
        else
            EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(prompts_.messages().mid(messages_before.size()), QStringList{}) << "the caller shows the reason";
        EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 6750);
        EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM t_order WHERE orderid=?", {id}).toInt(), 3);
        if (c.kitchen) {
            EXPECT_EQ(unprinted_lines(id), c.unprinted);
            // The bar still got its ticket.
            EXPECT_TRUE(documents(demo::bar_printer).last().contains("Капучино"));
        }
        // Mend what the case broke.
        QFile::remove(kitchen_folder);
        run("UPDATE s_printers SET sysname=? WHERE id=1", {demo::kitchen_printer});
        run("UPDATE t_order SET printed=1 WHERE orderid=?", {id});
        workplace_config.default_printer = demo::bill_printer;
        workplace_config.default_printer_sub.clear();
    }
    EXPECT_TRUE(documents(demo::bill_printer).isEmpty());
}

// An ESC/POS kitchen printer that takes the connection and then stalls: the window thread goes on
// handling events until the timeout, the saved order keeps its kitchen lines, the bar gets its
// ticket, and the next try prints them once the printer works again.
TEST_P(SalesPrint, AStalledEscposKitchenPrinterKeepsTheWindowAliveAndTheLinesForTheNextTry)
{
    QTemporaryDir printers;
    EscposModelRunner kitchen(printers.filePath("kitchen"));
    ASSERT_TRUE(set_local_setting(escpos::timeout_setting, "600"));
    run("UPDATE s_printers SET sysname=? WHERE id=1", {kitchen.printer_name()});
    kitchen.set_stall(true);
    const int id = save(cafe_lines());

    int window_events = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&window_events] { ++window_events; });
    tick.start(50);
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"),
              "Произошла ошибка при печати подзаказника\\отказника, предупредите повара! Нет связи с принтером \"" +
                  kitchen.printer_name() + "\": нет ответа за 0.6 с");
    tick.stop();
    EXPECT_GE(window_events, 6) << "the window thread waited in its event loop, not on the printer";
    EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 6750);
    EXPECT_EQ(unprinted_lines(id), 2);
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);
    EXPECT_TRUE(kitchen.documents().isEmpty());

    kitchen.set_stall(false);
    EXPECT_EQ(docs().print_sub_ord(id, db(), "sub"), "");
    EXPECT_EQ(kitchen.documents().size(), 1);
    EXPECT_EQ(unprinted_lines(id), 0);
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);
}

// A waiter sells with taps: "Назад" saves the order and sends its lines to the kitchen and the bar;
// "Печать счета" prints the pre-bill and nothing for the kitchen twice. A blocked printer is told
// after the service's own message, and the order stays saved.
TEST_P(SalesPrint, WaiterSavesAndPreBillsThroughTheWindow)
{
    set_local_setting("showModal", "1");
    app_state.interface_code = 3;
    workplace_config.printsubord = 1;
    workplace_config.printorder = 1;

    const int id = in_sales_window(sales_mode_new, 0, [](TFM_SALES* w) {
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        tap_menu(w, "Капучино");
        tap_menu(w, "Все");
        tap_menu(w, "Выпечка");
        tap_menu(w, "Самса");
        tap(named<QPushButton>(w, "btn_back"));
    });
    ASSERT_GT(id, 0);
    QStringList kitchen = documents(demo::kitchen_printer);
    QStringList bar = documents(demo::bar_printer);
    ASSERT_EQ(kitchen.size(), 1);
    ASSERT_EQ(bar.size(), 1);
    EXPECT_TRUE(kitchen[0].contains("1 Самса 1")) << kitchen[0].toStdString();
    EXPECT_FALSE(kitchen[0].contains("Капучино"));
    EXPECT_TRUE(bar[0].contains("1 Капучино 2")) << bar[0].toStdString();
    EXPECT_TRUE(documents(demo::bill_printer).isEmpty());

    EXPECT_EQ(in_sales_window(sales_mode_show, id, [](TFM_SALES* w) { tap(named<QPushButton>(w, "btn_print")); }), id);
    const QStringList bills = documents(demo::bill_printer);
    ASSERT_EQ(bills.size(), 1);
    for (const char* s : {"Счет №: 1", "Капучино", "Самса", "Итого: 2250"})
        EXPECT_TRUE(bills[0].contains(QString::fromUtf8(s))) << s << "\n" << bills[0].toStdString();
    EXPECT_EQ(documents(demo::kitchen_printer).size(), 1);
    EXPECT_EQ(documents(demo::bar_printer).size(), 1);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();

    // The bar's folder is taken by a file: the bar ticket fails, the kitchen still gets its own.
    const QString bar_folder = folder(demo::bar_printer);
    ASSERT_TRUE(QDir(bar_folder).removeRecursively());
    QFile blocker(bar_folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int second = in_sales_window(sales_mode_new, 0, [](TFM_SALES* w) {
        tap_menu(w, "Напитки");
        tap_menu(w, "Капучино");
        tap_menu(w, "Все");
        tap_menu(w, "Выпечка");
        tap_menu(w, "Самса");
        tap(named<QPushButton>(w, "btn_back"));
    });
    ASSERT_GT(second, 0);
    EXPECT_EQ(prompts_.messages(),
              (QStringList{"Произошла ошибка при печати подзаказника\\отказника, предупредите повара! Не удалось создать папку " +
                               bar_folder,
                           "Счет был сохранен, но произошла ошибка при печати подзаказника!"}));
    EXPECT_EQ(documents(demo::kitchen_printer).size(), 2);
    EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_order WHERE orderid=?", {second}).toInt(), 2);
    EXPECT_EQ(unprinted_lines(second), 1);  // the cappuccino waits for the bar printer
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesPrint, ::testing::Values("sqlite", "mysql"), EngineName());
