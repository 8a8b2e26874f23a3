/*
 * Routes the program's fiscal requests to the driver of the selected kind: kind 0 goes to
 * shtrih_driver(), kinds 2 and 3 go to atol_driver(), kinds 1, 4, 99 and 100 answer
 * missing_device_text, and -1 means no device is chosen. The free functions read the order with
 * read_fiscal_receipt, pass it to the device operation and wrap the result in a fiscal_answer.
 * DeviceFiscalReceipts adds a guard against printing one sale twice: after a successful print it
 * records a pending_receipt under the sale key in fiscal_sales, and sale_saved or sale_abandoned
 * drops it. install_fiscal_devices registers static instances of the registrar and the plain
 * printer.
 */
#include "fiscal/fiscal_operations.h"

#include "core/clock.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "devices/fiscal_drivers.h"
#include "fiscal/atol_operations.h"
#include "fiscal/fiscal_sales_register.h"
#include "fiscal/shtrih_operations.h"
#include "print/plain_printer.h"
#include "print/tdm_print.h"

namespace {

const QString no_device_text = QStringLiteral("Не выбран Фискальный принтер для работы!");

// Only the value 1 turns fiscal use on; with any other value print_fiscal_check and
// fiscal_device_ready answer "ok" without touching a device.
bool registrar_used() { return workplace_config.use_FR == 1; }
int kind() { return workplace_config.which_fr_use; }
bool atol_kind(int k) { return k == 2 || k == 3; }
// The kinds whose device support comes with other parts of the program.
bool other_device_kind(int k) { return k == 1 || k == 4 || k == 99 || k == 100; }

QString driver_missing_text(const QString& driver)
{
    return QStringLiteral("Драйвер фискального регистратора ") + driver + QStringLiteral(" не загружен.");
}

// The device answer of a receipt on the selected kind.
QString device_receipt(const fiscal_receipt& r, const QString& type_, QStringList& shown)
{
    // If the kind's driver object was not made, the driver-missing text is returned instead of
    // dereferencing a null pointer.
    const int k = kind();
    if (k == 0)
        return shtrih_driver() ? printOnFRShtrih(*shtrih_driver(), r, type_, shown) : driver_missing_text(QStringLiteral("AddIn.DrvFR"));
    if (atol_kind(k))
        return atol_driver() ? printOnFR_ATOL(*atol_driver(), r, type_) : driver_missing_text(QStringLiteral("AddIn.FprnM45"));
    if (other_device_kind(k))
        return missing_device_text(k);
    return QStringLiteral("Неизвестный вид фискального регистратора: ") + QString::number(k);
}

// Whether the selected device (its driver made) can print this receipt: "checkFR_OK", else why.
// What the receipt itself would refuse is refused here, before any money moves.
QString device_status_for(const fiscal_receipt& r)
{
    if (kind() == 0)  // a slip for another payment type is not needed for the sale to go through
        return r.payment == PaymentClass::other ? QStringLiteral("checkFR_OK") : getFRstatus(*shtrih_driver());
    // Any kind other than 0 reaches this point only as kind 2 or 3 with its driver made, because
    // fiscal_device_ready checks that first. So the mixed-payment refusal and the status call need
    // no further test, and the refusal applies to those kinds only.
    if (r.payment == PaymentClass::mixed)
        return atol_mixed_payment_text;
    return getFR_ATOLstatus(*atol_driver());
}

// The result only supplies the device's receipt number for the pending entry. It is null for kinds
// without a device here or when the driver object was not made, and the caller then records 0.
FiscalDeviceModel* selected_model()
{
    if (kind() == 0 && shtrih_driver())
        return &shtrih_driver()->model();
    if (atol_kind(kind()) && atol_driver())
        return &atol_driver()->model();
    return nullptr;
}

// The ATOL driver object in plain-printer mode.
class AtolPlainPrinter : public PlainPrinter {
public:
    QString print_document(const QStringList& lines) override
    {
        return atol_driver() ? print_atol_text(*atol_driver(), lines) : driver_missing_text(QStringLiteral("AddIn.FprnM45"));
    }
};

}  // namespace

// With fiscal use on, kind -1 answers "err". Otherwise the order is read first, and only an empty
// read answer lets the device print. On any failure the error-prefixed line is appended last,
// after any texts the device added.
fiscal_answer print_fiscal_check(const QSqlDatabase& con, int order_id, const QString& type_)
{
    if (!registrar_used())
        return {QStringLiteral("ok"), {}};
    fiscal_answer a;
    if (kind() == -1) {
        a.answer = QStringLiteral("err");
        a.shown << no_device_text;
    } else {
        fiscal_receipt r;
        a.answer = read_fiscal_receipt(con, order_id, r);
        if (a.answer.isEmpty())
            a.answer = device_receipt(r, type_, a.shown);
    }
    if (!a.ok())
        a.shown << QStringLiteral("Ошибка при печати на ФР: ") + a.answer;
    return a;
}

