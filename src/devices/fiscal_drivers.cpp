/*
 * Emulates two fiscal registrars' automation drivers on top of a shared FiscalDeviceModel: DrvFR
 * answers in one vendor's result codes, FprnM45 in the other's, and both translate the model's
 * FiscalError values through their own code-and-text tables. Every command locks the model's
 * recursive mutex, checks a driver-local gate (connected_ for DrvFR; enabled_ plus device_mode_
 * for FprnM45), forwards the written properties to the model and stores the outcome through
 * set_result so ResultCode and the description stay in step. The second half keeps one
 * application-wide object per driver slot behind drivers_mutex, created lazily by name and cleared
 * by reset_fiscal_drivers.
 */
#include "devices/fiscal_drivers.h"

#include "core/money.h"
#include "data/workplace_config.h"

#include <QHash>

namespace {

// Standard mutexes, so that ThreadSanitizer sees every hand-over between threads.
using Lock = std::lock_guard<std::recursive_mutex>;

// Pairs a vendor result code with the text that vendor's driver shows for it; the two tables below
// fill one per FiscalError.
struct CodeText {
    int code;
    const char16_t* text;
};

// The amounts the drivers take are currency units; the device keeps kopecks.
qint64 kopecks(double units) { return round_scaled(units, 2); }

// Looked up by DrvFR::result; bad_amount has no code of its own here and reports wrong_parameters
// (51).
const QHash<FiscalError, CodeText>& shtrih_codes()
{
    // Function-local static, so the table is built once on first use and shared by every DrvFR.
    static const QHash<FiscalError, CodeText> codes = {
        {FiscalError::none, {DrvFR::ok, u"Ошибок нет"}},
        {FiscalError::no_link, {DrvFR::no_link, u"Нет связи"}},
        {FiscalError::paper_out, {DrvFR::paper_out, u"Нет чековой ленты"}},
        {FiscalError::print_interrupted, {DrvFR::continue_print, u"Ожидание команды продолжения печати"}},
        {FiscalError::shift_over_24h, {DrvFR::shift_over_24h, u"Смена превысила 24 часа"}},
        {FiscalError::shift_closed, {DrvFR::shift_closed, u"Смена закрыта, операция невозможна"}},
        {FiscalError::document_open, {DrvFR::document_open, u"Открыт документ, операция невозможна"}},
        {FiscalError::no_document, {DrvFR::no_document, u"Чек не открыт, операция невозможна"}},
        {FiscalError::payment_short, {DrvFR::payment_short, u"Сумма оплаты меньше итога чека"}},
        {FiscalError::not_enough_cash, {DrvFR::not_enough_cash, u"Не хватает наличности в кассе"}},
        {FiscalError::close_refused, {DrvFR::close_refused, u"Закрытие чека отклонено"}},
        {FiscalError::cutter_fault, {DrvFR::cutter_fault, u"Ошибка отрезчика"}},
        {FiscalError::bad_amount, {DrvFR::wrong_parameters, u"Некорректные параметры в команде"}},
    };
    return codes;
}

// Same keys as shtrih_codes, but with FprnM45's negative codes and wording; bad_amount maps to
// wrong_parameters (-3804).
const QHash<FiscalError, CodeText>& atol_codes()
{
    static const QHash<FiscalError, CodeText> codes = {
        {FiscalError::none, {FprnM45::ok, u"Ошибок нет"}},
        {FiscalError::no_link, {FprnM45::no_link, u"Нет связи"}},
        {FiscalError::paper_out, {FprnM45::paper_out, u"Нет бумаги"}},
        {FiscalError::print_interrupted, {FprnM45::print_interrupted, u"Печать прервана: нет бумаги"}},
        {FiscalError::shift_over_24h, {FprnM45::shift_over_24h, u"Смена превысила 24 часа"}},
        {FiscalError::shift_closed, {FprnM45::shift_closed, u"Смена закрыта"}},
        {FiscalError::document_open, {FprnM45::document_open, u"Открыт чек другого типа"}},
        {FiscalError::no_document, {FprnM45::no_document, u"Чек не открыт"}},
        {FiscalError::payment_short, {FprnM45::payment_short, u"Вносимая сумма меньше суммы чека"}},
        {FiscalError::not_enough_cash, {FprnM45::not_enough_cash, u"Недостаточно наличности в кассе"}},
        {FiscalError::close_refused, {FprnM45::close_refused, u"Закрытие чека отклонено"}},
        {FiscalError::cutter_fault, {FprnM45::cutter_fault, u"Ошибка отрезчика"}},
        {FiscalError::bad_amount, {FprnM45::wrong_parameters, u"Неверная сумма"}},
    };
    return codes;
}

// Wide print: every character takes the room of two.
QString widened(const QString& text)
{
    // Puts a space after each character and trims the string, so "AB" becomes "A B " and then "A
    // B".
    QString wide;
    for (QChar c : text) {
        wide += c;
        wide += u' ';
    }
    return wide.trimmed();
}

}  // namespace

