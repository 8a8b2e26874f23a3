/*
 * Tests load_workplace_config on SQLite and MySQL. It fills the global workplace_config from the
 * s_automated_point row of app_state.idap, from local settings and from options, and returns an
 * error text and a list of warnings. The fixture seeds point 7 with menu 3 and cash client 5.
 * set_column edits that row, and load() returns the error while collecting warnings the way the
 * main window would. record_drivers swaps in a device driver maker that records each requested
 * driver name and answers with a chosen failure text. The tests cover column-to-field mapping,
 * derived fields, setting fallbacks, a missing or unreadable row, the synchronising workplace, and
 * which drivers each device setting asks for.
 */
#include "workplace_db_test.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"

using db_test::log_lines_starting;

namespace {

// load() returns this text when the workplace row is missing or cannot be read.
const QString no_data = QStringLiteral("Данные отсутствуют.");

// Integer columns of the workplace row and the field each one lands in.
struct ColumnField {
    const char* column;
    int WorkplaceConfig::*field;
};
// One loop writes every column through this table and another checks every field through the same
// table. The first entry gets 11, the second 12 and so on, so menuid is 11 and cashclientid is 12.
const ColumnField column_fields[] = {
    {"menuid", &WorkplaceConfig::menu_id},
    {"cashclientid", &WorkplaceConfig::cash_client_id},
    {"slipclientid", &WorkplaceConfig::slip_client_id},
    {"cashid", &WorkplaceConfig::cash_id},
    {"slipid", &WorkplaceConfig::slip_id},
    {"servicepercent", &WorkplaceConfig::service_percent},
    {"useservicepercent", &WorkplaceConfig::use_service_percent},
    {"printsubord", &WorkplaceConfig::printsubord},
    {"printsubordinfastfood", &WorkplaceConfig::printsubordinfastfood},
    {"printorder", &WorkplaceConfig::printorder},
    {"printorderpay", &WorkplaceConfig::printorderpay},
    {"zreportonclose", &WorkplaceConfig::zreportonclose},
    {"useFR", &WorkplaceConfig::use_FR},
    {"askCount", &WorkplaceConfig::askCount},
    {"uselocation", &WorkplaceConfig::use_location},
    {"useTableDesign", &WorkplaceConfig::useTableDesign},
    {"usechoosetable", &WorkplaceConfig::use_choose_table},
    {"askguestcount", &WorkplaceConfig::ask_guset_count},
    {"waitercantakepayment", &WorkplaceConfig::waitercantakepayment},
    {"useCumulativeSystem", &WorkplaceConfig::useCumulativeSystem},
    {"delete_orders", &WorkplaceConfig::delete_orders},
    {"SearchInMenu", &WorkplaceConfig::search_in_menu},
    {"warehouseid", &WorkplaceConfig::warehouseid},
    {"with_gifts", &WorkplaceConfig::with_gifts},
    {"giftpaytype", &WorkplaceConfig::giftpaytype},
    {"warn_about_remains", &WorkplaceConfig::warn_about_remains},
    {"blockZeroSale", &WorkplaceConfig::block_zero_sale},
    {"useChangePrice", &WorkplaceConfig::useChangePrice},
    {"alwaysUseNote", &WorkplaceConfig::alwaysUseNote},
    {"old_price_id", &WorkplaceConfig::old_price_id},
    {"not_allow_negative_remains_sale", &WorkplaceConfig::not_allow_negative_remains_sale},
    {"defaultFolderDuringAddClient", &WorkplaceConfig::defaultFolderDuringAddClient},
    {"useURV", &WorkplaceConfig::useURV},
    {"buy_price_id", &WorkplaceConfig::buy_price_id},
    {"sell_price_id", &WorkplaceConfig::sell_price_id},
    {"rememberAboutDiscount", &WorkplaceConfig::rememberAboutDiscount},
    {"cash_can_change_order", &WorkplaceConfig::cash_can_change_order},
    {"choose_price_type_front", &WorkplaceConfig::choose_price_type_front},
    {"allowdividepaytype", &WorkplaceConfig::allowdividepaytype},
};

}  // namespace