// The receipt is read and the device asked only when the kind's driver object exists. Otherwise
// device_receipt is called with an empty receipt, just to obtain the explanation text (driver
// missing, device handled elsewhere, unknown kind).
fiscal_answer fiscal_device_ready(const QSqlDatabase& con, int order_id)
{
    if (!registrar_used())
        return {QStringLiteral("ok"), {}};
    if (kind() == -1)
        return {QStringLiteral("err"), {no_device_text}};
    QString status;
    if ((kind() == 0 && shtrih_driver()) || (atol_kind(kind()) && atol_driver())) {
        fiscal_receipt r;
        status = read_fiscal_receipt(con, order_id, r);
        if (status.isEmpty())
            status = device_status_for(r);
    } else {
        QStringList unused;
        status = device_receipt({}, {}, unused);
    }
    // The device's "checkFR_OK" is translated into the module's "ok". Any other text, including a
    // read error, becomes the answer and is shown with the error prefix.
    if (status == QLatin1String("checkFR_OK"))
        return {QStringLiteral("ok"), {}};
    return {status, {QStringLiteral("Ошибка при печати на ФР: ") + status}};
}

// The answer starts as "false" and becomes "ok" only when a driver operation returns true. Only
// kind -1 adds a shown text. A missing driver object, or a kind other than 0, 2 or 3, leaves
// "false" with nothing shown.
fiscal_answer FR_money(const QString& type_, double value)
{
    fiscal_answer a{QStringLiteral("false"), {}};
    const int k = kind();
    bool done = false;
    if (k == -1)
        a.shown << no_device_text;
    else if (k == 0 && shtrih_driver())
        done = FR_money_action(*shtrih_driver(), type_, value, a.shown);
    else if (atol_kind(k) && atol_driver())
        done = FR_money_atoll(*atol_driver(), type_, value, a.shown);
    if (done)
        a.answer = QStringLiteral("ok");
    return a;
}

// Kinds 1 and 99 answer the missing-device text. Kinds -1, 4, 100 and unknown kinds answer empty,
// as does any name other than x_rep or z_rep.
QString run_report(const QString& name)
{
    const bool x = name == QLatin1String("x_rep");
    if (!x && name != QLatin1String("z_rep"))
        return {};
    const int k = kind();
    if (k == 0)
        return !shtrih_driver() ? driver_missing_text(QStringLiteral("AddIn.DrvFR"))
               : x              ? x_Report(*shtrih_driver())
                                : z_Report(*shtrih_driver());
    if (atol_kind(k))
        return !atol_driver() ? driver_missing_text(QStringLiteral("AddIn.FprnM45"))
               : x            ? x_Report_atol(*atol_driver())
                              : z_Report_atol(*atol_driver());
    if (k == 1 || k == 99)
        return missing_device_text(k);
    return {};
}

// The list is built once on the first call; its order is the order of the settings window's list.
const QList<fiscal_kind_choice>& fiscal_kind_choices()
{
    static const QList<fiscal_kind_choice> choices = {
        {-1, QStringLiteral("Не выбран")},     {0, QStringLiteral("ШТРИХ-Light")},   {1, QStringLiteral("ПОРТ ФР-300")},
        {2, QStringLiteral("АТОЛ")},           {3, QStringLiteral("ЭЛВИС-МИКРО-Ф")}, {4, QStringLiteral("iKKM")},
    };
    return choices;
}

// The kind is stored before the use_FR test, so it is kept even when fiscal use is off and nothing
// is loaded. Kinds 1, 4, 99 and 100 return the missing-device text; unknown kinds return empty.
QString select_fiscal_kind(int k)
{
    workplace_config.which_fr_use = k;
    if (!registrar_used())
        return {};
    const QString driver = k == 0 ? QStringLiteral("AddIn.DrvFR") : atol_kind(k) ? QStringLiteral("AddIn.FprnM45") : QString();
    if (driver.isEmpty())
        return other_device_kind(k) ? missing_device_text(k) : QString();
    // A failed driver load is logged and returned with the driver's error text appended; an empty
    // result means the driver object was made.
    if (const QString error = make_fiscal_driver(driver); !error.isEmpty()) {
        add_log(QStringLiteral("Не удалось загрузить драйвер Штрих-Light-ФР-К, AddIn.DrvFR!") + error);
        return QStringLiteral("Не удалось загрузить драйвер \"Штрих-Light-ФР-К\"") + error;
    }
    return {};
}

// This ignores use_FR and the stored kind and makes the driver of the given kind on request. Kinds
// outside 0, 2 and 3 get the missing-device text, or the no-device text for -1 and unknown kinds.
QString test_fiscal_driver(int k)
{
    if (!atol_kind(k) && k != 0)
        return other_device_kind(k) ? missing_device_text(k) : no_device_text;
    const QString name = k == 0 ? QStringLiteral("AddIn.DrvFR") : QStringLiteral("AddIn.FprnM45");
    if (const QString error = make_fiscal_driver(name); !error.isEmpty())
        return QStringLiteral("Не удалось загрузить драйвер ") + name + error;
    // After a successful make_fiscal_driver, the matching pointer is used without a null test. The
    // kind-0 driver is cast to FiscalDriver so that both branches of the conditional have one
    // type.
    FiscalDriver& driver = k == 0 ? static_cast<FiscalDriver&>(*shtrih_driver()) : *atol_driver();
    driver.ShowProperties();
    return driver.name() + QStringLiteral("\n") + driver.description();
}

