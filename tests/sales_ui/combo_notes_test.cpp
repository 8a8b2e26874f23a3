// Combos, notes and the order's comment as the cashier and the waiter reach them: the combo window,
// the note pick list, the typed note, the comment window and the materials button, tapped on the
// sales window; what the kitchen ticket and the stored order make of them.
#include "sales_fixture.h"

#include "support/pdf_text.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_printers.h"
#include "print/order_documents_print.h"
#include "print/print_target.h"
#include "sales/order_store.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/combo_window.h"
#include "sales_ui/order_note_window.h"
#include "sales_ui/sales_window.h"
#include "support/ui_test_support.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>

#include <memory>

namespace {

// Id of the soup that SetUp adds at a price of 1000 on the kitchen division; the tests reach it
// through the menu by its name.
constexpr int soup = 135;

// The combo and sales windows show their counts and totals as label text, read here by object
// name.
QString label(QWidget* w, const char* name) { return named<QLabel>(w, name)->text(); }

// Each chosen row as "name=price" from the first two columns; a pastry shows its own price plus
// the 50 the combo adds, for example "Самса=350".
QStringList chosen(TFM_COMBO* combo)
{
    auto* grid = named<QTableWidget>(combo, "grid_chosen");
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->item(r, 0)->text() + "=" + grid->item(r, 1)->text();
    return rows;
}

void tap_in(QWidget* w, const char* name) { tap(named<QPushButton>(w, name)); }

// Selects a row of the pick list and taps "Принять".
void pick_row(TFM_MULTIPLE_CHOOSE_DISC_ITEM* list, int row)
{
    auto* grid = named<QTableWidget>(list, "grid");
    // An ASSERT in this void helper returns from pick_row only; accept is then never tapped.
    ASSERT_LT(row, grid->rowCount());
    // A click in the centre of the row's first cell selects the row through the grid's own mouse
    // handling before accept reads the selection.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
    tap_in(list, "btn_accept");
}

}  // namespace

class ComboNotesTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The soup is printed on the kitchen division and shown in the menu, so tapping it adds a
        // line that goes on a kitchen ticket.
        run("INSERT INTO s_items (id,parentid,isgroup,name,search_item_name,price,i_printer,i_useInMenu,mark_deleted,idout) "
            "VALUES (?,4,0,'Суп','СУП',1000,?,1,0,'135')",
            {soup, demo::kitchen_division});
        // Links the reports folder into the test directory, so printing the order documents finds
        // its report files.
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        workplace_config.default_printer = demo::bill_printer;
        install_order_documents_print();
        // The local setting showModal is set to "1" for every test in the suite.
        set_local_setting("showModal", "1");
    }
    void TearDown() override
    {
        // Removes the printing that SetUp installed, so later tests print no documents.
        set_order_documents(nullptr);
        SalesFixture::TearDown();
    }

    // The sales window at 1024×768 on the screen in the given interface.
    std::unique_ptr<TFM_SALES> show_sales_window(int interface_code)
    {
        // The interface is set before the window is built; these tests use 4 for fast food and 6
        // for the salon.
        app_state.interface_code = interface_code;
        auto w = std::make_unique<TFM_SALES>(deferred_);
        EXPECT_TRUE(w->init_form());
        w->show_btns();
        w->resize(1024, 768);
        w->show();
        QApplication::processEvents();
        return w;
    }
    QStringList kitchen_tickets(const QString& printer) const
    {
        // One text per PDF in the printer's folder, so the list size counts the tickets that
        // printer received.
        QStringList texts;
        for (const QString& f : pdf_text::pdf_files(print_target::pdf_folder(printer)))
            texts << pdf_text::squeezed(pdf_text::of_file(f));
        return texts;
    }

    MemoryDeferredOrders deferred_;
};