class WorkplaceConfigLoad : public WorkplaceDbTest {
protected:
    void SetUp() override
    {
        WorkplaceDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The configuration row is looked up by idap. wpid is the value the load records as the
        // synchronising workplace.
        app_state.idap = 7;
        app_state.wpid = 4;
        run("INSERT INTO s_automated_point (id,name,menuid,cashclientid) VALUES (7,'Кафе',3,5)");
        // Client 5 supplies the cash client name that the load reads for cashclientid 5.
        run("INSERT INTO s_clients (id,name) VALUES (5,'Гость')");
    }
    void set_column(const QString& column, const QVariant& value)
    {
        // Column names come from this file only.
        run("UPDATE s_automated_point SET " + column + "=? WHERE id=7", {value});
    }
    // Loads the configuration as the main window does, which shows the warnings (kept here).
    QString load()
    {
        const ConfigLoadResult r = load_workplace_config();
        warnings_ << r.warnings;
        return r.error;
    }
    QStringList warnings_;
    std::vector<QString> driver_requests_;
    void record_drivers(const QString& failure = {})
    {
        // Every driver name asked for is recorded. Each request returns the given failure text,
        // and the default empty text leaves no warning.
        set_device_driver_maker([this, failure](const QString& name) {
            driver_requests_.push_back(name);
            return failure;
        });
    }
};

// The values start at 11, so none is 0 or 1, and a field read as a boolean would stand out.
TEST_P(WorkplaceConfigLoad, EveryColumnLandsInItsOwnField)
{
    // Distinct values show a column read into the wrong field; values other than 0 and 1 stay.
    int value = 11;
    for (const ColumnField& cf : column_fields)
        set_column(cf.column, value++);
    set_column("idpointurv", 0);
    run("INSERT INTO s_clients (id,name) VALUES (?,'Наличные')", {12});  // cashclientid got 12

    EXPECT_EQ(load(), QString());
    EXPECT_FALSE(app_state.no_config);
    value = 11;
    for (const ColumnField& cf : column_fields)
        EXPECT_EQ(workplace_config.*cf.field, value++) << cf.column;
    EXPECT_EQ(workplace_config.cash_client_name, "Наличные");
    EXPECT_FALSE(workplace_config.no_menu);
    EXPECT_FALSE(workplace_config.switchOffCompAfterClose) << "only 1 switches the computer off";
}

// jHourStart and jHourEnd are the hour parts of the journal times (08:30 gives 8). A negative
// sell_price_id is stored as 0. Later, a menuid of 0 sets no_menu, and a NULL start leaves an
// invalid QDateTime with hour 0.
TEST_P(WorkplaceConfigLoad, TextsTimesAndDerivedFields)
{
    set_column("pwdexit", "a1b2");
    set_column("jTimeStart", "2026-12-14 08:30:00");
    set_column("jTimeEnd", "2026-12-14 23:15:00");
    set_column("sell_price_id", -1);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.pwdexit, "a1b2");
    EXPECT_EQ(workplace_config.cash_client_name, "Гость");
    EXPECT_EQ(workplace_config.jTimeStart, QDateTime(QDate(2026, 12, 14), QTime(8, 30)));
    EXPECT_EQ(workplace_config.jHourStart, 8);
    EXPECT_EQ(workplace_config.jHourEnd, 23);
    EXPECT_EQ(workplace_config.sell_price_id, 0) << "a negative price type means none";

    set_column("menuid", 0);
    set_column("jTimeStart", QVariant());
    ASSERT_EQ(load(), QString());
    EXPECT_TRUE(workplace_config.no_menu);
    EXPECT_FALSE(workplace_config.jTimeStart.isValid());
    EXPECT_EQ(workplace_config.jHourStart, 0);
}

struct SwitchOffCase {
    int column;
    const char* offComp;  // nullptr: not set
    bool expected;
};