QString create_micro_f_driver()
{
    const QString error = make_atol_test_driver();
    return error.isEmpty() ? QStringLiteral("Succes create FR-micro") : QStringLiteral("Не удалось создать драйвер AddIn.FprnM45") + error;
}

QString test_micro_f_payment()
{
    if (!atol_test_driver())
        return QStringLiteral("Сначала создайте драйвер кнопкой \"Создать\".");
    // Passes a sum of 1 (in hundredths, as micro_F takes it), quantity 1 and payment type 0 to the
    // separate test driver object, not the one the payments use.
    return micro_F(*atol_test_driver(), QStringLiteral("Тест"), 1, 1, 0) ? QStringLiteral("ok")
                                                                     : QStringLiteral("Тестовая оплата не прошла.");
}

// ---- the payments' registrar ----

QString DeviceFiscalReceipts::check_ready(int order_id)
{
    // An empty text means ready; otherwise the shown lines are joined with CRLF into one message.
    const fiscal_answer a = fiscal_device_ready(TDM_BASE::instance().dbConnect(), order_id);
    return a.ok() ? QString() : a.shown.join(QStringLiteral("\r\n"));
}

fiscal_check_result DeviceFiscalReceipts::print_fiscal_check(int order_id, const QString& kind_, const QString& sale_key)
{
    const QSqlDatabase con = TDM_BASE::instance().dbConnect();
    QStringList earlier;
    // A pending entry under this key means a receipt was already printed for the sale. If the
    // order reads again and its total_sum matches the recorded total within half a hundredth
    // (1250.00 against 1250.004 matches), printing is skipped and reported as successful.
    // Otherwise the old entry is given up, its warning goes first in the texts, and a new receipt
    // is printed.
    if (const auto pending = fiscal_sales::find(sale_key)) {
        fiscal_receipt r;
        const bool same_sale = read_fiscal_receipt(con, order_id, r).isEmpty()
                               && std::abs(r.number("total_sum") - pending->total) < 0.005;
        if (same_sale) {
            add_log(QStringLiteral("Фискальный чек продажи ") + sale_key + QStringLiteral(" уже напечатан, повторно не печатается."));
            return {true, {}};
        }
        earlier << sale_abandoned(sale_key);
    }
    const fiscal_answer a = ::print_fiscal_check(con, order_id, kind_);
    if (!a.ok())
        return {false, (earlier + a.shown).join(QStringLiteral("\r\n"))};
    // An entry is recorded only when use_FR is 1, since otherwise nothing was printed. The order
    // is read again for its total, and a failed read is ignored. A failed register write is only
    // logged, and the sale still counts as printed.
    if (registrar_used()) {
        fiscal_receipt r;
        (void)read_fiscal_receipt(con, order_id, r);
        const FiscalDeviceModel* model = selected_model();
        const pending_receipt pending{sale_key, order_id, r.number("total_sum"), kind(),
                                      model ? model->receipt_number() : 0, current_time()};
        if (const QString error = fiscal_sales::add(pending); !error.isEmpty())
            add_log(error);
    }
    return {true, (earlier + a.shown).join(QStringLiteral("\r\n"))};
}

// Dropping the entry once the sale is saved ends the duplicate check for that key.
void DeviceFiscalReceipts::sale_saved(const QString& sale_key) { fiscal_sales::remove(sale_key); }

// Returns empty when the key has no entry. Otherwise it removes the entry, writes the warning to
// both the program log and the payment action log, and returns the warning for display. The total
// is formatted with two decimals, so 1250 shows as 1250.00.
QString DeviceFiscalReceipts::sale_abandoned(const QString& sale_key)
{
    const auto pending = fiscal_sales::find(sale_key);
    if (!pending)
        return {};
    fiscal_sales::remove(sale_key);
    const QString text = QStringLiteral("Внимание! Фискальный чек № %1 на сумму %2 напечатан по продаже, которая не была "
                                        "сохранена (ключ продажи %3). Сверьте кассу и оформите возврат по чеку.")
                             .arg(pending->receipt_number)
                             .arg(pending->total, 0, 'f', 2)
                             .arg(sale_key);
    add_log(text);
    add_action_log(text, log_pay);
    return text;
}

// Function-local statics live until the program exits, so the pointers given to
// set_fiscal_receipts and set_plain_printer stay valid. Driver makers are installed before
// anything is registered.
void install_fiscal_devices()
{
    static DeviceFiscalReceipts receipts;
    static AtolPlainPrinter plain;
    install_fiscal_driver_makers();
    set_fiscal_receipts(&receipts);
    TDM_PRINT::instance().set_plain_printer(&plain);
}