// "Комбо обед": a drink (one, cola by default) and one or two pastries at 50 on top. The waiter
// swaps the drink, takes two pastries, is stopped at a third, and orders two combos; the saved
// order keeps its parts on screen and in the kitchen, and its sums agree.
TEST_P(ComboNotesTest, WaiterSellsTwoLunchCombosAndTheKitchenGetsTheirParts)
{
    workplace_config.printsubord = 1;
    // Interface 3 is the waiter, the same code the certificate cases refuse.
    app_state.interface_code = 3;
    // in_sales_window returns the id of the order saved when the window is left with btn_back.
    const int id = in_sales_window(sales_mode_new, 0, [this](TFM_SALES* w) {
        tap_menu(w, "Комбо");
        ModalWatchdog watchdog(10000);
        // Registered before the "Комбо обед" tap, which opens the combo window modally and returns
        // only after it closes.
        when_modal<TFM_COMBO>([this](TFM_COMBO* combo) {
            EXPECT_EQ(label(combo, "lbl_caption"), "Выбор комбо элементов для товара: Комбо обед");
            EXPECT_EQ(chosen(combo), QStringList{"Кока-кола 0,5=400"}) << "the drink's default";
            EXPECT_EQ(label(combo, "lbl_need"), "Необходимо: 1");
            EXPECT_EQ(label(combo, "lbl_may"), "Возможно: 1");
            EXPECT_EQ(label(combo, "lbl_chosen"), "Выбрано: 1");
            EXPECT_EQ(label(combo, "lbl_total"), "Итого: 400");

            // Accept is refused while the pastry group has none of its minimum of one, and the
            // message names the group with its count.
            tap_in(combo, "btn_accept");
            EXPECT_EQ(prompts_.messages().value(0),
                      "Не выбраны товары в группе(ах) на минимальное количество\r\n\"Выпечка\" : 0 из 1\r\n");
            // The drink group holds one pick, so Айран replaces the cola and the pick count stays
            // at one.
            tap_in(combo, "btn_choice_1");  // Айран takes the cola's place
            tap_in(combo, "btn_group_1");
            EXPECT_EQ(label(combo, "lbl_may"), "Возможно: 2");
            tap_in(combo, "btn_choice_0");  // Самса 300 + 50
            tap_in(combo, "btn_choice_1");  // Бауырсақ 250 + 50
            // The third pastry goes over the group's limit of two; the message appears and the
            // chosen list does not change.
            tap_in(combo, "btn_choice_2");
            EXPECT_EQ(prompts_.messages().value(1), "Нельзя выбрать товара больше чем доступное количество!");
            EXPECT_EQ(chosen(combo), (QStringList{"Айран=300", "Самса=350", "Бауырсақ=300"}));
            // 300 for Айран, 350 and 300 for the two pastries, which makes 950.
            EXPECT_EQ(label(combo, "lbl_total"), "Итого: 950");
            prompts_.type("2");
            // btn_count takes the number of combos from the keypad ("2") and closes the window
            // with the combo added.
            tap_in(combo, "btn_count");
        });
        tap_menu(w, "Комбо обед");
        ASSERT_EQ(w->order().order_table().size(), 1);
        const order_table_struct& line = w->order().order_table().first();
        EXPECT_EQ(line.item_name, "Комбо обед (Айран,Самса,Бауырсақ)");
        EXPECT_EQ(line.count, 2);
        EXPECT_EQ(line.price, 950);
        // Two combos at 950 each make 1900.
        EXPECT_EQ(line.sum, 1900);
        ASSERT_EQ(line.complex_array.size(), 3);
        // Each part takes the combo's count, so its sum is twice its own price.
        for (const complex_array& part : line.complex_array) {
            EXPECT_EQ(part.count, 2);
            EXPECT_EQ(part.sum, 2 * part.price);
        }
        EXPECT_EQ(label(w, "lbl_total"), "Итого: 1900.00");
        tap(named<QPushButton>(w, "btn_back"));
    });
    ASSERT_GT(id, 0);
    // An empty answer means the stored line sums agree with the order's totals.
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(id), "");
    // The three parts are stored as child rows (parentid not 0) whose sale sums add up to the
    // combo's 1900.
    EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM t_order WHERE orderid=? AND parentid<>0", {id}).toInt(), 3);
    EXPECT_EQ(db_test::scalar(db(), "SELECT SUM(salesum) FROM t_order WHERE orderid=? AND parentid<>0", {id}).toDouble(), 1900);

    const QStringList kitchen = kitchen_tickets(demo::kitchen_printer);
    const QStringList bar = kitchen_tickets(demo::bar_printer);
    ASSERT_EQ(kitchen.size(), 1);
    ASSERT_EQ(bar.size(), 1);
    // Each part goes to the printer of its own item, with the combo's name in brackets: the
    // pastries to the kitchen and Айран to the bar.
    EXPECT_TRUE(kitchen[0].contains("Самса (Комбо обед) 2")) << kitchen[0].toStdString();
    EXPECT_TRUE(kitchen[0].contains("Бауырсақ (Комбо обед) 2")) << kitchen[0].toStdString();
    EXPECT_TRUE(bar[0].contains("Айран (Комбо обед) 2")) << bar[0].toStdString();
    // Every part row is marked printed, so saving the order again does not resend it.
    EXPECT_EQ(db_test::scalar(db(), "SELECT COUNT(*) FROM t_order WHERE orderid=? AND printed=0 AND parentid<>0", {id}).toInt(), 0);

    // Reopened, the combo shows its parts and the order still saves with agreeing sums.
    EXPECT_EQ(in_sales_window(sales_mode_show, id, [](TFM_SALES* w) {
                  // The reopened order still shows one line, whose name lists the combo and all
                  // its parts.
                  ASSERT_EQ(w->order().order_table().size(), 1);
                  const QString name = w->order().order_table().first().item_name;
                  for (const char* part : {"Комбо обед", "Айран", "Самса", "Бауырсақ"})
                      EXPECT_TRUE(name.contains(QString::fromUtf8(part))) << name.toStdString();
                  // A plain Айран added on reopening makes the stored order total 2400, that is
                  // the combo's 1900 plus 500.
                  tap_menu(w, "Напитки");
                  tap_menu(w, "Айран");
                  tap(named<QPushButton>(w, "btn_back"));
              }),
              id);
    EXPECT_EQ(TDM_WORK_BASE::instance().check_sum(id), "");
    EXPECT_EQ(db_test::scalar(db(), "SELECT totalsum FROM d_order WHERE id=?", {id}).toDouble(), 2400);
    // Still one kitchen ticket: the saved combo's parts were not printed again.
    EXPECT_EQ(kitchen_tickets(demo::kitchen_printer).size(), 1) << "the combo's parts went once";
}