TEST_P(WorkplaceConfigLoad, SwitchOffFromTheColumnOrTheSetting)
{
    // The flag is on when the column is 1, whatever offComp says, or when the column is 0 and
    // offComp is "1". A column of 2 with offComp "0" is off.
    const SwitchOffCase cases[] = {
        {0, "1", true}, {1, "0", true}, {1, nullptr, true}, {0, "0", false}, {0, nullptr, false}, {2, "0", false},
    };
    for (const SwitchOffCase& c : cases) {
        set_column("switchOffCompAfterClose", c.column);
        if (c.offComp)
            set_local_setting("offComp", c.offComp);
        else
            remove_local_setting("offComp");
        ASSERT_EQ(load(), QString());
        EXPECT_EQ(workplace_config.switchOffCompAfterClose, c.expected)
            << "column " << c.column << ", offComp " << (c.offComp ? c.offComp : "unset");
    }
}

struct SettingCase {
    const char* key;
    const char* stored;  // nullptr: not set
    int expected;
    const char* log;     // line written for an unreadable value, or nullptr
};

TEST_P(WorkplaceConfigLoad, NumericSettingsAndTheirFallbacks)
{
    // Fallbacks for a missing or unreadable value: btn_h 80, btn_w 125, btn_size 12 ("1.5" is not
    // a whole number), flags 0. Only some keys write a log line for an unreadable value; micro-F
    // when unset, and use_posua "COM3", give 0 with no log.
    const SettingCase cases[] = {
        {"btn_h", "abc", 80, nullptr},
        {"btn_h", "95", 95, nullptr},
        {"btn_w", nullptr, 125, nullptr},
        {"btn_size", "1.5", 12, nullptr},
        {"btn_size", "14", 14, nullptr},
        {"which_fr_use", "3", 3, nullptr},
        {"tax_percent", "12", 12, nullptr},
        {"micro-F", "1", 1, nullptr},
        {"micro-F", "да", 0, "Не удалось загрузить флаг использования ФР-элвис-микро!"},
        {"micro-F", nullptr, 0, nullptr},
        {"slim", "x", 0, "Не удалось загрузить флаг использования весов Штрих-СЛИМ!"},
        {"slim_massa", "x", 0, "Не удалось загрузить флаг использования весов MACCA-K!"},
        {"frac_count", "x", 0, "Не удалось загрузить флаг дробного количества вручную!"},
        {"displ_b", "x", 0, "Не удалось загрузить флаг использования дисплея Покупателя!"},
        {"print_guest_count", "x", 0, "Не удалось загрузить флаг использования печать кол-ва гостей!"},
        {"search_by_plu", "2", 2, nullptr},
        {"search_by_plu", "x", 0, "Не удалось загрузить флаг поиска по PLU!"},
        {"use_posua", "COM3", 0, nullptr},
        {"menuType", "2", 2, nullptr},
    };
    // Maps each key to its field. An unmapped key fails the test instead of quietly comparing -1.
    const auto field = [](const QString& key) -> int {
        const WorkplaceConfig& c = workplace_config;
        if (key == "btn_h") return c.btn_h;
        if (key == "btn_w") return c.btn_w;
        if (key == "btn_size") return c.btn_size;
        if (key == "which_fr_use") return c.which_fr_use;
        if (key == "tax_percent") return c.tax_percent;
        if (key == "micro-F") return c.micro_F;
        if (key == "slim") return c.slim;
        if (key == "slim_massa") return c.slim_massa;
        if (key == "frac_count") return c.frac_count;
        if (key == "displ_b") return c.displ_b;
        if (key == "print_guest_count") return c.print_guest_count;
        if (key == "search_by_plu") return c.search_by_plu;
        if (key == "use_posua") return c.use_posua;
        if (key == "menuType") return c.menuType;
        ADD_FAILURE() << "no field for " << key.toStdString();
        return -1;
    };
    for (const SettingCase& c : cases) {
        // Settings and the log are cleared for each case, so a case sees only its own key and its
        // own log lines.
        test_env::clear_local_settings();
        ProgramLog::instance().clear();
        if (c.stored)
            set_local_setting(c.key, c.stored);
        ASSERT_EQ(load(), QString());
        const std::string what = std::string(c.key) + " = " + (c.stored ? c.stored : "unset");
        EXPECT_EQ(field(c.key), c.expected) << what;
        const QStringList lines = log_lines_starting("Не удалось загрузить флаг");
        if (c.log)
            EXPECT_EQ(lines, QStringList{c.log}) << what;
        else
            EXPECT_TRUE(lines.isEmpty()) << what << ": " << lines.join(" | ").toStdString();
    }
}

