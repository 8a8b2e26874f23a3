// The designer (mode "create") offscreen: dragging tables, "Разместить столы", removing and freeing
// tables, the size boxes, placing by hand and the table settings, by their named controls.
#include "hall_fixture.h"

#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "hall/hall_map_window.h"
#include "hall/object_size_dialog.h"
#include "support/test_env.h"
#include "support/ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Tables 1, 2 and 21 are placed before the window is built, so the designer opens with them on the
// map. The window starts in mode "create" at 1024x768, and the tests below count positions from
// that size.
class HallDesignerTest : public HallTest {
protected:
    void SetUp() override
    {
        HallTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Halls are on, so the map and the unplaced list follow the chosen hall.
        workplace_config.use_location = 1;
        place(1, 10, 125);
        place(2, 130, 125);
        place(21, 10, 125);
        window_ = std::make_unique<TFM_OBJECT_DESIGN>("create", 0, 0);
        window_->resize(1024, 768);
        window_->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the config and the local settings it reads are cleared.
        window_.reset();
        workplace_config = {};
        test_env::clear_local_settings();
        HallTest::TearDown();
    }

    template <class T = QPushButton>
    T* control(const char* name) { return named<T>(window_.get(), name); }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Asserts so that a test stops early rather than dragging tables outside design mode.
    void designer_on()
    {
        click(control("btn_design_mode"));
        ASSERT_TRUE(window_->design_mode());
    }
    // The text of the table's status label, such as "Можно двигать", "Свободен" or "Занят".
    QString strip(int object) { return window_->get_object_by_tag(object)->findChild<QLabel*>("lbl_status")->text(); }
    // Reads the given columns of the table's t_object_design row, joined to s_objects as o, and
    // joins them with commas: "p.x,p.y" gives "60,155". It returns "not placed" when the table has
    // no design row.
    QString stored(int object, const QString& columns)
    {
        QStringList parts;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec("SELECT " + columns + " FROM t_object_design p LEFT JOIN s_objects o ON o.id=p.objectid "
                           "WHERE p.objectid=" + QString::number(object)));
        if (!q.next())
            return "not placed";
        for (int i = 0; i < q.record().count(); ++i)
            parts << q.value(i).toString();
        return parts.join(',');
    }
    // Names in the unplaced list ("grid_objects") of the given window, or of the fixture's window
    // when none is given.
    QStringList unplaced(QWidget* window = nullptr)
    {
        QStringList names;
        auto* list = named<QListWidget>(window ? window : window_.get(), "grid_objects");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Presses the table at its middle, moves it by (dx, dy) and lets go; the position label as it
    // read while moving.
    QString drag(int object, int dx, int dy)
    {
        // The press is at (20,20) inside the table, and the label is read before the release, so
        // the test sees the position shown during the move.
        QPushButton* table = window_->get_object_by_tag(object);
        const QPoint at(20, 20);
        QTest::mousePress(table, Qt::LeftButton, {}, at);
        QTest::mouseMove(table, at + QPoint(dx, dy));
        const QString label = control<QLabel>("lbl_position")->text();
        QTest::mouseRelease(table, Qt::LeftButton, {}, table->mapFromGlobal(table->mapToGlobal(at)));
        return label;
    }

    std::unique_ptr<TFM_OBJECT_DESIGN> window_;
};

