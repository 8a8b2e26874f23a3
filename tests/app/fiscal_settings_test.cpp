// The registrar rows of the local settings window: the device choice, its driver object, the
// driver test and the ELVIS-MICRO test payment.
#include "../devices/fiscal_device_fixture.h"

#include "app/local_settings_window.h"
#include "data/workplace_config.h"
#include "sales/fiscal_receipts.h"
#include "support/scripted_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// Sets a settings password and turns on registrar use in the global workplace_config. TearDown
// resets the config, so later tests start from defaults.
class FiscalSettings : public FiscalDeviceTest {
protected:
    void SetUp() override
    {
        FiscalDeviceTest::SetUp();
        set_local_setting("settings_pwd", "1");
        workplace_config = WorkplaceConfig{};
        workplace_config.use_FR = 1;
    }
    void TearDown() override
    {
        workplace_config = WorkplaceConfig{};
        FiscalDeviceTest::TearDown();
    }
    // Chooses a device in a new settings window and saves; returns what the user was shown.
    QStringList save_with(const std::function<void(TFM_LOCAL_SETTINGS&)>& choose)
    {
        // The message count is taken first, so only the messages raised by this save are returned.
        const qsizetype before = prompts_.messages().size();
        TFM_LOCAL_SETTINGS settings;
        choose(settings);
        settings.findChild<QPushButton*>("btn_save")->click();
        return prompts_.messages().mid(before);
    }
    // findText returns -1 for an unknown caption, and setCurrentIndex(-1) clears the selection, so
    // a misspelt caption saves no device.
    static void pick(TFM_LOCAL_SETTINGS& s, const QString& caption)
    {
        auto* box = s.findChild<QComboBox*>("which_fr_use");
        box->setCurrentIndex(box->findText(caption));
    }
    // Uses a fresh settings window, so the button sees only what was saved. Returns the last new
    // message, or an empty string if the button showed none.
    QString click(const char* button)
    {
        TFM_LOCAL_SETTINGS settings;
        const qsizetype before = prompts_.messages().size();
        settings.findChild<QPushButton*>(button)->click();
        const QStringList shown = prompts_.messages().mid(before);
        return shown.isEmpty() ? QString() : shown.last();
    }

    ScriptedPrompts prompts_;
};

TEST_F(FiscalSettings, ChosenDeviceGetsItsDriverAndTestShowsItsState)
{
    // Choosing АТОЛ stores 2 in both the local setting and workplace_config, and creates only that
    // driver.
    EXPECT_TRUE(save_with([](TFM_LOCAL_SETTINGS& s) { pick(s, "АТОЛ"); }).isEmpty());
    EXPECT_EQ(get_local_setting("which_fr_use"), "2");
    EXPECT_EQ(workplace_config.which_fr_use, 2);
    ASSERT_NE(atol_driver(), nullptr);
    EXPECT_EQ(shtrih_driver(), nullptr);

    // The test text starts with the driver object name, followed by the device's link and shift
    // state.
    const QString test = click("btn_test_driver");
    EXPECT_TRUE(test.startsWith("AddIn.FprnM45\nАТОЛ: связь есть, смена закрыта")) << test.toStdString();

    // Reopened, the window shows what was saved.
    TFM_LOCAL_SETTINGS reopened;
    EXPECT_EQ(reopened.findChild<QComboBox*>("which_fr_use")->currentText(), "АТОЛ");
}

TEST_F(FiscalSettings, DriverThatCannotBeMadeIsReported)
{
    // The fault makes driver creation fail: the save shows exactly one message naming the driver,
    // and no driver object is left.
    set_fault("no_driver");
    const QStringList shown = save_with([](TFM_LOCAL_SETTINGS& s) { pick(s, "ШТРИХ-Light"); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Не удалось загрузить драйвер \"Штрих-Light-ФР-К\": ")) << shown[0].toStdString();
    EXPECT_EQ(shtrih_driver(), nullptr);
}

TEST_F(FiscalSettings, OnlineServiceAndPrintDriverAreChosenByTheirBoxes)
{
    // The online box stores 99, for which no device exists, hence missing_device_text(99). Ticking
    // the print driver box unticks the online one and stores 100.
    QStringList shown = save_with([](TFM_LOCAL_SETTINGS& s) { s.findChild<QCheckBox*>("chk_web_kassa")->setChecked(true); });
    EXPECT_EQ(get_local_setting("which_fr_use"), "99");
    EXPECT_EQ(shown, QStringList{missing_device_text(99)});
    shown = save_with([](TFM_LOCAL_SETTINGS& s) {
        EXPECT_TRUE(s.findChild<QCheckBox*>("chk_web_kassa")->isChecked());
        s.findChild<QCheckBox*>("chk_print_driver")->setChecked(true);
        EXPECT_FALSE(s.findChild<QCheckBox*>("chk_web_kassa")->isChecked());
    });
    EXPECT_EQ(get_local_setting("which_fr_use"), "100");
}

TEST_F(FiscalSettings, MicroFTestPaymentNeedsItsDriverFirst)
{
    // The test payment is refused until btn_create_micro has made the driver. After that it
    // succeeds, and the last journal block of the atol model holds a 0.01 total.
    EXPECT_EQ(click("btn_micro_pay"), "Сначала создайте драйвер кнопкой \"Создать\".");
    EXPECT_EQ(click("btn_create_micro"), "Succes create FR-micro");
    EXPECT_EQ(click("btn_micro_pay"), "ok");
    EXPECT_TRUE(journal_blocks(FiscalDeviceModel::instance("atol")).last().contains(fiscal_roll_line("ИТОГ", "=0.01")));
}
