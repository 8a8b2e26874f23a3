// Cash slips, document requests, stickers, session tickets and printing off the window thread.
#include "print_fixture.h"

#include "sales/order_model.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QRegularExpression>

using SlipPrint = PrintTest;

TEST_P(SlipPrint, CashSlipShowsItsArgumentsLiterally)
{
    // Bracketed and quoted arguments must appear literally. "add" prints a receipt slip and "take"
    // a withdrawal, and amounts get two decimals, so "1500.5" prints as 1500.50. Both slips go to
    // the system printer folder in call order.
    auto& p = TDM_PRINT::instance();
    EXPECT_EQ(p.print_cash_operation("add", "ТОО \"Пристань\"", "[client]", "5000", "Иванова Анна", "размен '[note]'", "12",
                                     "Размен"),
              "");
    EXPECT_EQ(p.print_cash_operation("take", "ТОО", "Банк", "1500.5", "Петров", "", "13", "Инкассация"), "");
    const QStringList docs = files("system");
    ASSERT_EQ(docs.size(), 2);
    const QString in = pdf_text::squeezed(pdf_text::of_file(docs.at(0)));
    for (const char* s : {"ТОО \"Пристань\"", "Поступление денежных средств № 12", "Основание: Размен",
                          "Контрагент: [client]", "Сумма: 5000.00", "Комментарий: размен '[note]'"})
        EXPECT_TRUE(in.contains(QString::fromUtf8(s))) << s << "\n" << in.toStdString();
    const QString out = pdf_text::squeezed(pdf_text::of_file(docs.at(1)));
    EXPECT_TRUE(out.contains("Изъятие денежных средств № 13")) << out.toStdString();
    EXPECT_TRUE(out.contains("Сумма: 1500.50")) << out.toStdString();

    // Pointing the system printer at an unknown name makes the call return the printer error.
    TDM_PRINT::instance().default_system_printer = "Нет_такого";
    EXPECT_EQ(p.print_cash_operation("add", "", "", "1", "", "", "14", ""), "Принтер: \"Нет_такого\" не найден в системе!");
    EXPECT_TRUE(prompts_.messages().isEmpty());  // a slip that cannot print only leaves a log line
}