// Without settings the prefixes default to "22" and "21". The boolean settings count only "1" as
// on, except loyalty_plg, which also takes "true" and goes off again with "0".
TEST_P(WorkplaceConfigLoad, TextAndBooleanSettings)
{
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.prefix_w, "22");
    EXPECT_EQ(workplace_config.prefix_c, "21");
    EXPECT_EQ(workplace_config.btn_font, QString()) << "an empty font setting stays empty";
    EXPECT_FALSE(workplace_config.chat);
    EXPECT_FALSE(workplace_config.loyalty_plg);

    set_local_setting("prefix_w", "29");
    set_local_setting("prefix_c", "28");
    set_local_setting("btn_font", "DejaVu Sans");
    set_local_setting("cash_control_ip", "10.0.0.5");
    set_local_setting("cash_control_port", "5001");
    set_local_setting("default_printer_sub", "Кухня");
    set_local_setting("chat", "1");
    set_local_setting("paper_58", "true");  // only "1" switches these on
    set_local_setting("HideDiscount", "1");
    set_local_setting("showModal", "1");
    set_local_setting("loyalty_plg", "true");
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.prefix_w, "29");
    EXPECT_EQ(workplace_config.prefix_c, "28");
    EXPECT_EQ(workplace_config.btn_font, "DejaVu Sans");
    EXPECT_EQ(workplace_config.cash_control_ip, "10.0.0.5");
    EXPECT_EQ(workplace_config.cash_control_port, "5001");
    EXPECT_EQ(workplace_config.default_printer_sub, "Кухня");
    EXPECT_TRUE(workplace_config.chat);
    EXPECT_FALSE(workplace_config.paper_58);
    EXPECT_TRUE(workplace_config.HideDiscount);
    EXPECT_FALSE(workplace_config.HideGuest);
    EXPECT_TRUE(workplace_config.showModal);
    EXPECT_TRUE(workplace_config.loyalty_plg);

    set_local_setting("loyalty_plg", "0");
    ASSERT_EQ(load(), QString());
    EXPECT_FALSE(workplace_config.loyalty_plg);
}

// A missing point leaves both locations at 0 but keeps useURV. An unreadable s_pointurv table also
// turns useURV off and adds exactly one warning.
TEST_P(WorkplaceConfigLoad, WorkingTimePoint)
{
    set_column("useURV", 1);
    set_column("idpointurv", 31);
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.urv_location, 0) << "no such point";
    EXPECT_EQ(workplace_config.urv_point_location, 0);
    EXPECT_EQ(workplace_config.useURV, 1) << "accounting stays on";

    run("INSERT INTO s_pointurv (id,name,id_location) VALUES (31,'Вход',6)");
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.urv_location, 6);
    EXPECT_EQ(workplace_config.urv_point_location, 31);
    EXPECT_TRUE(warnings_.isEmpty());

    run("DROP TABLE s_pointurv");
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.urv_location, 0);
    EXPECT_EQ(workplace_config.urv_point_location, 0);
    EXPECT_EQ(workplace_config.useURV, 0) << "a point that cannot be read turns accounting off";
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(warnings_[0].startsWith("Ошибка при загрузке параметров учета рабочего времени. "));
}