// The grill set opens with both defaults; the beef is on the stop list; a quantity that is no number
// keeps the window; cancelled, nothing is added.
TEST_P(ComboNotesTest, StoppedPicksAndUnreadableQuantitiesKeepTheComboWindowOpen)
{
    const auto window = show_sales_window(4);
    tap_menu(window.get(), "Комбо");
    ModalWatchdog watchdog(10000);
    bool closed_by_cancel = false;
    when_modal<TFM_COMBO>([&](TFM_COMBO* combo) {
        // The grill set opens with both groups' default picks already chosen.
        EXPECT_EQ(chosen(combo), (QStringList{"Шашлык=2000", "Айран=300"}));
        // The beef is on the stop list, so the pick is refused with a message and the chosen list
        // stays as it was.
        tap_in(combo, "btn_choice_2");
        EXPECT_EQ(prompts_.messages().value(0), "\"Шашлык из говядины\" находится в стоп-листе!");
        EXPECT_EQ(chosen(combo), (QStringList{"Шашлык=2000", "Айран=300"}));
        // The quantity is refused while any group is below its minimum.
        tap_in(combo, "btn_count");
        EXPECT_EQ(prompts_.messages().value(1), "В какой то из групп не выбрано товара на минимальное количество!");
        tap_in(combo, "btn_group_2");
        tap_in(combo, "btn_choice_1");  // Винегрет 500 + 100
        // A quantity that is no whole number is refused and the window stays open.
        prompts_.type("два");
        tap_in(combo, "btn_count");
        EXPECT_EQ(prompts_.messages().value(2), "\"два\" не является целым числом!");
        EXPECT_TRUE(combo->isVisible());
        // A keypad answer of "0" closes nothing and adds no message: the count of three and the
        // picks stay.
        prompts_.type("0");  // the keypad closed without a number: the picks stay
        tap_in(combo, "btn_count");
        EXPECT_TRUE(combo->isVisible());
        EXPECT_EQ(prompts_.messages().size(), 3);
        EXPECT_EQ(chosen(combo), (QStringList{"Шашлык=2000", "Айран=300", "Винегрет=600"}));
        tap_in(combo, "btn_cancel");
        closed_by_cancel = true;
    });
    // The tap returns only after the combo window is closed, so closed_by_cancel is already set
    // when it is checked.
    tap_menu(window.get(), "Шашлык-сет");
    EXPECT_TRUE(closed_by_cancel);
    EXPECT_TRUE(window->order().order_table().isEmpty());
}