// Single point that writes both code_ and description_, so ResultCode() and the description always
// belong to the same call; returns the code so commands can return it directly.
int FiscalDriver::set_result(int code, const QString& description)
{
    code_ = code;
    description_ = description;
    return code_;
}

// Refreshes the model first so the summary reflects the device as it is now; always succeeds with
// code 0.
int FiscalDriver::ShowProperties()
{
    model_.refresh();
    return set_result(0, model_.summary() + QStringLiteral("\nНеисправности ФР задаются в локальных настройках, группа "
                                                           "fiscal_device."));
}

// ---- Shtrih ----

DrvFR::DrvFR(FiscalDeviceModel& model) : FiscalDriver(model) {}

// A FiscalError missing from the table would yield a value-initialised CodeText, i.e. code 0.
int DrvFR::result(FiscalError e)
{
    const CodeText ct = shtrih_codes().value(e);
    return set_result(ct.code, QString::fromUtf16(ct.text));
}

// Gate for every DrvFR command: on failure it leaves the reason in code_, which callers return.
// Without connect(), or after Disconnect(), it reports not_connected (-16); when connected but the
// model has lost its link, it reports no_link (-1).
bool DrvFR::require_connection()
{
    if (connected_ && model_.linked())
        return true;
    if (!connected_)
        set_result(not_connected, QStringLiteral("Нет подключения к ФР"));
    else
        result(FiscalError::no_link);
    return false;
}

// Connection state is whatever the model's refresh reports; a failed refresh leaves connected_
// false and returns no_link.
int DrvFR::connect()
{
    Lock lock(model_.mutex());
    connected_ = model_.refresh();
    return result(connected_ ? FiscalError::none : FiscalError::no_link);
}

int DrvFR::Disconnect()
{
    Lock lock(model_.mutex());
    connected_ = false;
    return result(FiscalError::none);
}

// Refreshes the device and derives ECRMode by priority: an interrupted print wins over an open
// document, which wins over a pending cut, then a shift over 24 hours, then open or closed shift.
// On any failure ecr_mode_ keeps its previous value.
int DrvFR::GetShortECRStatus()
{
    Lock lock(model_.mutex());
    if (!require_connection())
        return code_;
    if (!model_.refresh())
        return result(FiscalError::no_link);
    if (model_.print_interrupted())
        ecr_mode_ = mode_print_interrupted;
    else if (model_.fiscal_document_open())
        ecr_mode_ = mode_document_open;
    else if (model_.waiting_for_cut())
        ecr_mode_ = mode_waiting_for_cut;
    else if (model_.shift_over_24h())
        ecr_mode_ = mode_shift_over_24h;
    else
        ecr_mode_ = model_.shift_open() ? mode_shift_open : mode_shift_closed;
    return result(FiscalError::none);
}

int DrvFR::PrintString()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.print_line(StringForPrinting)) : code_;
}

int DrvFR::PrintWideString()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.print_line(widened(StringForPrinting))) : code_;
}

// Unlike FprnM45, which resumes on its own in reach_device, DrvFR resumes an interrupted print
// only through this call; with no print waiting it answers command_not_supported (115).
int DrvFR::ContinuePrint()
{
    Lock lock(model_.mutex());
    if (!require_connection())
        return code_;
    model_.refresh();  // the paper may have been loaded since
    if (!model_.print_interrupted())
        return set_result(command_not_supported, QStringLiteral("Команда не поддерживается в данном режиме"));
    return result(model_.continue_print());
}

int DrvFR::CancelCheck()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.cancel_document()) : code_;
}

int DrvFR::CutCheck()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.cut()) : code_;
}

int DrvFR::FeedDocument()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.feed(StringQuantity)) : code_;
}

