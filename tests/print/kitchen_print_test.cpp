// Kitchen tickets: one per kitchen printer, fall-back printers, printed marks, refusals.
#include "print_fixture.h"

#include "core/program_log.h"
#include "data/action_journal.h"

using KitchenPrint = PrintTest;

TEST_P(KitchenPrint, EachPrinterGetsItsLinesAndOnlyPrintedLinesAreMarked)
{
    // A single call prints both divisions; the empty result means no printer failed.
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");

    const QString kitchen = only_document("kitchen");
    // A note follows the dish as the sales window shows it.
    for (const char* s : {"Заказ по счету № 17", "Сотрудник: Иванова Анна", "Стол: Стол 5", "--- Кухня ---", "1 Борщ 2",
                          "2 Плов(без лука) 1", "3 Суп дня (Бизнес-ланч) 1"})
        EXPECT_TRUE(kitchen.contains(QString::fromUtf8(s))) << s << "\n" << kitchen.toStdString();
    EXPECT_FALSE(kitchen.contains("Морс"));
    // Only the combo's parts appear on the ticket, each followed by the combo's name in brackets.
    EXPECT_FALSE(kitchen.contains("Бизнес-ланч 1"));  // the combo itself is not cooked

    // The bar printer "\\server\bar" is installed neither by that name nor as "bar": the "sub" printer takes it.
    const QString bar = only_document("sub");
    for (const char* s : {"--- Бар ---", "1 Морс 3", "2 Компот (Бизнес-ланч) 1"})
        EXPECT_TRUE(bar.contains(QString::fromUtf8(s))) << s << "\n" << bar.toStdString();
    // Three log lines trace the fall-back: the full name is not found, the short name "bar" is
    // tried, and then the default is used.
    EXPECT_EQ(db_test::log_lines_starting("Принтер: \"\\\\server\\bar\""),
              QStringList{"Принтер: \"\\\\server\\bar\" не найден в системе!"});
    EXPECT_EQ(db_test::log_lines_starting("Попытка найти принтер:"), QStringList{"Попытка найти принтер:\"bar\" системе!"});
    EXPECT_EQ(db_test::log_lines_starting("Использовался принтер по умолчанию!"),
              QStringList{"Использовался принтер по умолчанию! Не найден \"bar\" в системе!"});

    // The combo line gets its mark as well, although it is not on the ticket itself.
    for (int line : {borsch_, pilaf_, mors_, lunch_, soup_, compote_})
        EXPECT_EQ(printed_mark(line), 1) << line;
    EXPECT_EQ(printed_mark(bread_), 0);  // its division has no printer

    // One journal entry covers both printers' lines.
    const QStringList lines = journal(log_print_sub_order);
    ASSERT_EQ(lines.size(), 1);
    // Entries are joined with "\r\n", each in the form "<name> X <quantity>; <division>".
    EXPECT_TRUE(lines.first().startsWith("Печать подзаказника счета №17\r\nСодержимое: \r\nБорщ X 2; Кухня\r\n"));
    EXPECT_TRUE(lines.first().contains("Морс X 3; Бар\r\n")) << lines.first().toStdString();

    // Nothing new: nothing printed, nothing journaled.
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    EXPECT_EQ(files("kitchen").size(), 1);
    EXPECT_EQ(files("sub").size(), 1);
    EXPECT_EQ(journal(log_print_sub_order).size(), 1);
}