// A dish marked as a combo without groups cannot be sold: the cashier is told how to set it up.
// A combo scanned at the till is put together in the combo window too, never sold bare.
TEST_P(ComboNotesTest, ACombosWithoutGroupsIsRefusedAndAScannedComboOpensTheWindow)
{
    // Item 131 is marked as a combo but has no groups, so tapping "Борщ" only shows the message.
    run("UPDATE s_items SET complex=1 WHERE id=131");
    // The barcode makes item 181 reachable by a scan; it is the "Комбо обед" of the line checked
    // below.
    run("UPDATE s_items SET mainShtrih='4870001000181' WHERE id=181");
    const auto window = show_sales_window(4);
    tap_menu(window.get(), "Супы");
    tap_menu(window.get(), "Борщ");
    EXPECT_EQ(prompts_.messages(),
              QStringList{"Данный комбо товар не настроен, настройте товары входящие в это комбо или снимите флаг "
                          "\"комбо-товар\"."});
    EXPECT_TRUE(window->order().order_table().isEmpty());

    ModalWatchdog watchdog(10000);
    // The handler keeps the cola that the drink group opens with and adds Лепёшка from the pastry
    // group.
    when_modal<TFM_COMBO>([](TFM_COMBO* combo) {
        tap_in(combo, "btn_group_1");
        tap_in(combo, "btn_choice_2");  // Лепёшка 150 + 50
        tap_in(combo, "btn_accept");
    });
    auto* barcode = named<QLineEdit>(window.get(), "edt_shtrih");
    // setText followed by Enter stands for a scan at the till; the scanned combo opens the same
    // combo window as a tap.
    barcode->setText("4870001000181");
    QTest::keyClick(barcode, Qt::Key_Return);
    ASSERT_EQ(window->order().order_table().size(), 1);
    const order_table_struct& line = window->order().order_table().first();
    EXPECT_EQ(line.item_name, "Комбо обед (Кока-кола 0,5,Лепёшка)");
    EXPECT_EQ(line.complex, 1);
    EXPECT_EQ(line.complex_array.size(), 2);
    // 400 for the cola plus 150 and 50 for Лепёшка make 600.
    EXPECT_EQ(line.sum, 600);
}

