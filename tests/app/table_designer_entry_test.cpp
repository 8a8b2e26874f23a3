// The site administrator reaches the hall designer from the local settings window, which the main
// window opens modally: the designer opens over it (modal too, so it takes taps) with the tables.
#include "app/local_settings_window.h"
#include "data/workplace_config.h"
#include "hall/hall_map_window.h"
#include "support/db_test_support.h"
#include "support/ui_test_support.h"

#include <QPushButton>
#include <QTest>

// Each engine's local schema gets location use switched on, one hall, two tables and a stored
// position for table 101 only.
class TableDesignerEntry : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // Nothing is inserted if the base SetUp skipped the test or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        workplace_config.use_location = 1;
        for (const char* sql : {"INSERT INTO s_location (id,name) VALUES (1,'Основной зал')",
                                "INSERT INTO s_objects (id,name,locationid) VALUES (101,'Стол 1',1),(102,'Стол 2',1)",
                                "INSERT INTO t_object_design (name,objectid,x,y) VALUES ('',101,10,125)"})
            ASSERT_EQ(db_test::exec(db(), sql), "");
    }
    void TearDown() override
    {
        // workplace_config is global, so it is reset for the next test.
        workplace_config = {};
        LocalSchemaTest::TearDown();
    }
};

// Nested when_modal handlers drive the two modal windows. In the designer they record the title,
// whether table 101 is visible and the designer's parent, then run auto placement and close it.
// Afterwards the settings window is rejected, so exec returns.
TEST_P(TableDesignerEntry, SettingsOpenTheDesignerOfTheHallOverThemselves)
{
    ModalWatchdog watchdog;
    QString title;
    bool table_shown = false;
    bool over_settings = false;
    when_modal<TFM_LOCAL_SETTINGS>([&](TFM_LOCAL_SETTINGS* settings) {
        when_modal<TFM_OBJECT_DESIGN>([&](TFM_OBJECT_DESIGN* designer) {
            title = designer->windowTitle();
            table_shown = designer->get_object_by_tag(101) && designer->get_object_by_tag(101)->isVisible();
            over_settings = designer->parentWidget() == settings;
            QTest::mouseClick(named<QPushButton>(designer, "btn_auto_place"), Qt::LeftButton);
            QTest::mouseClick(named<QPushButton>(designer, "btn_close"), Qt::LeftButton);
        });
        QTest::mouseClick(named<QPushButton>(settings, "btn_table_designer"), Qt::LeftButton);
        settings->reject();
    });
    TFM_LOCAL_SETTINGS settings;
    settings.exec();
    EXPECT_EQ(title, "Дизайнер столов");
    EXPECT_TRUE(table_shown);
    EXPECT_TRUE(over_settings);
    // There was one stored position before and there are two after, so auto placement gave table
    // 102 a position.
    EXPECT_EQ(db_test::scalar(db(), "SELECT count(*) FROM t_object_design").toInt(), 2) << "Разместить столы placed Стол 2";
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

// The suite runs once for each engine name, sqlite and mysql.
INSTANTIATE_TEST_SUITE_P(Engines, TableDesignerEntry, ::testing::Values("sqlite", "mysql"), EngineName());
