/*
 * Fills the global workplace_config from the workplace row of s_automated_point, a few database
 * options and the per-machine local settings, and makes the device drivers that configuration asks
 * for. load_workplace_config reads the row for app_state.idap on the main connection, copies its
 * columns with tolerant readers that turn NULL, missing or unreadable values into 0, an empty text
 * or an invalid time, then adds the working-time point, local settings and database options.
 * Drivers come from makers registered through set_device_driver_maker, and shown_driver_failures
 * keeps a repeated failure from being warned about twice. A missing row stops the load early.
 */
#include "data/workplace_config.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "data/workplace_identity.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// The general maker, used for any driver name without one of its own in named_driver_makers; both
// are empty until a device layer registers.
DeviceDriverMaker driver_maker;
QHash<QString, DeviceDriverMaker> named_driver_makers;
// The failure last shown for each driver: the load repeats after every synchronisation, and the
// same failure is not worth a message every two minutes. The log keeps every one.
QHash<QString, QString> shown_driver_failures;

// Aliases give the names read_columns looks up, while unaliased columns such as printsubord keep
// their own names. Its one placeholder takes app_state.idap, and the LEFT JOIN keeps the row when
// the cash client is missing, leaving cash_client_name empty.
const QString workplace_query = QStringLiteral(
    "SELECT ap.useFR as use_FR,ap.menuid as menu_id,ap.cashid as cash_id, ap.slipid as slip_id,ap.cashclientid as "
    "cash_client_id, ap.slipclientid as slip_client_id, ap.servicepercent as service_percent, ap.useservicepercent as "
    "use_service_percent, cl.name as cash_client_name,  ap.printsubordinfastfood,ap.printsubord,ap.printorder,"
    "ap.printorderpay,ap.zreportonclose,ap.doNotUseMenuDesign,ap.askCount, (CASE ap.pwdexit WHEN '' THEN '' ELSE "
    "ap.pwdexit END) as pwdexit,ap.uselocation as use_location,ap.usechoosetable as use_choose_table,ap.askguestcount "
    "as ask_guset_count, ap.waitercantakepayment as waitercantakepayment,ap.useCumulativeSystem as "
    "useCumulativeSystem,ap.useChangePrice as useChangePrice,ap.delete_orders as delete_orders, ap.useTableDesign as "
    "useTableDesign,ap.SearchInMenu as search_in_menu,ap.warehouseid as warehouseid,ap.with_gifts as with_gifts,"
    "ap.giftpaytype as giftpaytype,  ap.warn_about_remains as warn_about_remains,ap.blockZeroSale as block_zero_sale,"
    "ap.alwaysUseNote as alwaysUseNote,ap.old_price_id as old_price_id ,ap.jTimeStart as jTimeStart, ap.jTimeEnd as "
    "jTimeEnd, ap.useURV as useURV,ap.idpointurv as idpointurv,ap.sell_price_id as sell_price_id,  "
    "ap.rememberAboutDiscount,ap.switchOffCompAfterClose as switchOffCompAfterClose,ap.cash_can_change_order,"
    "ap.defaultFolderDuringAddClient, ap.buy_price_id as buy_price_id,ap.choose_price_type_front,"
    "ap.not_allow_negative_remains_sale  FROM s_automated_point as ap  LEFT JOIN s_clients as cl ON "
    "cl.id=ap.cashclientid  WHERE ap.id=?");

QString error_text(const QSqlQuery& q) { return q.lastError().text().trimmed(); }

// A column as an integer: NULL, a missing column and anything that is not a number read as 0.
int column_int(const QSqlQuery& q, const QString& name)
{
    const int i = q.record().indexOf(name);
    if (i < 0)
        return 0;
    const QVariant v = q.value(i);
    if (v.isNull())
        return 0;
    bool ok = false;
    // A text such as "abc" fails the conversion and reads as 0, like NULL.
    const int n = v.toInt(&ok);
    return ok ? n : 0;
}