// Two prepared notes one after the other, then "Убрать примечания"; the kitchen reads the notes as
// the screen shows them. A saved line and a combo line take no note.
TEST_P(ComboNotesTest, TwoNotesOnASoupReadTheSameOnScreenAndOnTheKitchenTicket)
{
    workplace_config.printsubord = 1;
    app_state.interface_code = 3;
    const int id = in_sales_window(sales_mode_new, 0, [this](TFM_SALES* w) {
        ModalWatchdog watchdog(10000);
        tap_menu(w, "Супы");
        tap_menu(w, "Суп");
        QStringList offered;
        // Collects each row as "number name" to compare against the offered notes, then picks row
        // 1, "без лука".
        when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([&offered](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) {
            auto* grid = named<QTableWidget>(list, "grid");
            for (int r = 0; r < grid->rowCount(); ++r)
                offered << grid->item(r, 1)->text() + " " + grid->item(r, 0)->text();
            EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Примечание");
            EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "№");
            pick_row(list, 1);
        });
        tap_in(w, "btn_note");
        // Row 0, "Убрать примечания", is always first; the others are the prepared notes with
        // their numbers.
        EXPECT_EQ(offered, (QStringList{"0 Убрать примечания", "1 без лука", "2 острый", "5 с собой", "6 срочно"}));
        when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) { pick_row(list, 2); });
        // A second note is appended, so the name reads "Суп(без лука, острый)".
        tap_in(w, "btn_note");
        EXPECT_EQ(w->order().order_table().first().item_name, "Суп(без лука, острый)");
        // The grid model shows the same name, so what the screen shows and the ticket prints are
        // the same text.
        EXPECT_EQ(w->order().grid_model().index(0, 1).data().toString(), "Суп(без лука, острый)");

        // Another soup: its note comes off again.
        tap_menu(w, "Суп");
        // The third soup takes "с собой", then row 0 removes it, leaving the plain name and an
        // empty note.
        when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) { pick_row(list, 3); });
        tap_in(w, "btn_note");
        EXPECT_EQ(w->order().order_table().last().item_name, "Суп(с собой)");
        when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) { pick_row(list, 0); });
        tap_in(w, "btn_note");
        EXPECT_EQ(w->order().order_table().last().item_name, "Суп");
        EXPECT_EQ(w->order().order_table().last().note, "");
        tap(named<QPushButton>(w, "btn_back"));
    });
    ASSERT_GT(id, 0);
    // The one kitchen ticket names the soup with both notes just as the screen did.
    const QStringList kitchen = kitchen_tickets(demo::kitchen_printer);
    ASSERT_EQ(kitchen.size(), 1);
    EXPECT_TRUE(kitchen[0].contains("Суп(без лука, острый)")) << kitchen[0].toStdString();

    // Saved, the soup is in the kitchen's hands: neither kind of note changes it.
    EXPECT_EQ(in_sales_window(sales_mode_show, id, [this](TFM_SALES* w) {
                  // The saved soup is selected; the prepared note and the typed note are each
                  // refused with the same message.
                  tap_grid_row(w, 0);
                  tap_in(w, "btn_note");
                  tap_in(w, "btn_more_edits");
                  tap_in(w, "btn_hand_note");
                  EXPECT_EQ(prompts_.messages(), (QStringList{"Позиция сохранена, установить примечание невозможно!",
                                                              "Позиция сохранена, установить примечание невозможно!"}));
                  tap(named<QPushButton>(w, "btn_back"));
              }),
              id);
}

// A note typed on the keyboard replaces the notes; an empty one restores the plain name. A combo
// takes notes only on its parts. With alwaysUseNote the note choice opens for every new dish.
TEST_P(ComboNotesTest, TypedNotesComboRefusalAndTheAlwaysAskedNote)
{
    const auto window = show_sales_window(4);
    TFM_SALES* w = window.get();
    tap_menu(w, "Супы");
    tap_menu(w, "Суп");
    // btn_more_edits is tapped before btn_hand_note, as in the other tests; the typed note goes
    // both into the name and into note.
    tap_in(w, "btn_more_edits");
    prompts_.type("без соли");
    tap_in(w, "btn_hand_note");
    EXPECT_EQ(w->order().order_table().first().item_name, "Суп(без соли)");
    EXPECT_EQ(w->order().order_table().first().note, "без соли");
    // An empty typed note brings back the plain name and still counts as a change to the lines.
    prompts_.type("");
    tap_in(w, "btn_hand_note");
    EXPECT_EQ(w->order().order_table().first().item_name, "Суп");
    EXPECT_TRUE(w->order().was_modyfied_t());

    ModalWatchdog watchdog(10000);
    // "Все" returns to the top of the menu before the combo group is opened.
    tap_menu(w, "Все");
    tap_menu(w, "Комбо");
    when_modal<TFM_COMBO>([](TFM_COMBO* combo) {
        tap_in(combo, "btn_group_1");
        tap_in(combo, "btn_choice_0");
        tap_in(combo, "btn_accept");
    });
    tap_menu(w, "Комбо обед");
    ASSERT_EQ(w->order().order_table().size(), 2);
    // The combo, the line added last, is refused a note; only its parts take notes, inside the
    // combo window.
    tap_in(w, "btn_note");
    EXPECT_EQ(prompts_.messages().last(), "Нельзя установить примечание к комбо!");

    // With alwaysUseNote set, tapping a dish opens the note list before the line is added, so the
    // handler is registered before the tap.
    workplace_config.alwaysUseNote = 1;
    tap_menu(w, "Все");
    tap_menu(w, "Супы");
    when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) { pick_row(list, 2); });
    tap_menu(w, "Суп");
    EXPECT_EQ(w->order().order_table().last().item_name, "Суп(острый)");
    // The note leaves the price alone: the soup stays at the 1000 it was given in SetUp.
    EXPECT_EQ(w->order().order_table().last().sum, 1000);
}