// Drives no hardware; it only counts openings for drawer_openings().
int DrvFR::OpenDrawer()
{
    Lock lock(model_.mutex());
    if (!require_connection())
        return code_;
    ++drawer_openings_;
    return result(FiscalError::none);
}

// Price goes to the model converted by kopecks; quantity, Department and StringForPrinting pass
// through unchanged.
int DrvFR::registration(FiscalDocKind kind, int tax_group)
{
    Lock lock(model_.mutex());
    if (!require_connection())
        return code_;
    return result(model_.register_item(kind, StringForPrinting, kopecks(Price), quantity, Department, tax_group));
}

// Only sales carry the tax1 property; buy and return register with tax group 0.
int DrvFR::sale() { return registration(FiscalDocKind::sale, tax1); }
int DrvFR::buy() { return registration(FiscalDocKind::buy, 0); }
int DrvFR::ReturnSale() { return registration(FiscalDocKind::return_sale, 0); }

// Summ1 is paid as cash and Summ2 as card in one call; the false flag differs from
// FprnM45::Delivery, which passes true.
int DrvFR::CloseCheck()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.pay(kopecks(Summ1), kopecks(Summ2), false)) : code_;
}

int DrvFR::CashInCome()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.cash_operation(FiscalDocKind::cash_in, kopecks(Summ1))) : code_;
}

int DrvFR::CashOutCome()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.cash_operation(FiscalDocKind::cash_out, kopecks(Summ1))) : code_;
}

int DrvFR::PrintReportWithoutCleaning()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.report(false)) : code_;
}

int DrvFR::PrintReportWithCleaning()
{
    Lock lock(model_.mutex());
    return require_connection() ? result(model_.report(true)) : code_;
}

// A report stopped for paper takes precedence and reports report_interrupted (-34); a pending cut
// reports cutter_fault (113).
int DrvFR::WaitForPrinting()
{
    Lock lock(model_.mutex());
    if (!require_connection())
        return code_;
    if (model_.report_print_interrupted())
        return set_result(report_interrupted, QStringLiteral("Печать отчёта прервана: нет чековой ленты"));
    if (model_.waiting_for_cut())
        return result(FiscalError::cutter_fault);
    return result(FiscalError::none);
}

// ---- ATOL ----

FprnM45::FprnM45(FiscalDeviceModel& model) : FiscalDriver(model) {}

int FprnM45::result(FiscalError e)
{
    const CodeText ct = atol_codes().value(e);
    return set_result(ct.code, QString::fromUtf16(ct.text));
}

// Reaches the device for its state; a print stopped for paper goes on by itself once paper is in.
bool FprnM45::reach_device()
{
    if (!model_.refresh())
        return false;
    if (model_.print_interrupted())
        model_.continue_print();
    return true;
}

// Checks enabled_ before the link, so a disabled device reports not_enabled (-6) even when the
// link is also down.
bool FprnM45::require_enabled()
{
    if (!enabled_) {
        set_result(not_enabled, QStringLiteral("Устройство не включено"));
        return false;
    }
    if (!model_.linked()) {
        result(FiscalError::no_link);
        return false;
    }
    return true;
}

// The mode must match exactly: registration commands fail with wrong_mode while the driver sits in
// a report mode, and vice versa.
bool FprnM45::require_mode(int mode)
{
    if (!require_enabled())
        return false;
    if (device_mode_ != mode) {
        set_result(wrong_mode, QStringLiteral("Неверный режим"));
        return false;
    }
    return true;
}

// Disabling always succeeds and leaves device_mode_ as it was; enabling succeeds only if
// reach_device does.
int FprnM45::set_DeviceEnabled(bool enabled)
{
    Lock lock(model_.mutex());
    if (!enabled) {
        enabled_ = false;
        return result(FiscalError::none);
    }
    enabled_ = reach_device();
    return result(enabled_ ? FiscalError::none : FiscalError::no_link);
}

// Reads the model's open document directly, with no lock and no enabled check; any other kind or
// no document reads as check_closed.
int FprnM45::CheckState() const
{
    switch (model_.open_document()) {
    case FiscalDocKind::sale: return check_sale;
    case FiscalDocKind::return_sale: return check_return;
    case FiscalDocKind::buy: return check_buy;
    default: return check_closed;
    }
}