TEST_P(KitchenPrint, APrinterFolderFromTheBackOfficeStaysInTheProgramFolder)
{
    QTemporaryDir elsewhere;
    // An absolute folder outside the test and a "../" path are both refused as not installed.
    for (const QString& name : {QStringLiteral("pdf:") + elsewhere.path(), QStringLiteral("pdf:../kitchen")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(exec("UPDATE s_printers SET sysname=? WHERE id=1", {name}), "");
        // Resetting the marks makes the second pass print the same lines again.
        ASSERT_EQ(exec("UPDATE t_order SET printed=0 WHERE orderid=?", {order_id}), "");
        ProgramLog::instance().clear();
        ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
        EXPECT_EQ(db_test::log_lines_starting("Принтер: \"" + name),
                  QStringList{"Принтер: \"" + name + "\" не найден в системе!"});
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
        // The kitchen's lines went to the "sub" printer of the local settings.
        bool kitchen_lines_on_sub = false;
        // The "sub" files pile up over the passes, so the search checks every one of them.
        for (const QString& f : files("sub"))
            kitchen_lines_on_sub = kitchen_lines_on_sub || pdf_text::squeezed(pdf_text::of_file(f)).contains("1 Борщ 2");
        EXPECT_TRUE(kitchen_lines_on_sub);
    }
    EXPECT_TRUE(files("kitchen").isEmpty());
}

TEST_P(KitchenPrint, RefusalPrintsAndMarksOnlyNegativeLines)
{
    // Marking the existing lines first leaves only the three lines added below to consider.
    ASSERT_EQ(exec("UPDATE t_order SET printed=1 WHERE orderid=?", {order_id}), "");
    const int refused = add_line(1, -1, 250, 1);
    const int added = add_line(2, 2, 300, 1);
    // The last argument is printed=-1: a correction line for the bar, quantity -1.
    const int correction = add_line(3, -1, 80, 2, 0, {}, -1);

    // In "refuse" mode only the unprinted negative kitchen line is printed; the positive one is
    // left for later.
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "refuse"), "");
    const QString ticket = only_document("kitchen");
    EXPECT_TRUE(ticket.contains("ОТКАЗ по счету № 17")) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains("1 Борщ -1")) << ticket.toStdString();
    EXPECT_FALSE(ticket.contains("Плов"));
    EXPECT_EQ(printed_mark(refused), 1);
    EXPECT_EQ(printed_mark(added), 0);
    EXPECT_EQ(printed_mark(correction), -1);  // a correction line is never printed nor marked
    // The bar's only negative line is the correction, so the fall-back prints nothing.
    EXPECT_TRUE(files("sub").isEmpty());

    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    // The second kitchen file is the later "sub" print, which holds just the added pilaf.
    ASSERT_EQ(files("kitchen").size(), 2);
    const QString later = pdf_text::squeezed(pdf_text::of_file(files("kitchen").last()));
    EXPECT_TRUE(later.contains("1 Плов 2")) << later.toStdString();
    EXPECT_FALSE(later.contains("Борщ"));
    EXPECT_EQ(printed_mark(added), 1);
}

TEST_P(KitchenPrint, EveryFailedPrinterIsInTheReasonOneLineEach)
{
    // A plain file stands where the fall-back's folder would have to be created, so any print
    // through it fails.
    QFile blocker(dir_.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    workplace_config.default_printer_sub = "pdf:" + dir_.file("blocker");  // the fall-back of both
    // With the kitchen printer unknown, both divisions fall back to the blocked folder, giving two
    // failures joined by "\r\n".
    ASSERT_EQ(exec("UPDATE s_printers SET sysname='Нет_такого_принтера' WHERE id=1"), "");
    const QString failure = "Произошла ошибка при печати подзаказника\\отказника, предупредите повара! "
                            "Не удалось создать папку " + dir_.file("blocker");
    EXPECT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), failure + "\r\n" + failure);
    EXPECT_EQ(db_test::log_lines_starting(failure).size(), 2);
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window shows the returned reason";
    // Neither division's lines are marked after its printer fails.
    EXPECT_EQ(printed_mark(borsch_), 0);
    EXPECT_EQ(printed_mark(mors_), 0);
}

TEST_P(KitchenPrint, AFailedPrinterKeepsItsLinesForTheNextAttempt)
{
    QFile blocker(dir_.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Only the bar goes to the fall-back here; the kitchen's own folder still works and its lines
    // are marked.
    workplace_config.default_printer_sub = "pdf:" + dir_.file("blocker");  // the bar's fall-back cannot write
    const QString stop = "Произошла ошибка при печати подзаказника\\отказника, предупредите повара! ";
    EXPECT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"),
              stop + "Не удалось создать папку " + dir_.file("blocker"));
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window shows the returned reason";
    EXPECT_EQ(files("kitchen").size(), 1);
    EXPECT_EQ(printed_mark(borsch_), 1);
    EXPECT_EQ(printed_mark(mors_), 0);
    EXPECT_EQ(printed_mark(compote_), 0);

    workplace_config.default_printer_sub = printer("sub");
    // The retry prints only the bar's still-unmarked lines to the restored "sub" folder.
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    EXPECT_TRUE(only_document("sub").contains("1 Морс 3"));
    EXPECT_EQ(printed_mark(mors_), 1);
}

TEST_P(KitchenPrint, NarrowTicketAndClientInsteadOfEmployee)
{
    workplace_config.paper_58 = true;
    workplace_config.sub_order_emp_client = true;
    // With these settings the ticket shows the client from s_clients and the guest count of 4 from
    // d_order in place of the employee.
    workplace_config.print_guest_count = 1;
    ASSERT_EQ(TDM_PRINT::instance().print_sub_ord(order_id, db(), "sub"), "");
    const QString ticket = only_document("kitchen");
    for (const char* s : {"Заказ по счету № 17", "Клиент: ООО \"Ромашка\" [VIP]", "Кол-во гостей: 4", "1 Борщ 2"})
        EXPECT_TRUE(ticket.contains(QString::fromUtf8(s))) << s << "\n" << ticket.toStdString();
    EXPECT_FALSE(ticket.contains("Сотрудник"));
}

INSTANTIATE_TEST_SUITE_P(Engines, KitchenPrint, ::testing::Values("sqlite", "mysql"), EngineName());