// A pick of a combo takes a prepared note inside the combo window; a single note is taken at once.
TEST_P(ComboNotesTest, APickTakesItsNoteInsideTheComboWindow)
{
    run("DELETE FROM s_note WHERE id IN (5,6)");  // the cola has one note left: "без льда"
    const auto window = show_sales_window(4);
    tap_menu(window.get(), "Комбо");
    ModalWatchdog watchdog(10000);
    when_modal<TFM_COMBO>([](TFM_COMBO* combo) {
        // With a single prepared note the cola takes it without a list, and the note shows in the
        // chosen name.
        tap_in(combo, "btn_note");
        EXPECT_EQ(chosen(combo), QStringList{"Кока-кола 0,5(без льда)=400"});
        tap_in(combo, "btn_group_1");
        tap_in(combo, "btn_choice_0");
        // Самса has no notes, which gives the "Нет примечаний!" message checked after the window
        // closes.
        tap_in(combo, "btn_note");  // Самса has no note
        tap_in(combo, "btn_delete");
        EXPECT_EQ(chosen(combo), QStringList{"Кока-кола 0,5(без льда)=400"});
        // Deleting Самса brings the pastry count shown back to zero, while the cola stays.
        EXPECT_EQ(label(combo, "lbl_chosen"), "Выбрано: 0");
        tap_in(combo, "btn_choice_1");
        tap_in(combo, "btn_accept");
    });
    tap_menu(window.get(), "Комбо обед");
    EXPECT_EQ(prompts_.messages(), QStringList{"Нет примечаний!"});
    ASSERT_EQ(window->order().order_table().size(), 1);
    EXPECT_EQ(window->order().order_table().first().item_name, "Комбо обед (Кока-кола 0,5(без льда),Бауырсақ)");
    // The part stores the note by itself as well as in the line's name.
    EXPECT_EQ(window->order().order_table().first().complex_array.first().note, "без льда");
}