QString column_text(const QSqlQuery& q, const QString& name)
{
    const int i = q.record().indexOf(name);
    // A missing column gives an empty text rather than an error.
    return i < 0 ? QString() : q.value(i).toString();
}

QDateTime column_datetime(const QSqlQuery& q, const QString& name)
{
    const int i = q.record().indexOf(name);
    if (i < 0)
        return {};
    const QVariant v = q.value(i);
    if (v.isNull())
        return {};
    // Times without a date are placed on this day, so jHourStart still gets the right hour.
    const QDate zero_date(1899, 12, 30);
    // Values the driver already types as date, time or date-time are used directly; any other
    // value is parsed from its text.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(zero_date, v.toTime());
    default:
        break;
    }
    const QString text = v.toString().trimmed();
    // Full date-time forms are tried in order and the first valid one wins: "14.12.2026 7:05:09"
    // fails the ISO forms and matches "dd.MM.yyyy H:mm:ss".
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss",
                               "yyyy-MM-dd HH:mm:ss.zzz", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    // A date alone means midnight of that day.
    for (const char* format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // A time alone lands on the zero date: "8:30" gives 30.12.1899 08:30; text that matches
    // nothing gives an invalid time.
    for (const char* format : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return QDateTime(zero_date, t);
    }
    return {};
}

// A numeric setting as a whole decimal number; empty or not a number gives the fallback. Only a
// value that is there but unreadable is worth a log line: an unset flag is the normal case.
int setting_int(const QString& key, int fallback, const QString& failure_log = {})
{
    const QString text = get_local_setting(key);
    bool ok = false;
    // Example: "125" gives 125; "abc" gives the fallback and, with a failure_log, one log line; an
    // empty setting gives the fallback silently.
    const int n = text.toInt(&ok, 10);
    if (ok)
        return n;
    if (!text.isEmpty() && !failure_log.isEmpty())
        add_log(failure_log);
    return fallback;
}

// Only the exact text "1" is on; "true", "2" or " 1" are off, unlike setting_bool.
bool setting_is_one(const QString& key) { return get_local_setting(key) == QLatin1String("1"); }

// "1", "-1" and other non-zero numbers, "true" in any case; everything else is false.
bool setting_bool(const QString& key)
{
    // Trimmed first, so " 1 " is on; "yes" is not a number and is off.
    const QString text = get_local_setting(key).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n != 0;
}

const DeviceDriverMaker& maker_for(const QString& name)
{
    // A maker registered for this name wins; otherwise the general one, which may be empty.
    const auto named = named_driver_makers.constFind(name);
    return named != named_driver_makers.constEnd() ? *named : driver_maker;
}

// Fiscal kinds served by a layer of their own rather than a driver object made at load.
const QHash<int, QString>& device_layer_kinds()
{
    // Built once on first call. These kinds get no driver at load; their layer name only serves to
    // check that a maker exists for it.
    static const QHash<int, QString> kinds = {
        {4, QStringLiteral("iKKM")}, {99, QStringLiteral("WEB_Kassa")}, {100, QStringLiteral("PrintDriver")}};
    return kinds;
}

// Shtrih, port-library and ATOL registrars: a failure is logged and, when it is news, added to
// the warnings; the load goes on. A build without the device layer fails like a driver that is
// not installed.
void make_registrar_driver(const QString& name, QStringList& warnings)
{
    const DeviceDriverMaker& maker = maker_for(name);
    // With no maker the error text is made here, so a missing layer goes through the same log and
    // warning path as a maker that fails.
    const QString error = maker
        ? maker(name)
        : QStringLiteral(": драйвер ") + name + QStringLiteral(" недоступен в этой сборке программы");
    // Success forgets the last shown failure, so the same failure after a recovery is warned about
    // again.
    if (error.isEmpty()) {
        shown_driver_failures.remove(name);
        return;
    }
    add_log(QStringLiteral("Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR!") + error);
    // Logged on every load, warned only when it differs from the last one shown: the same error
    // after each synchronisation gives one warning.
    if (shown_driver_failures.value(name) != error) {
        shown_driver_failures.insert(name, error);
        warnings << QStringLiteral("Не удалось загрузить драйвер \"Штрих-Light-ФР-К\"") + error;
    }
}