// When the row disappears, load returns the no-data text and sets no_config. Every field keeps its
// previous value, even the setting-based btn_h, with no error logged and no warning. Once the row
// is back, both the row and the changed setting are read.
TEST_P(WorkplaceConfigLoad, MissingRowKeepsThePreviousValues)
{
    set_column("useTableDesign", 1);
    set_local_setting("btn_h", "90");
    ASSERT_EQ(load(), QString());
    ASSERT_EQ(workplace_config.menu_id, 3);

    // A synchronisation removed the workplace row; the settings changed meanwhile.
    run("DELETE FROM s_automated_point WHERE id=7");
    set_local_setting("btn_h", "60");
    EXPECT_EQ(load(), no_data);
    EXPECT_TRUE(app_state.no_config);
    EXPECT_EQ(workplace_config.menu_id, 3);
    EXPECT_EQ(workplace_config.useTableDesign, 1);
    EXPECT_EQ(workplace_config.cash_client_name, "Гость");
    EXPECT_EQ(workplace_config.btn_h, 90);
    EXPECT_TRUE(log_lines_starting("Ошибка загрузки конфигураций").isEmpty()) << "a missing row is no error";
    EXPECT_TRUE(warnings_.isEmpty());

    // The row is back after the next synchronisation.
    run("INSERT INTO s_automated_point (id,menuid) VALUES (7,4)");
    EXPECT_EQ(load(), QString());
    EXPECT_FALSE(app_state.no_config);
    EXPECT_EQ(workplace_config.menu_id, 4);
    EXPECT_EQ(workplace_config.btn_h, 60);
}

// An unreadable table gives the same no-data result as a missing row, but it also logs one line.
TEST_P(WorkplaceConfigLoad, QueryFailureAsksForASynchronisation)
{
    run("DROP TABLE s_automated_point");
    EXPECT_EQ(load(), no_data);
    EXPECT_TRUE(app_state.no_config);
    EXPECT_EQ(log_lines_starting("Ошибка загрузки конфигураций программы. Возможна нужна синхронизация. ").size(), 1);
    EXPECT_TRUE(warnings_.isEmpty());
}

// The first load stores wpid 4 in who_sync. After who_sync is set to 9, a load leaves sync_here
// false.
TEST_P(WorkplaceConfigLoad, RecordsTheSynchronisingWorkplace)
{
    ASSERT_EQ(load(), QString());
    EXPECT_TRUE(workplace_config.sync_here);
    EXPECT_EQ(get_option("who_sync", "none"), "4");
    set_option("who_sync", "9");
    ASSERT_EQ(load(), QString());
    EXPECT_FALSE(workplace_config.sync_here);
}

// is_remains_actual "1" gives 1, while "yes" gives 0 and logs one line. web_kassa_domen stays
// empty while useFR is 0. With useFR on, it falls back to web_kassa_default_domen until the option
// is set.
TEST_P(WorkplaceConfigLoad, OptionsOfTheLoad)
{
    set_option("is_remains_actual", "1");
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.is_remains_actual, 1);
    EXPECT_EQ(workplace_config.web_kassa_domen, QString()) << "read only with a fiscal registrar";

    set_option("is_remains_actual", "yes");
    set_column("useFR", 1);
    set_local_setting("which_fr_use", "99");  // online fiscal service: no driver object
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.is_remains_actual, 0);
    const QStringList lines = log_lines_starting("Ошибка при загрузке флага актуальных остатков...\r\n");
    EXPECT_EQ(lines.size(), 1) << ProgramLog::instance().lines().join(" | ").toStdString();
    EXPECT_EQ(workplace_config.web_kassa_domen, web_kassa_default_domen);

    set_option("web_kassa_domen", "https://demo.kassa.example/");
    ASSERT_EQ(load(), QString());
    EXPECT_EQ(workplace_config.web_kassa_domen, "https://demo.kassa.example/");
}

struct DriverCase {
    int use_fr;
    const char* which_fr_use;
    const char* like_printer;  // option useFRLikePrinter
    const char* slim_massa;
    std::vector<QString> expected;
};