// The comment window: typed on its keys, accepted unchanged it does not grow, cleared it is saved
// as cleared.
TEST_P(ComboNotesTest, TheOrderCommentIsTypedKeptAndCleared)
{
    app_state.interface_code = 3;
    const int id = in_sales_window(sales_mode_new, 0, [this](TFM_SALES* w) {
        ModalWatchdog watchdog(10000);
        tap_menu(w, "Супы");
        tap_menu(w, "Суп");
        tap_in(w, "btn_more_edits");
        when_modal<TFM_ORDER_NOTE>([](TFM_ORDER_NOTE* note) {
            EXPECT_EQ(label(note, "lbl_caption"), "Комментарий к счету");
            auto* language = named<QPushButton>(note, "btn_language");
            EXPECT_EQ(language->text(), "Сменить язык: РУССКИЙ");
            // The keys type "к", a space, "1", "8" and Enter, in Russian before the language
            // button is tapped.
            for (const QString key : {"key_к", "key_space", "key_1", "key_8", "key_enter"})
                tap(note->findChild<QPushButton*>(key));
            tap(language);
            // After the switch the button names the English layout and the keys type Latin
            // letters, here "x".
            EXPECT_EQ(language->text(), "Сменить язык: АНГЛИСКИЙ");
            EXPECT_FALSE(note->russian_shown());
            tap(note->findChild<QPushButton*>("key_x"));
            tap_in(note, "btn_add");
        });
        tap_in(w, "btn_order_note");
        // The stored note uses "\r\n" where the memo shows a line break.
        EXPECT_EQ(w->order().order_header().note, "к 18\r\nx\r\n");
        EXPECT_TRUE(w->order().was_modyfied_h());
        EXPECT_TRUE(label(w, "lbl_inf").startsWith("Новый счет Прим.: к 18"));

        when_modal<TFM_ORDER_NOTE>([](TFM_ORDER_NOTE* note) {
            // The memo shows the stored note with "\n" line breaks, and accepting it unchanged
            // stores the same text.
            EXPECT_EQ(named<QPlainTextEdit>(note, "memo")->toPlainText(), "к 18\nx\n");
            tap_in(note, "btn_add");
        });
        tap_in(w, "btn_order_note");
        EXPECT_EQ(w->order().order_header().note, "к 18\r\nx\r\n") << "accepted unchanged, the text does not grow";
        when_modal<TFM_ORDER_NOTE>([](TFM_ORDER_NOTE* note) {
            // A key typed and then cancelled leaves the note as it was.
            tap(note->findChild<QPushButton*>("key_д"));
            tap_in(note, "btn_cancel");
        });
        tap_in(w, "btn_order_note");
        EXPECT_EQ(w->order().order_header().note, "к 18\r\nx\r\n") << "cancelled";
        tap(named<QPushButton>(w, "btn_back"));
    });
    ASSERT_GT(id, 0);
    // The note is saved to the order row just as it was entered.
    EXPECT_EQ(db_test::scalar(db(), "SELECT note FROM d_order WHERE id=?", {id}).toString(), "к 18\r\nx\r\n");

    EXPECT_EQ(in_sales_window(sales_mode_show, id, [](TFM_SALES* w) {
                  ModalWatchdog watchdog(10000);
                  tap_in(w, "btn_more_edits");
                  when_modal<TFM_ORDER_NOTE>([](TFM_ORDER_NOTE* note) {
                      auto* backspace = note->findChild<QPushButton*>("key_backspace");
                      // Seven backspaces remove all seven characters of "к 18\nx\n": к, space, 1,
                      // 8, a break, x, a break.
                      for (int i = 0; i < 7; ++i)
                          tap(backspace);
                      tap_in(note, "btn_add");
                  });
                  tap_in(w, "btn_order_note");
                  EXPECT_EQ(w->order().order_header().note, "");
                  // An empty comment still marks the header as changed, so saving writes the empty
                  // note.
                  EXPECT_TRUE(w->order().was_modyfied_h()) << "a cleared comment is a change to save";
                  tap(named<QPushButton>(w, "btn_back"));
              }),
              id);
    EXPECT_EQ(db_test::scalar(db(), "SELECT note FROM d_order WHERE id=?", {id}).toString(), "");
}

// "Материалы" in the salon: only a new service line may take materials; the materials window is
// not there yet and says so.
TEST_P(ComboNotesTest, MaterialsAreRefusedForSavedCombosAndGoodsAndNotYetOfferedForServices)
{
    const auto window = show_sales_window(6);
    TFM_SALES* w = window.get();
    // The materials button is shown in the salon interface (6).
    ASSERT_TRUE(named<QPushButton>(w, "btn_materials")->isVisible());
    tap_in(w, "btn_materials");
    // With no lines the button does nothing and shows no message.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "an empty order: nothing to do";
    tap_menu(w, "Супы");
    tap_menu(w, "Суп");
    // The soup is goods, not a service, and is refused with the first message.
    tap_in(w, "btn_materials");
    tap_menu(w, "Все");
    tap_menu(w, "Доставка");
    // The delivery line is a service, but the materials window is not offered yet, which gives the
    // second message.
    tap_in(w, "btn_materials");
    // Once marked as saved, the line is refused with the saved-line message.
    w->order().set_old_flag();
    tap_in(w, "btn_materials");
    EXPECT_EQ(prompts_.messages(), (QStringList{"Материалы можно добавить только в услугу...",
                                                "Материалы: на этом рабочем месте пока недоступно.",
                                                "Позиция сохранена, установить примечание невозможно!"}));
}