void make_scales_driver()
{
    const DeviceDriverMaker& maker = maker_for(QStringLiteral("massa_k"));
    // A missing scales maker is only logged, never a warning, unlike a registrar.
    if (!maker) {
        add_log(QStringLiteral("Драйвер весов massa_k недоступен в этой сборке программы"));
        return;
    }
    maker(QStringLiteral("massa_k"));  // scales that cannot be reached simply give no weight
}

void read_columns(const QSqlQuery& q, WorkplaceConfig& c)
{
    c.menu_id = column_int(q, QStringLiteral("menu_id"));
    c.cash_client_id = column_int(q, QStringLiteral("cash_client_id"));
    c.cash_client_name = column_text(q, QStringLiteral("cash_client_name"));
    c.slip_client_id = column_int(q, QStringLiteral("slip_client_id"));
    c.cash_id = column_int(q, QStringLiteral("cash_id"));
    c.slip_id = column_int(q, QStringLiteral("slip_id"));
    c.service_percent = column_int(q, QStringLiteral("service_percent"));
    c.use_service_percent = column_int(q, QStringLiteral("use_service_percent"));
    c.printsubord = column_int(q, QStringLiteral("printsubord"));
    c.printsubordinfastfood = column_int(q, QStringLiteral("printsubordinfastfood"));
    c.printorder = column_int(q, QStringLiteral("printorder"));
    c.printorderpay = column_int(q, QStringLiteral("printorderpay"));
    c.zreportonclose = column_int(q, QStringLiteral("zreportonclose"));
    c.use_FR = column_int(q, QStringLiteral("use_FR"));
    // no_menu follows menu_id, so a row whose menuid is NULL or 0 counts as having no menu.
    c.no_menu = c.menu_id == 0;
    c.askCount = column_int(q, QStringLiteral("askCount"));
    c.pwdexit = column_text(q, QStringLiteral("pwdexit"));
    c.use_location = column_int(q, QStringLiteral("use_location"));
    c.useTableDesign = column_int(q, QStringLiteral("useTableDesign"));
    c.use_choose_table = column_int(q, QStringLiteral("use_choose_table"));
    c.ask_guset_count = column_int(q, QStringLiteral("ask_guset_count"));
    c.waitercantakepayment = column_int(q, QStringLiteral("waitercantakepayment"));
    c.useCumulativeSystem = column_int(q, QStringLiteral("useCumulativeSystem"));
    c.delete_orders = column_int(q, QStringLiteral("delete_orders"));
    c.search_in_menu = column_int(q, QStringLiteral("search_in_menu"));
    c.warehouseid = column_int(q, QStringLiteral("warehouseid"));
    c.with_gifts = column_int(q, QStringLiteral("with_gifts"));
    c.giftpaytype = column_int(q, QStringLiteral("giftpaytype"));
    c.warn_about_remains = column_int(q, QStringLiteral("warn_about_remains"));
    c.block_zero_sale = column_int(q, QStringLiteral("block_zero_sale"));
    c.useChangePrice = column_int(q, QStringLiteral("useChangePrice"));
    c.alwaysUseNote = column_int(q, QStringLiteral("alwaysUseNote"));
    c.old_price_id = column_int(q, QStringLiteral("old_price_id"));
    c.jTimeStart = column_datetime(q, QStringLiteral("jTimeStart"));
    c.jTimeEnd = column_datetime(q, QStringLiteral("jTimeEnd"));
    c.not_allow_negative_remains_sale = column_int(q, QStringLiteral("not_allow_negative_remains_sale"));
    c.defaultFolderDuringAddClient = column_int(q, QStringLiteral("defaultFolderDuringAddClient"));
    // Only the hour is kept: 30.12.1899 08:30 gives 8, an empty column 0.
    c.jHourStart = c.jTimeStart.isValid() ? c.jTimeStart.time().hour() : 0;
    c.jHourEnd = c.jTimeEnd.isValid() ? c.jTimeEnd.time().hour() : 0;
    c.useURV = column_int(q, QStringLiteral("useURV"));
    c.buy_price_id = column_int(q, QStringLiteral("buy_price_id"));
    // A negative stored id is clamped: -1 becomes 0.
    c.sell_price_id = qMax(0, column_int(q, QStringLiteral("sell_price_id")));
    // On when either the row column is exactly 1 or the machine setting offComp is "1"; either one
    // alone is enough.
    c.switchOffCompAfterClose = column_int(q, QStringLiteral("switchOffCompAfterClose")) == 1
        || get_local_setting(QStringLiteral("offComp"), QStringLiteral("0")) == QLatin1String("1");
    c.rememberAboutDiscount = column_int(q, QStringLiteral("rememberAboutDiscount"));
}