// Order matters: enabled, then mode range 0 to 3, then password, then the open-document rule.
// mode_select needs no password, admin_password opens any mode, x_report_password opens only
// mode_x_reports; so x_report_password with Mode 3 gives wrong_password. Leaving registration
// while a fiscal receipt is open gives document_open and keeps the old mode.
int FprnM45::SetMode()
{
    Lock lock(model_.mutex());
    if (!require_enabled())
        return code_;
    if (Mode < mode_select || Mode > mode_z_reports)
        return set_result(wrong_mode, QStringLiteral("Неверный режим"));
    const bool allowed = Mode == mode_select || Password == admin_password
                         || (Mode == mode_x_reports && Password == x_report_password);
    if (!allowed)
        return set_result(wrong_password, QStringLiteral("Неверный пароль"));
    if (Mode != mode_registration && model_.fiscal_document_open())
        return result(FiscalError::document_open);
    device_mode_ = Mode;
    return result(FiscalError::none);
}

// Enables without going through set_DeviceEnabled, then applies the current Password and Mode, so
// connect's result is SetMode's.
int FprnM45::connect()
{
    Lock lock(model_.mutex());
    if (!reach_device())
        return result(FiscalError::no_link);
    enabled_ = true;
    return SetMode();  // the program sets Password and Mode before it connects
}

int FprnM45::GetStatus()
{
    Lock lock(model_.mutex());
    if (!require_enabled())
        return code_;
    return result(reach_device() ? FiscalError::none : FiscalError::no_link);
}

int FprnM45::CancelCheck()
{
    Lock lock(model_.mutex());
    return require_mode(mode_registration) ? result(model_.cancel_document()) : code_;
}

int FprnM45::PrintString()
{
    Lock lock(model_.mutex());
    return require_enabled() ? result(model_.print_line(Caption)) : code_;
}

int FprnM45::registration(FiscalDocKind kind)
{
    Lock lock(model_.mutex());
    if (!require_mode(mode_registration))
        return code_;
    return result(model_.register_item(kind, Name, kopecks(Price), Quantity, Department, 0));
}

int FprnM45::Registration() { return registration(FiscalDocKind::sale); }
int FprnM45::Return() { return registration(FiscalDocKind::return_sale); }

// Amounts of zero or less are refused with bad_amount before paying; TypeClose 1 pays by card and
// any other value pays cash.
int FprnM45::Delivery()
{
    Lock lock(model_.mutex());
    if (!require_mode(mode_registration))
        return code_;
    const qint64 amount = kopecks(Summ);
    if (amount <= 0)
        return result(FiscalError::bad_amount);
    return TypeClose == 1 ? result(model_.pay(0, amount, true)) : result(model_.pay(amount, 0, true));
}

// Pays only the remainder, clamped at zero: total 15000 with 10000 paid pays 5000; an overpaid
// receipt pays 0.
int FprnM45::CloseCheck()
{
    Lock lock(model_.mutex());
    if (!require_mode(mode_registration))
        return code_;
    // Closing pays what is still due with the type TypeClose names.
    const qint64 due = std::max<qint64>(0, model_.document_total() - model_.document_paid());
    return TypeClose == 1 ? result(model_.pay(0, due, false)) : result(model_.pay(due, 0, false));
}

int FprnM45::CashInCome()
{
    Lock lock(model_.mutex());
    return require_mode(mode_registration) ? result(model_.cash_operation(FiscalDocKind::cash_in, kopecks(Summ)))
                                           : code_;
}

int FprnM45::CashOutCome()
{
    Lock lock(model_.mutex());
    return require_mode(mode_registration) ? result(model_.cash_operation(FiscalDocKind::cash_out, kopecks(Summ)))
                                           : code_;
}

// The report type is validated before the mode, so a bad ReportType gives wrong_report_type even
// when the driver is disabled. A report that the model accepted but whose print then stopped for
// paper is still reported as paper_out.
int FprnM45::Report()
{
    Lock lock(model_.mutex());
    if (ReportType != report_z && ReportType != report_x)
        return set_result(wrong_report_type, QStringLiteral("Неверный тип отчёта"));
    const bool z = ReportType == report_z;
    if (!require_mode(z ? mode_z_reports : mode_x_reports))
        return code_;
    if (const FiscalError e = model_.report(z); e != FiscalError::none)
        return result(e);
    return result(model_.report_print_interrupted() ? FiscalError::paper_out : FiscalError::none);
}