// The pick list itself: one prepared note or one discount scheme is taken without asking; other
// lists show their columns with two decimals for numbers and alternate row colours; Enter accepts.
TEST_P(ComboNotesTest, ThePickListShowsItsColumnsAndTakesASingleNoteAtOnce)
{
    record_set one{{"id", "name"}, {{7, "без лука"}}};
    // A one-row note list is taken without opening the window, and the current row becomes 0.
    EXPECT_TRUE(choose_record(one, {"name", "id", "Примечание", "№", {}, {}}));
    EXPECT_EQ(one.current, 0);
    record_set scheme{{"discount_name", "id"}, {{"Скидка 10%", 3}}};
    // A single discount scheme is taken without asking as well.
    EXPECT_TRUE(choose_record(scheme, {"discount_name", "id", "Скидка", "№", {}, {}}));

    ModalWatchdog watchdog(10000);
    record_set prices{{"price_type_name", "price"}, {{"Розничная", 1800.0}}};
    when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) {
        auto* grid = named<QTableWidget>(list, "grid");
        // The price column is hidden here, and the name column fills the viewport less 40.
        EXPECT_TRUE(grid->isColumnHidden(1));
        EXPECT_EQ(grid->columnWidth(0), grid->viewport()->width() - 40);
        tap_in(list, "btn_cancel");
    });
    // Cancelling the list answers false.
    EXPECT_FALSE(choose_record(prices, {"price_type_name", "price", "Тип цены", "Цена", {}, {}})) << "a price type always asks";

    // A third column, "mid", is shown under the header "№" from the last two fields of the spec.
    record_set units{{"measure_name", "price", "mid"}, {{"порция", 1800.0, 1}, {"пол порции", 1000.5, 2}, {"кг", 3, 3}}};
    when_modal<TFM_MULTIPLE_CHOOSE_DISC_ITEM>([](TFM_MULTIPLE_CHOOSE_DISC_ITEM* list) {
        auto* grid = named<QTableWidget>(list, "grid");
        EXPECT_EQ(list->windowTitle(), "");
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "№");
        // Numbers are shown with two decimals, as 1000.5 becomes "1000.50", while whole numbers
        // such as 3 are left as they are.
        EXPECT_EQ(grid->item(1, 1)->text(), "1000.50");
        EXPECT_EQ(grid->item(2, 1)->text(), "3") << "whole numbers as they are";
        // Rows alternate between grey and white, starting with grey, and cells are centred.
        EXPECT_EQ(grid->item(0, 0)->background().color(), QColor(228, 228, 228));
        EXPECT_EQ(grid->item(1, 0)->background().color(), QColor(Qt::white));
        EXPECT_EQ(grid->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        // With three columns the first takes a third of the viewport width, rounded, and the last
        // takes 20 less.
        const int third = int(std::lround(grid->viewport()->width() / 3.0));
        EXPECT_EQ(grid->columnWidth(0), third);
        EXPECT_EQ(grid->columnWidth(2), third - 20);
        // Enter on the list accepts the selected row, here row 1, so current_value reads "пол
        // порции".
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 0)).center());
        QTest::keyClick(list, Qt::Key_Return);
    });
    ASSERT_TRUE(choose_record(units, {"measure_name", "price", "Ед. Изм", "Цена", "mid", "№"}));
    EXPECT_EQ(units.current_value("measure_name").toString(), "пол порции");
}

// Each test runs once against SQLite and once against MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, ComboNotesTest, ::testing::Values("sqlite", "mysql"), EngineName());