// The working-time point of the workplace: its location and id, 0 when it names no row. A
// failed read also turns working-time accounting off, since its point is unknown.
void read_urv_point(const QSqlDatabase& db, const QVariant& idpointurv, WorkplaceConfig& c, QStringList& warnings)
{
    QSqlQuery q(db);
    // A failed read turns useURV off, overriding the value read_columns took from the workplace
    // row.
    if (!exec_bound(q,
                    QStringLiteral("SELECT id_location as urv_location,id as urv_point_location FROM s_pointurv "
                                   "WHERE id=?"),
                    {idpointurv})) {
        c.urv_location = 0;
        c.urv_point_location = 0;
        c.useURV = 0;
        warnings << QStringLiteral("Ошибка при загрузке параметров учета рабочего времени. ") + error_text(q);
        return;
    }
    // A missing row zeros the point silently and leaves useURV as read.
    if (q.next()) {
        c.urv_location = column_int(q, QStringLiteral("urv_location"));
        c.urv_point_location = column_int(q, QStringLiteral("urv_point_location"));
    } else {
        c.urv_location = 0;
        c.urv_point_location = 0;
    }
}

int read_allowdividepaytype(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // Read by a query of its own on the same row; a failed read or missing row gives 0 without a
    // log or warning.
    if (!exec_bound(q, QStringLiteral("SELECT allowdividepaytype FROM s_automated_point WHERE id=?"), {app_state.idap})
        || !q.next())
        return 0;
    return column_int(q, QStringLiteral("allowdividepaytype"));
}

int read_is_remains_actual(const QSqlDatabase& db)
{
    // The option defaults to "0" when absent; a stored non-number is logged and read as 0.
    const QString text = get_option(QStringLiteral("is_remains_actual"), QStringLiteral("0"), db);
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    add_log(QStringLiteral("Ошибка при загрузке флага актуальных остатков...") + QStringLiteral("\r\n")
            + QStringLiteral("\"") + text + QStringLiteral("\" не является целым числом"));
    return 0;
}

}  // namespace

void set_device_driver_maker(DeviceDriverMaker maker)
{
    driver_maker = std::move(maker);
    shown_driver_failures.clear();  // new drivers: their failures are news again
}

void set_device_driver_maker(const QString& driver, DeviceDriverMaker maker)
{
    if (maker)
        named_driver_makers.insert(driver, std::move(maker));
    else
        named_driver_makers.remove(driver);
    // Setting or removing a named maker forgets only that name's last shown failure.
    shown_driver_failures.remove(driver);
}