TEST_P(WorkplaceConfigLoad, DriversTheConfigurationAsksFor)
{
    // With useFR 1, kinds 0 to 3 each ask for a driver, and kind 3 asks for the same one as kind
    // 2. With useFR 0, kind 2 with useFRLikePrinter "1" still asks, while kinds 0 and 3 ask for
    // nothing. Kind 99 asks for nothing, and slim_massa "1" asks for the scales driver.
    const DriverCase cases[] = {
        {1, "0", "0", "0", {"AddIn.DrvFR"}},
        {1, "1", "0", "0", {"port"}},
        {1, "2", "0", "0", {"AddIn.FprnM45"}},
        {1, "3", "1", "0", {"AddIn.FprnM45"}},
        {0, "0", "1", "0", {}},
        {0, "2", "1", "0", {"AddIn.FprnM45"}},  // plain printer mode needs the driver anyway
        {0, "3", "0", "0", {}},
        {1, "99", "1", "0", {}},
        {0, "0", "0", "1", {"massa_k"}},
    };
    // One recorder serves all cases, and its request list is cleared for each case.
    record_drivers();
    for (const DriverCase& c : cases) {
        driver_requests_.clear();
        set_column("useFR", c.use_fr);
        set_local_setting("which_fr_use", c.which_fr_use);
        set_local_setting("slim_massa", c.slim_massa);
        set_option("useFRLikePrinter", c.like_printer);
        ASSERT_EQ(load(), QString());
        EXPECT_EQ(driver_requests_, c.expected)
            << "useFR " << c.use_fr << ", which_fr_use " << c.which_fr_use << ", like printer " << c.like_printer;
    }
    EXPECT_TRUE(warnings_.isEmpty());
}

// The failure text is appended after the device description, both in the warning and in the log
// line. The warning goes to the window rather than to a prompt, and the rest of the load (btn_w)
// still applies. A scales driver that fails the same way adds no warning.
TEST_P(WorkplaceConfigLoad, DriverFailureIsAWarningAndTheLoadGoesOn)
{
    record_drivers(QStringLiteral("нет порта"));
    set_column("useFR", 1);
    set_local_setting("which_fr_use", "2");
    set_local_setting("btn_w", "140");
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(warnings_, QStringList{"Не удалось загрузить драйвер \"Штрих-Light-ФР-К\"нет порта"});
    EXPECT_TRUE(prompts_.messages().isEmpty()) << "the window shows the warnings";
    EXPECT_EQ(log_lines_starting("Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR!нет порта").size(), 1);
    EXPECT_EQ(workplace_config.btn_w, 140);
    EXPECT_FALSE(app_state.no_config);

    // Scales that cannot be set up are not worth a message.
    set_column("useFR", 0);
    set_local_setting("slim_massa", "1");
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(warnings_.size(), 1) << "no new message";
    EXPECT_EQ(workplace_config.slim_massa, 1);
}

// With no maker installed, each registrar kind reports that its driver is not in this build.
// Repeating the same failure logs it again without a new warning. Kinds 0, 2 and 99 give three
// different warnings, while kind 7 and useFR 0 add none.
TEST_P(WorkplaceConfigLoad, WithoutDeviceLayersTheRegistrarFailsToLoadWarnedOnce)
{
    const QString why = QStringLiteral(": драйвер AddIn.DrvFR недоступен в этой сборке программы");
    set_column("useFR", 1);
    set_local_setting("which_fr_use", "0");
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(warnings_, QStringList{"Не удалось загрузить драйвер \"Штрих-Light-ФР-К\"" + why});
    EXPECT_FALSE(app_state.no_config);

    // The load after each synchronisation logs the failure again but does not repeat the message.
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(warnings_.size(), 1);
    EXPECT_EQ(log_lines_starting("Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR!" + why).size(), 2);

    // Another kind is another failure, also a kind without a driver object (the online fiscal
    // service); an unknown kind or no fiscal use asks for nothing.
    for (const char* kind : {"2", "99", "7"}) {
        set_local_setting("which_fr_use", kind);
        EXPECT_EQ(load(), QString());
    }
    set_local_setting("which_fr_use", "0");
    set_column("useFR", 0);
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(warnings_,
              (QStringList{"Не удалось загрузить драйвер \"Штрих-Light-ФР-К\"" + why,
                           "Не удалось загрузить драйвер \"Штрих-Light-ФР-К\": драйвер AddIn.FprnM45 недоступен в этой "
                           "сборке программы",
                           "Не удалось загрузить драйвер \"Штрих-Light-ФР-К\": драйвер WEB_Kassa недоступен в этой "
                           "сборке программы"}));
}