TEST_P(SlipPrint, DocumentRequestListsTheRequestedLines)
{
    // The employee line comes from app_state. The lines are numbered from 1 with count, price and
    // sum as money, and the total is taken from header.total_sum rather than summed from the rows.
    app_state.employee_name = "Иванова Анна";
    order_header_struct header;
    header.total_sum = 740;
    report::Dataset mem;
    mem.columns = {"item_name", "count", "price", "summa"};
    mem.rows = {{"Борщ", 2, 250.0, 500.0}, {"Морс", 3, 80.0, 240.0}};
    EXPECT_EQ(TDM_PRINT::instance().print_doc_request("R-5", "ООО \"Ромашка\"", header, mem), "");
    const QString text = only_document("system");
    for (const char* s : {"Запрос документов № R-5", "Сотрудник: Иванова Анна", "Клиент: ООО \"Ромашка\"",
                          "1 Борщ 2 250.00 500.00", "2 Морс 3 80.00 240.00", "Всего: 740.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST_P(SlipPrint, StickersByLayoutPriceSourceAndPageCount)
{
    // Item 1 gets a barcode, an article and a description, and extra barcode 9 leads to item 2.
    // Item 1 has prices 270 and 310 for price types 3 and 4, and item 2 costs 320 on menu 6. With
    // old_price_id 4, layout 1 shows 310 as the old price beside the type 3 price of 270. A pages
    // value of 0 still gives one page, while 2 gives two. An unknown barcode prints nothing and is
    // not an error.
    ASSERT_EQ(exec("UPDATE s_items SET mainShtrih='4601234567893', articul='A-77', description='Свекла, капуста' WHERE id=1"), "");
    ASSERT_EQ(exec("INSERT INTO s_shtrih (id,itemid,shtrih) VALUES (9,2,'2100002000003')"), "");
    ASSERT_EQ(exec("INSERT INTO r_prices_types (id,itemid,pricetypeid,price) VALUES (1,1,3,270),(2,1,4,310)"), "");
    ASSERT_EQ(exec("INSERT INTO t_menu_items (id,menuid,itemid,price) VALUES (1,6,2,320)"), "");
    workplace_config.old_price_id = 4;
    workplace_config.menu_id = 6;
    const struct {
        const char* name;
        int b_id;
        const char* type;
        int layout;
        int price_type;
        int pages;
        QStringList shown;
        QStringList hidden;
        int page_count;
    } cases[] = {
        {"price type", 1, "items", 0, 3, 0, {"Борщ", "Арт.: A-77", "Свекла, капуста", "270.00", "4601234567893"}, {"Старая"}, 1},
        {"old price", 1, "items", 1, 3, 2, {"Старая цена:310", "270.00"}, {}, 2},
        {"menu price by barcode", 9, "barcode", 2, 3, 0, {"Плов", "320.00", "2100002000003"}, {"Арт."}, 1},
        {"no such barcode", 99, "barcode", 0, 3, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(TDM_PRINT::instance().print_sticker(c.b_id, c.type, printer(name), c.layout, c.pages, c.price_type), "");
        ASSERT_EQ(files(name).size(), c.page_count ? 1 : 0);
        if (!c.page_count)
            continue;
        const QString text = pdf_text::squeezed(pdf_text::of_file(files(name).first()));
        for (const QString& s : c.shown)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        for (const QString& s : c.hidden)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
        // pdfinfo confirms the page count the sticker asked for.
        QProcess info;
        info.start("pdfinfo", {files(name).first()});
        info.waitForFinished();
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QString("Pages:\\s+%1\n").arg(c.page_count))));
    }
    // Without a menu the item's own price is printed.
    workplace_config.no_menu = true;
    // Without a menu the item's own price, 300.00, is printed instead of the menu price of 320.
    EXPECT_EQ(TDM_PRINT::instance().print_sticker(9, "barcode", printer("own"), 2, 0, 0), "");
    EXPECT_TRUE(only_document("own").contains("300.00"));
}

TEST_P(SlipPrint, SessionTicketCarriesTheOrderBarcode)
{
    EXPECT_EQ(TDM_PRINT::instance().print_tarif_barcode(order_id), "");
    const QString text = only_document("final");
    for (const char* s : {"Сессия № 17", "к окну", "2000000000176"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // An order that does not exist returns the error text instead of printing.
    EXPECT_EQ(TDM_PRINT::instance().print_tarif_barcode(4242), "Счет не найден.");
}

TEST_P(SlipPrint, BackgroundJobPrintsOnItsOwnConnection)
{
    auto& p = TDM_PRINT::instance();
    // The job gets its own connection, different from the window thread's, and wait() returns the
    // string the job returned.
    const auto f = p.run_in_background([&p](const QSqlDatabase& con) {
        EXPECT_NE(con.connectionName(), TDM_BASE::instance().dbConnect().connectionName());
        return p.print_order(order_id, con);
    });
    EXPECT_EQ(f->wait(), "");
    QCoreApplication::processEvents();  // the journal line is written on this thread
    EXPECT_TRUE(only_document("pre").contains("Счет №: 17"));
    EXPECT_EQ(journal(log_print_bill).size(), 1);
}

// The window thread reloads the configuration after a synchronisation, perhaps while a job runs.
TEST_P(SlipPrint, BackgroundJobKeepsTheConfigurationItStartedWith)
{
    // The semaphores hold the job after it starts until the configuration has been replaced. The
    // job still prints to "pre" with the configuration it began with, and nothing reaches the new
    // printer.
    QSemaphore started, go_on;
    auto& p = TDM_PRINT::instance();
    const auto f = p.run_in_background([&](const QSqlDatabase& con) {
        started.release();
        go_on.acquire();
        return p.print_order(order_id, con);
    });
    started.acquire();
    workplace_config = WorkplaceConfig{};
    workplace_config.default_printer = printer("reloaded");
    go_on.release();
    EXPECT_EQ(f->wait(), "");
    EXPECT_TRUE(only_document("pre").contains("Счет №: 17"));
    EXPECT_TRUE(files("reloaded").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SlipPrint, ::testing::Values("sqlite", "mysql"), EngineName());