// Table 1 starts at (10,125). Dragged by (50,30), it ends at (60,155), which is both stored and
// shown, and it becomes the chosen table. Table 2 starts at (130,125), and a drag of (-500,-400)
// is clamped to (0,0).
TEST_P(HallDesignerTest, DesignerModeDragsTablesAndStoresWhereTheyAreLet)
{
    EXPECT_EQ(control("btn_design_mode")->text(), "Режим дизайнера:ВЫКЛ.");
    EXPECT_FALSE(control<QWidget>("pnl_designer")->isVisible());
    designer_on();
    EXPECT_EQ(control("btn_design_mode")->text(), "Режим дизайнера:ВКЛ.");
    EXPECT_TRUE(control<QWidget>("pnl_designer")->isVisible());
    EXPECT_EQ(strip(1), "Можно двигать");

    EXPECT_EQ(drag(1, 50, 30), "(60,155)");
    EXPECT_EQ(stored(1, "p.x,p.y"), "60,155");
    EXPECT_EQ(window_->get_object_by_tag(1)->pos(), QPoint(60, 155));
    EXPECT_EQ(window_->selected_object(), 1);
    // Pulled past the top left corner it stops at the edge.
    EXPECT_EQ(drag(2, -500, -400), "(0,0)");
    EXPECT_EQ(stored(2, "p.x,p.y"), "0,0");
    // The "Можно двигать" strip drags its table too.
    auto* strip_of_2 = window_->get_object_by_tag(2)->findChild<QLabel*>("lbl_status");
    // From (0,0), pressing at (5,5) and moving to (25,35) shifts the table by (20,30).
    QTest::mousePress(strip_of_2, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(strip_of_2, QPoint(25, 35));
    QTest::mouseRelease(strip_of_2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(stored(2, "p.x,p.y"), "20,30");
    // A press without a move only chooses the table: nothing is asked, nothing moves.
    EXPECT_EQ(drag(1, 0, 0), "(60,155)");
    EXPECT_EQ(stored(1, "p.x,p.y"), "60,155");
    EXPECT_TRUE(prompts_.shown().empty());

    // Turning design mode off clears the chosen table and shows the table as free again.
    click(control("btn_design_mode"));
    EXPECT_EQ(control("btn_design_mode")->text(), "Режим дизайнера:ВЫКЛ.");
    EXPECT_EQ(strip(1), "Свободен");
    EXPECT_EQ(window_->selected_object(), 0);
}

// On a larger screen the map is drawn larger; a drag stores the position on the unzoomed map,
// so the hall looks the same on every screen.
TEST_P(HallDesignerTest, LargerScreenDrawsTheMapLargerAndStoresUnzoomedPositions)
{
    // The zoom follows the height ratio, 1080/768 = 1.40625, not the width ratio 1920/1024. Table
    // 1 at (10,125) with size 200 is drawn at (14,176) with size 281, since 10·1.40625 ≈ 14,
    // 125·1.40625 ≈ 176 and 200·1.40625 ≈ 281.
    window_->resize(1920, 1080);
    ASSERT_DOUBLE_EQ(window_->zoom(), 1080 / 768.0);  // 45/32
    EXPECT_EQ(window_->get_object_by_tag(1)->geometry(), QRect(14, 176, 281, 281));
    designer_on();
    // A screen drag of (45,90) is divided by the zoom to (32,64), so the stored position is
    // (42,189). That is drawn at 42·1.40625 ≈ 59 and 189·1.40625 ≈ 266.
    EXPECT_EQ(drag(1, 45, 90), "(42,189)");
    EXPECT_EQ(stored(1, "p.x,p.y"), "42,189");
    EXPECT_EQ(window_->get_object_by_tag(1)->pos(), QPoint(59, 266));
}

// The hall has five unplaced tables. Auto place puts all of them on the map, giving 7 tables, and
// table 7 lands at (490,250) as a 100x100 button.
TEST_P(HallDesignerTest, AutoPlacePutsTheHallsUnplacedTablesOnTheMapOrSaysWhatIsMissing)
{
    designer_on();
    EXPECT_EQ(unplaced(), (QStringList{"Стол 3", "Стол 4", "Стол 5", "Стол 6", "Стол 7"}));
    click(control("btn_auto_place"));
    EXPECT_EQ(unplaced(), QStringList{});
    EXPECT_EQ(window_->objects().size(), 7);
    ASSERT_NE(window_->get_object_by_tag(7), nullptr);
    EXPECT_EQ(window_->get_object_by_tag(7)->geometry(), QRect(490, 250, 100, 100));  // a row under the placed ones
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();

    // With halls on but no hall rows, auto place says the halls are missing. With halls off and no
    // tables, it says the tables are missing.
    ASSERT_EQ(exec("DELETE FROM s_location"), "");
    click(control("btn_auto_place"));
    ASSERT_EQ(exec("DELETE FROM s_objects"), "");
    workplace_config.use_location = 0;
    click(control("btn_auto_place"));
    EXPECT_EQ(prompts_.messages(), (QStringList{"Помещения отсутствуют...", "Объекты отсутствуют..."}));
}

// Outside design mode, a tap on a table asks whether to remove it. Busy table 2, linked to order
// 12, is refused and keeps its place. A "no" keeps table 1, and a "yes" deletes its row and its
// button, after which it heads the unplaced list.
TEST_P(HallDesignerTest, TapRemovesAFreeTableAfterTheQuestionAndRefusesABusyOne)
{
    link(2, order(12));
    click(window_->get_object_by_tag(2));
    EXPECT_EQ(stored(2, "p.x"), "130");

    prompts_.answer_no();
    click(window_->get_object_by_tag(1));
    EXPECT_EQ(stored(1, "p.x"), "10");
    prompts_.answer_yes();
    click(window_->get_object_by_tag(1));
    EXPECT_EQ(stored(1, "p.x"), "not placed");
    // The button is deleted later, so the posted deferred deletes are run before checking that it
    // is gone.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_->get_object_by_tag(1), nullptr);
    EXPECT_EQ(window_->objects().size(), 1);
    designer_on();
    EXPECT_EQ(unplaced().value(0), "Стол 1");
    EXPECT_EQ(prompts_.messages(), (QStringList{"Стол занят и не может быть удален...",
                                                "Убрать выделенный стол из карты ресторана?",
                                                "Убрать выделенный стол из карты ресторана?"}));
}

// Table 1 is linked to two orders. "No" keeps both links. "Yes" deletes every link of table 1 and
// shows it free, but leaves its position.
TEST_P(HallDesignerTest, StatusStripOfABusyTableFreesItAfterTheQuestion)
{
    link(1, order(12));
    link(1, order(13));
    window_->show_restaruant_map();
    auto* status = window_->get_object_by_tag(1)->findChild<QLabel*>("lbl_status");
    prompts_.answer_no();
    click(status);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design_link WHERE objectid=1").toInt(), 2);
    EXPECT_EQ(strip(1), "Занят");
    prompts_.answer_yes();
    click(status);
    EXPECT_EQ(scalar("SELECT count(*) FROM t_object_design_link WHERE objectid=1").toInt(), 0);
    EXPECT_EQ(strip(1), "Свободен");
    EXPECT_EQ(stored(1, "p.x"), "10") << "freeing keeps the table on the map";
    EXPECT_EQ(prompts_.messages(), QStringList(2, "Освободить данный стол?"));
}

// With no table chosen, the height box only sets the default obj_height. Table 1 has no size of
// its own (object_h 0), so it takes the default.
TEST_P(HallDesignerTest, SizeBoxesKeepTheDefaultAndResizeTheChosenTable)
{
    designer_on();
    prompts_.type("150");
    click(control<QLineEdit>("edt_obj_height"));
    EXPECT_EQ(get_local_setting("obj_height"), "150");
    EXPECT_EQ(window_->get_object_by_tag(1)->height(), 150) << "a table without a size takes the box's";
    EXPECT_EQ(stored(1, "p.object_h"), "0");

    // With table 2 chosen, the width box sets both the default and table 2's own object_w, and
    // leaves table 1 at 0.
    drag(2, 0, 0);  // chooses table 2
    prompts_.type("120");
    click(control<QLineEdit>("edt_obj_width"));
    EXPECT_EQ(get_local_setting("obj_width"), "120");
    EXPECT_EQ(stored(2, "p.object_w"), "120");
    EXPECT_EQ(stored(1, "p.object_w"), "0");

    // Text, a value below 40 and a value above 2000 are each refused with the range message. The
    // setting and the box keep 120.
    for (const char* wrong : {"abc", "5", "99999"}) {
        prompts_.type(wrong);
        click(control<QLineEdit>("edt_obj_width"));
    }
    EXPECT_EQ(get_local_setting("obj_width"), "120");
    EXPECT_EQ(control<QLineEdit>("edt_obj_width")->text(), "120");
    EXPECT_EQ(prompts_.messages(), QStringList(3, "Ширина стола: введите целое число от 40 до 2000"));
    std::vector<QString> captions;
    for (const auto& shown : prompts_.shown())
        if (shown.kind == "keypad")
            captions.push_back(shown.text);
    // The keypad asks for the height first and the width last.
    EXPECT_EQ(captions.front(), "Введите высоту");
    EXPECT_EQ(captions.back(), "Введите ширину");
}

// The settings button asks for a table when none is chosen. With the design row's name emptied,
// the dialog still shows "Стол 1".
TEST_P(HallDesignerTest, TableSettingsStoreSizePortAndShape)
{
    designer_on();
    click(control("btn_table_settings"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Выберите стол на карте: нажмите на него."});

    ASSERT_EQ(exec("UPDATE t_object_design SET name='' WHERE objectid=1"), "");  // as the demo's rows
    drag(1, 0, 0);
    ModalWatchdog watchdog;
    QString shown_height;
    // The lambda drives the settings dialog that the click on btn_table_settings below opens.
    when_modal<TFM_OBJECT_SIZE>([&](TFM_OBJECT_SIZE* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Настройки стола");
        EXPECT_EQ(named<QLabel>(dialog, "lbl_name")->text(), "Стол 1");
        shown_height = named<QLineEdit>(dialog, "edt_height")->text();
        prompts_.type("150");
        QTest::mouseClick(named<QLineEdit>(dialog, "edt_height"), Qt::LeftButton);
        prompts_.type("180");
        QTest::mouseClick(named<QLineEdit>(dialog, "edt_width"), Qt::LeftButton);
        // Port 1000 is refused with the 0 to 999 range message, and 3 is then accepted, so the
        // port keypad is shown twice.
        prompts_.type("1000");  // no relay has that many channels
        QTest::mouseClick(named<QLineEdit>(dialog, "edt_port"), Qt::LeftButton);
        prompts_.type("3");
        QTest::mouseClick(named<QLineEdit>(dialog, "edt_port"), Qt::LeftButton);
        QTest::mouseClick(named<QPushButton>(dialog, "btn_shape_round"), Qt::LeftButton);
        // The shape preview follows the typed sizes: width 180 and height 150.
        EXPECT_EQ(named<QPushButton>(dialog, "btn_template")->size(), QSize(180, 150));
        QTest::mouseClick(named<QPushButton>(dialog, "btn_save"), Qt::LeftButton);
    });
    click(control("btn_table_settings"));
    EXPECT_EQ(shown_height, "100") << "a table without a size of its own shows 100";
    // The round shape is stored as 75. Height, width and shape go to t_object_design, and the port
    // goes to s_objects.
    EXPECT_EQ(stored(1, "p.object_h,p.object_w,p.object_shape,o.pos_port"), "150,180,75,3");
    EXPECT_EQ(window_->get_object_by_tag(1)->size(), QSize(180, 150));
    EXPECT_EQ(prompts_.messages().last(), "Порт подключения: введите целое число от 0 до 999");
    std::vector<QString> captions;
    for (const auto& shown : prompts_.shown())
        if (shown.kind == "keypad")
            captions.push_back(shown.text);
    EXPECT_EQ(captions, (std::vector<QString>{"Введите высоту стола", "Введите ширину стола", "Введите порт подключения",
                                              "Введите порт подключения"}));
}

// Adding by hand needs a table picked in the "Не на карте" list. The dialog starts from the
// table's stored port, 4.
TEST_P(HallDesignerTest, TableFromTheListIsPlacedByHandUnderTheLowestTable)
{
    ASSERT_EQ(exec("UPDATE s_objects SET pos_port=4 WHERE id=3"), "");
    designer_on();
    click(control("btn_add_object"));
    EXPECT_EQ(prompts_.messages(), QStringList{"Выберите стол в списке \"Не на карте\"."});

    control<QListWidget>("grid_objects")->setCurrentRow(0);
    ModalWatchdog watchdog;
    QString port;
    when_modal<TFM_OBJECT_SIZE>([&](TFM_OBJECT_SIZE* dialog) {
        port = named<QLineEdit>(dialog, "edt_port")->text();
        QTest::mouseClick(named<QPushButton>(dialog, "btn_shape_rounded"), Qt::LeftButton);
        QTest::mouseClick(named<QPushButton>(dialog, "btn_save"), Qt::LeftButton);
    });
    click(control("btn_add_object"));
    EXPECT_EQ(port, "4");
    // Under the two tables of the default size 200 at top 125.
    EXPECT_EQ(stored(3, "p.x,p.y,p.object_h,p.object_w,p.object_shape,p.status"), "10,345,200,200,20,0");
    EXPECT_EQ(unplaced().value(0), "Стол 4");
    ASSERT_NE(window_->get_object_by_tag(3), nullptr);
    EXPECT_TRUE(window_->get_object_by_tag(3)->isVisible());

    // Cancelled settings place nothing.
    control<QListWidget>("grid_objects")->setCurrentRow(0);
    // Cancelling the dialog leaves table 4 without a design row.
    when_modal<TFM_OBJECT_SIZE>([](TFM_OBJECT_SIZE* dialog) {
        QTest::mouseClick(named<QPushButton>(dialog, "btn_cancel"), Qt::LeftButton);
    });
    click(control("btn_add_object"));
    EXPECT_EQ(stored(4, "p.x"), "not placed");
}

// There are two halls. Choosing the second lists its new table 22 as unplaced and draws only table
// 21, hiding table 1.
TEST_P(HallDesignerTest, HallListShowsEachHallsTablesAndItsUnplacedOnes)
{
    designer_on();
    auto* halls = control<QListWidget>("grid_locations");
    ASSERT_EQ(halls->count(), 2);
    EXPECT_EQ(halls->item(1)->text(), "Веранда");
    ASSERT_EQ(exec("INSERT INTO s_objects (id,name,locationid) VALUES (22,'Веранда 2',2)"), "");
    halls->setCurrentRow(1);
    EXPECT_EQ(unplaced(), QStringList{"Веранда 2"});
    ASSERT_EQ(window_->objects().size(), 1);
    EXPECT_EQ(window_->objects().front().object_id, 21);
    EXPECT_FALSE(window_->get_object_by_tag(1)->isVisible());
}

// A failing database is reported under each action's heading, and the designer stays open.
TEST_P(HallDesignerTest, DatabaseErrorsAreShownUnderTheirHeadings)
{
    link(1, order(12));
    window_->show_restaruant_map();
    // With the design table dropped, every later action fails. The map-refresh errors that follow
    // each action are filtered out below, so only the headings of the actions remain.
    ASSERT_EQ(exec("DROP TABLE t_object_design"), "");
    prompts_.answer_yes();
    click(window_->get_object_by_tag(1)->findChild<QLabel*>("lbl_status"));
    designer_on();
    drag(2, 30, 30);
    click(control("btn_auto_place"));

    QStringList headings;
    for (const QString& m : prompts_.messages())
        if (!m.startsWith("Ошибка при отображении карты ресторана... "))
            headings << (m.contains("... ") ? m.left(m.indexOf("... ") + 4) : m);  // the heading without the error
    EXPECT_EQ(headings, (QStringList{"Освободить данный стол?", "Ошибка при попытке освободить стол... ",
                                     "Ошибка при изменении стола на карте... ", "Ошибка при добавлении стола на карту... "}));
    EXPECT_TRUE(window_->isVisible());
}

TEST_P(HallDesignerTest, HallsOffShowEveryPlacedTableAndListEveryUnplacedOne)
{
    // With halls off, the hall panel is hidden. The unplaced list spans every hall, including
    // Веранда 2, and the map draws the three placed tables 1, 2 and 21.
    workplace_config.use_location = 0;
    ASSERT_EQ(exec("INSERT INTO s_objects (id,name,locationid) VALUES (22,'Веранда 2',2)"), "");
    TFM_OBJECT_DESIGN w("create", 0, 0);
    w.show();
    EXPECT_FALSE(named<QWidget>(&w, "pnl_locations")->isVisible());
    click(named<QPushButton>(&w, "btn_design_mode"));
    EXPECT_EQ(unplaced(&w), (QStringList{"Стол 3", "Стол 4", "Стол 5", "Стол 6", "Стол 7", "Веранда 2"}));
    EXPECT_EQ(w.objects().size(), 3);
}

// Every test in this suite runs twice, once on sqlite and once on mysql.
INSTANTIATE_TEST_SUITE_P(Engines, HallDesignerTest, ::testing::Values("sqlite", "mysql"), EngineName());