ConfigLoadResult load_workplace_config()
{
    ConfigLoadResult result;
    WorkplaceConfig& c = workplace_config;
    // The false asks Qt not to open the connection here.
    const QSqlDatabase db = QSqlDatabase::database(db_names::main, false);
    apply_program_formats();
    // Set before the row is read, so it changes even when the load fails below.
    c.sync_here = is_sync_workplace(db);

    QSqlQuery q(db);
    bool found = false;
    // A failed statement is logged and then treated like a missing row.
    if (!exec_bound(q, workplace_query, {app_state.idap})) {
        add_log(QStringLiteral("Ошибка загрузки конфигураций программы. Возможна нужна синхронизация. ") + error_text(q));
    } else {
        found = q.next();
    }
    // Returns with every other field holding its previous values; warnings stay empty.
    if (!found) {
        app_state.no_config = true;
        result.error = QStringLiteral("Данные отсутствуют.");
        return result;
    }

    read_columns(q, c);
    c.cash_control_ip = get_local_setting(QStringLiteral("cash_control_ip"));
    c.cash_control_port = get_local_setting(QStringLiteral("cash_control_port"));
    c.cash_can_change_order = column_int(q, QStringLiteral("cash_can_change_order"));
    c.choose_price_type_front = column_int(q, QStringLiteral("choose_price_type_front"));
    // Kept as the raw value, read before finish() releases the result, and bound unchanged into
    // the working-time query.
    const QVariant idpointurv = q.value(q.record().indexOf(QStringLiteral("idpointurv")));
    // Frees the result before other statements run on the same connection.
    q.finish();

    // Barcode prefixes default to "22" and "21" when the setting is absent.
    c.prefix_w = get_local_setting(QStringLiteral("prefix_w"), QStringLiteral("22"));
    c.prefix_c = get_local_setting(QStringLiteral("prefix_c"), QStringLiteral("21"));
    c.print_tax = setting_int(QStringLiteral("print_tax"), 0);
    c.tax_percent = setting_int(QStringLiteral("tax_percent"), 0);
    // Unset or non-numeric sizes fall back silently to 80 by 125 at size 12.
    c.btn_h = setting_int(QStringLiteral("btn_h"), 80);
    c.btn_w = setting_int(QStringLiteral("btn_w"), 125);
    c.btn_size = setting_int(QStringLiteral("btn_size"), 12);
    // The store never fails a read, so "Times New Roman" is never needed here; an empty setting
    // stays empty and the menu uses its own font.
    c.btn_font = get_local_setting(QStringLiteral("btn_font"));

    // Runs after read_columns because a failure clears the useURV it set.
    read_urv_point(db, idpointurv, c, result.warnings);

    c.which_fr_use = setting_int(QStringLiteral("which_fr_use"), 0);
    c.loyalty_plg = setting_bool(QStringLiteral("loyalty_plg"));

    // Kinds 2 and 3 share one driver; atol_made keeps the printer-only branch below from making it
    // a second time in one load.
    const bool atol = c.which_fr_use == 2 || c.which_fr_use == 3;
    bool atol_made = false;
    // Drivers are made only when use_FR is exactly 1; otherwise web_kassa_domen is not read and
    // keeps its previous value.
    if (c.use_FR == 1) {
        c.web_kassa_domen = get_option(QStringLiteral("web_kassa_domen"), web_kassa_default_domen, db);
        // 0 makes AddIn.DrvFR, 1 makes port, 2 and 3 make AddIn.FprnM45; a device-layer kind is
        // only passed on when its layer has no maker, so it always ends in the not-in-this-build
        // warning.
        if (c.which_fr_use == 0) {
            make_registrar_driver(QStringLiteral("AddIn.DrvFR"), result.warnings);
        } else if (c.which_fr_use == 1) {
            make_registrar_driver(QStringLiteral("port"), result.warnings);
        } else if (atol) {
            make_registrar_driver(QStringLiteral("AddIn.FprnM45"), result.warnings);
            atol_made = true;
        } else if (device_layer_kinds().contains(c.which_fr_use)
                   && !maker_for(device_layer_kinds().value(c.which_fr_use))) {
            // These kinds make no driver object here, but a build without their layer cannot
            // print a receipt either: better said now than at the first payment.
            make_registrar_driver(device_layer_kinds().value(c.which_fr_use), result.warnings);
        }
    }
    // The ATOL driver also serves as a plain printer, with or without fiscal use.
    if (atol && !atol_made
        && get_option(QStringLiteral("useFRLikePrinter"), QStringLiteral("0"), db) == QLatin1String("1"))
        make_registrar_driver(QStringLiteral("AddIn.FprnM45"), result.warnings);

    // The message is logged only for a stored value that is not a number; an absent setting stays
    // silent.
    c.micro_F = setting_int(QStringLiteral("micro-F"), 0,
                            QStringLiteral("Не удалось загрузить флаг использования ФР-элвис-микро!"));
    c.round_sale = setting_int(QStringLiteral("round_sale"), 0);
    c.slim = setting_int(QStringLiteral("slim"), 0, QStringLiteral("Не удалось загрузить флаг использования весов Штрих-СЛИМ!"));
    c.slim_massa = setting_int(QStringLiteral("slim_massa"), 0,
                               QStringLiteral("Не удалось загрузить флаг использования весов MACCA-K!"));
    // The scales driver is made only for exactly 1.
    if (c.slim_massa == 1)
        make_scales_driver();
    c.frac_count = setting_int(QStringLiteral("frac_count"), 0,
                               QStringLiteral("Не удалось загрузить флаг дробного количества вручную!"));
    c.displ_b = setting_int(QStringLiteral("displ_b"), 0,
                            QStringLiteral("Не удалось загрузить флаг использования дисплея Покупателя!"));
    c.print_guest_count = setting_int(QStringLiteral("print_guest_count"), 0,
                                      QStringLiteral("Не удалось загрузить флаг использования печать кол-ва гостей!"));

    c.allowdividepaytype = read_allowdividepaytype(db);

    c.search_by_plu = setting_int(QStringLiteral("search_by_plu"), 0, QStringLiteral("Не удалось загрузить флаг поиска по PLU!"));
    c.few_orders = setting_int(QStringLiteral("few_orders"), 0);
    c.use_posua = setting_int(QStringLiteral("use_posua"), 0);
    // These flags use setting_is_one, so only an exact "1" turns them on.
    c.chat = setting_is_one(QStringLiteral("chat"));
    c.paper_58 = setting_is_one(QStringLiteral("paper_58"));
    c.default_printer = get_local_setting(QStringLiteral("default_printer"));
    c.default_printer_final = get_local_setting(QStringLiteral("default_printer_final"));
    c.default_printer_sub = get_local_setting(QStringLiteral("default_printer_sub"));
    c.print_note_in_order = setting_is_one(QStringLiteral("print_note_in_order"));
    c.not_print_combo_staff = setting_is_one(QStringLiteral("not_print_combo_staff"));
    c.not_print_precheck_ff = setting_is_one(QStringLiteral("not_print_precheck_ff"));
    c.preorder_client_inf = setting_is_one(QStringLiteral("preorder_client_inf"));
    c.preorder_client_sum = setting_is_one(QStringLiteral("preorder_client_sum"));
    c.sub_order_emp_client = setting_is_one(QStringLiteral("sub_order_emp_client"));
    c.client_photo = setting_is_one(QStringLiteral("client_photo"));
    c.tarif_end_session_message = setting_is_one(QStringLiteral("tarif_end_session_message"));
    c.print_barcode_session = setting_is_one(QStringLiteral("print_barcode_session"));
    c.HideBarcode = setting_is_one(QStringLiteral("HideBarcode"));
    c.HideGuest = setting_is_one(QStringLiteral("HideGuest"));
    c.HideObject = setting_is_one(QStringLiteral("HideObject"));
    c.HideService = setting_is_one(QStringLiteral("HideService"));
    c.HideDiscount = setting_is_one(QStringLiteral("HideDiscount"));
    c.showModal = setting_is_one(QStringLiteral("showModal"));
    // Trimmed so stray spaces around the address do not reach printed documents.
    c.web_address = get_local_setting(QStringLiteral("web_address")).trimmed();
    c.menuType = setting_int(QStringLiteral("menuType"), 0);
    c.is_remains_actual = read_is_remains_actual(db);

    // Cleared only after every read; warnings collected above do not make the load fail.
    app_state.no_config = false;
    return result;
}