int FprnM45::FullCut()
{
    Lock lock(model_.mutex());
    return require_enabled() ? result(model_.cut()) : code_;
}

// Emulated as a full cut.
int FprnM45::PartialCut() { return FullCut(); }

// ---- The program's driver objects ----

namespace {

// One slot per driver object; atol_test is the second FprnM45 kept apart from atol.
struct Drivers {
    std::unique_ptr<DrvFR> shtrih;
    std::unique_ptr<FprnM45> atol;
    std::unique_ptr<FprnM45> atol_test;
};

Drivers& drivers()
{
    // Function-local static: lives for the whole program and is emptied, not destroyed, by
    // reset_fiscal_drivers.
    static Drivers d;
    return d;
}

// Guards the slots in Drivers; it is not recursive, so nothing called while it is held may take it
// again.
std::mutex drivers_mutex;

}  // namespace

// Takes no lock and touches no slot, so make_once can call it while holding drivers_mutex. Both
// objects are default-constructed, so each takes the model its constructor's default argument
// names.
MadeDriver create_fiscal_driver(const QString& name)
{
    const bool shtrih = name == QLatin1String("AddIn.DrvFR");
    if (!shtrih && name != QLatin1String("AddIn.FprnM45"))
        return {nullptr, QStringLiteral("Неизвестный драйвер ") + name};
    // The "no_driver" switch is checked after the name, so an unknown name reports itself even
    // when the switch is on.
    if (fiscal_fault_on(QStringLiteral("no_driver")))
        return {nullptr, QStringLiteral("Не удалось создать объект ") + name + QStringLiteral(": драйвер не установлен")};
    if (shtrih)
        return {std::make_unique<DrvFR>(), {}};
    return {std::make_unique<FprnM45>(), {}};
}

// The lock covers only the read; the raw pointer stays valid until reset_fiscal_drivers replaces
// the slots.
DrvFR* shtrih_driver()
{
    const std::lock_guard lock(drivers_mutex);
    return drivers().shtrih.get();
}

FprnM45* atol_driver()
{
    const std::lock_guard lock(drivers_mutex);
    return drivers().atol.get();
}

FprnM45* atol_test_driver()
{
    const std::lock_guard lock(drivers_mutex);
    return drivers().atol_test.get();
}

namespace {

// Creates the slot's object at most once; an existing object makes this a no-op that returns empty
// text.
template <typename Driver>
QString make_once(std::unique_ptr<Driver>& slot, const QString& name)
{
    const std::lock_guard lock(drivers_mutex);
    if (slot)
        return {};
    MadeDriver made = create_fiscal_driver(name);
    if (!made.driver)
        return QStringLiteral(": ") + made.error;
    // The static_cast relies on the caller passing the name whose object type matches Driver:
    // "AddIn.DrvFR" for a DrvFR slot and "AddIn.FprnM45" for an FprnM45 slot.
    slot.reset(static_cast<Driver*>(made.driver.release()));
    return {};
}

}  // namespace

// Chooses the slot by name; the unknown-name text starts with ": " to match the format of
// make_once's errors.
QString make_fiscal_driver(const QString& name)
{
    if (name == QLatin1String("AddIn.DrvFR"))
        return make_once(drivers().shtrih, name);
    if (name == QLatin1String("AddIn.FprnM45"))
        return make_once(drivers().atol, name);
    return QStringLiteral(": Неизвестный драйвер ") + name;
}

// Builds the test object under the ATOL driver name so it receives an FprnM45.
QString make_atol_test_driver() { return make_once(drivers().atol_test, QStringLiteral("AddIn.FprnM45")); }

void install_fiscal_driver_makers()
{
    // Registers the same forwarding maker under both names; the maker receives the driver name and
    // dispatches it again in make_fiscal_driver.
    for (const QString& name : {QStringLiteral("AddIn.DrvFR"), QStringLiteral("AddIn.FprnM45")})
        set_device_driver_maker(name, [](const QString& driver) { return make_fiscal_driver(driver); });
}

void reset_fiscal_drivers()
{
    // Assigning an empty Drivers destroys every object made so far; pointers handed out earlier by
    // the accessors no longer point to live objects.
    const std::lock_guard lock(drivers_mutex);
    drivers() = Drivers{};
}