// A maker registered for one name handles only that name, and the other kinds still report that
// their driver is not in this build.
TEST_P(WorkplaceConfigLoad, ADriverMakerForOneNameLeavesTheOthersToTheirs)
{
    // The fiscal device layer serves its own driver; another registrar still fails as not in
    // this build, also a kind that makes no driver object here.
    set_device_driver_maker(QStringLiteral("AddIn.DrvFR"), [this](const QString& name) {
        driver_requests_.push_back(name);
        return QString();
    });
    set_column("useFR", 1);
    for (const char* kind : {"0", "2", "99"}) {
        set_local_setting("which_fr_use", kind);
        EXPECT_EQ(load(), QString());
    }
    // An empty function removes the maker for that name, so the next request for the name reaches
    // the general recorder installed below.
    set_device_driver_maker(QStringLiteral("AddIn.DrvFR"), {});
    EXPECT_EQ(driver_requests_, std::vector<QString>{"AddIn.DrvFR"});
    EXPECT_EQ(warnings_,
              (QStringList{"Не удалось загрузить драйвер \"Штрих-Light-ФР-К\": драйвер AddIn.FprnM45 недоступен в этой "
                           "сборке программы",
                           "Не удалось загрузить драйвер \"Штрих-Light-ФР-К\": драйвер WEB_Kassa недоступен в этой "
                           "сборке программы"}));

    // Without its own maker the name goes back to the general one.
    record_drivers();
    set_local_setting("which_fr_use", "0");
    EXPECT_EQ(load(), QString());
    EXPECT_EQ(driver_requests_.back(), "AddIn.DrvFR");
    // One request from the named maker and one from the general recorder.
    EXPECT_EQ(driver_requests_.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkplaceConfigLoad, ::testing::Values("sqlite", "mysql"), EngineName());

// The workplace of the demo account, as the development back office serves it.
class DemoWorkplaceConfig : public WorkplaceDbTest {};

// Fills the demo reference data and loads the first workplace of the demo point. Values that the
// account defines are compared with the account's own ids; the rest are fixed values of that data.
TEST_P(DemoWorkplaceConfig, LoadsTheDemoPointRow)
{
    QSqlDatabase main = db();
    ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
    const demo::Account& a = demo::account();
    app_state.idap = a.point_id;
    app_state.wpid = a.workplaces.at(0).id;

    EXPECT_EQ(load_workplace_config().error, QString());
    EXPECT_FALSE(app_state.no_config);
    const WorkplaceConfig& c = workplace_config;
    EXPECT_EQ(c.menu_id, 1);
    EXPECT_FALSE(c.no_menu);
    EXPECT_EQ(c.cash_id, 1);
    EXPECT_EQ(c.slip_id, 2);
    EXPECT_EQ(c.cash_client_id, a.cash_client_id);
    EXPECT_EQ(c.cash_client_name, a.cash_client_name);
    EXPECT_EQ(c.service_percent, 10);
    EXPECT_EQ(c.printsubord, 1);
    EXPECT_EQ(c.use_location, 1);
    EXPECT_EQ(c.useTableDesign, 1);
    EXPECT_EQ(c.search_in_menu, 1);
    EXPECT_EQ(c.jHourStart, 8);
    EXPECT_EQ(c.jHourEnd, 23);
    EXPECT_EQ(c.sell_price_id, 1);
    EXPECT_EQ(c.buy_price_id, 2);
    EXPECT_EQ(c.cash_can_change_order, 1);
    EXPECT_EQ(c.allowdividepaytype, 1);
    EXPECT_EQ(c.urv_point_location, a.pointurv_id);
    EXPECT_EQ(c.urv_location, a.pointurv_location);
    EXPECT_TRUE(c.pwdexit.isEmpty());
    EXPECT_EQ(c.prefix_w, "22");
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoWorkplaceConfig, ::testing::Values("sqlite", "mysql"), EngineName());
