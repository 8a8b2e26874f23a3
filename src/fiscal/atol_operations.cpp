/*
 * Runs the print module's ATOL operations as sequences of FprnM45 property writes and commands:
 * receipts, slips, cash in and out, X and Z reports, micro-F sales and plain text. Each public
 * entry first holds a FiscalSession for the whole sequence and most run getFR_ATOLstatus, which
 * enables the device, checks status and cancels a receipt left open, before enabling again for its
 * own work. Results come back as text: "ok", the "checkFR_OK" status sentinel, an empty string or
 * the driver's code and description, with failures also written to the program log.
 */
#include "fiscal/atol_operations.h"

#include "core/program_log.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "devices/fiscal_drivers.h"

namespace {

// Formats the driver's last result as code, separator, description; the check path uses ". " as
// the separator.
QString code_text(const FprnM45& fr, const QString& separator = QStringLiteral(" "))
{
    return QString::number(fr.ResultCode()) + separator + fr.ResultDescription();
}

// Ignores each line's result, so a failed line does not stop the rest.
void print_lines(FprnM45& fr, const QStringList& lines)
{
    for (const QString& line : lines) {
        fr.Caption = line;
        fr.PrintString();
    }
}

bool elvis_divides() { return get_local_setting(QStringLiteral("elvis_div_sum")) == QLatin1String("1"); }

// With "elvis_div_sum" the ELVIS-MICRO takes amounts in hundreds.
double atol_amount(double stored)
{
    // With the setting "elvis_div_sum" at "1", the amount from device_amount is divided by 100;
    // otherwise it passes unchanged.
    const double whole = device_amount(stored);
    return elvis_divides() ? whole / 100 : whole;
}

// SetMode reads Password and Mode, so both are written first; true only when SetMode returns 0.
bool enter_mode(FprnM45& fr, const QString& password, int mode)
{
    fr.Password = password;
    fr.Mode = mode;
    return fr.SetMode() == 0;
}

// The fiscal part registers a single item named "Чек" at the whole receipt total and quantity 1;
// the item lines are printed as text, and only when micro_F is not 1.
QString fiscal_check(FprnM45& fr, const fiscal_receipt& r, const QString& type_)
{
    fr.set_DeviceEnabled(true);
    if (!enter_mode(fr, atol_admin_password(), FprnM45::mode_registration))
        return code_text(fr, QStringLiteral(". "));
    print_lines(fr, fiscal_text::receipt_head(r));
    const bool refund = type_ == QLatin1String("return");
    fr.Name = QStringLiteral("Чек");
    fr.Price = atol_amount(r.number("total_sum"));
    fr.Quantity = 1;
    fr.Department = 1;
    if ((refund ? fr.Return() : fr.Registration()) != 0)
        return code_text(fr, QStringLiteral(". "));
    if (workplace_config.micro_F != 1)
        print_lines(fr, fiscal_text::item_lines(r.lines, fiscal_text::atol_dots)
                            + fiscal_text::service_discount_lines(r, fiscal_text::atol_dots));
    // A return pays back the total; a sale takes what the client handed over.
    fr.Summ = atol_amount(r.number(refund ? "total_sum" : "sum_from_client"));
    fr.Caption.clear();
    fr.PrintString();
    fr.TypeClose = r.payment == PaymentClass::card ? 1 : 0;
    if (fr.Delivery() == 0)
        return QStringLiteral("ok");
    // Only the first failure's text is returned; the disable and re-enable that follow change
    // ResultCode.
    const QString answer = code_text(fr, QStringLiteral(". "));
    add_log(QStringLiteral("Ошибка печати на FR_ATOL: ") + answer);
    fr.set_DeviceEnabled(false);
    // Leave the device clean for the next receipt.
    fr.set_DeviceEnabled(true);
    if (fr.ResultCode() != 0)
        fr.CancelCheck();
    if (fr.ResultCode() != 0)
        fr.PartialCut();
    return answer;
}

// Non-fiscal printout for PaymentClass::other: nothing is registered, four empty lines precede the
// cut and only the cut's result is logged.
void slip(FprnM45& fr, const fiscal_receipt& r)
{
    fr.set_DeviceEnabled(true);
    print_lines(fr, fiscal_text::slip_head() + fiscal_text::item_lines(r.lines, fiscal_text::atol_dots)
                        + fiscal_text::slip_totals(r)
                        + QStringList{QStringLiteral("ИТОГ: ") + r.text("total_sum"), {}, {}, {}, {}});
    fr.FullCut();
    add_log(QStringLiteral("FR_ATOL:") + code_text(fr));
}

QString atol_report(FprnM45& fr, bool z)
{
    // The status check below disables the device, so it is enabled again afterwards. With no shift
    // open nothing is printed and the answer stays "ok".
    const FiscalSession held = fr.session();
    if (const QString status = getFR_ATOLstatus(fr); status != QLatin1String("checkFR_OK"))
        return status;
    fr.set_DeviceEnabled(true);
    QString answer = QStringLiteral("ok");
    if (!fr.SessionOpened()) {
        if (!z)
            add_log(QStringLiteral("Открыта сессия..."));
    } else if (!enter_mode(fr, z ? atol_admin_password() : atol_x_report_password(),
                           z ? FprnM45::mode_z_reports : FprnM45::mode_x_reports)) {
        answer = QStringLiteral("Ошибка печати на FR_ATOL: ") + code_text(fr, QStringLiteral(". "));
    } else {
        fr.ReportType = z ? FprnM45::report_z : FprnM45::report_x;
        if (fr.Report() != 0)
            answer = QStringLiteral("Ошибка печати на FR_ATOL: ") + code_text(fr, QStringLiteral(". "));
    }
    fr.set_DeviceEnabled(false);
    return answer;
}

}  // namespace

QString atol_admin_password()
{
    return get_local_setting(QStringLiteral("atol_admin_password"), FprnM45::admin_password);
}

QString atol_x_report_password()
{
    return get_local_setting(QStringLiteral("atol_x_report_password"), FprnM45::x_report_password);
}

// Returns exactly "checkFR_OK" when all is well, which callers compare against. A receipt left
// open is cancelled in registration mode under the admin password. The device is always left
// disabled, so callers must enable it again.
QString getFR_ATOLstatus(FprnM45& fr)
{
    const FiscalSession held = fr.session();
    QString answer = QStringLiteral("checkFR_OK");
    if (fr.set_DeviceEnabled(true) != 0) {
        answer = QStringLiteral("Ошибка при подключеннии FR ") + fr.ResultDescription();
    } else if (fr.GetStatus() != 0) {
        answer = code_text(fr);
    } else if (fr.CheckState() != FprnM45::check_closed) {
        // A receipt left open (by a crash, or a failed close) is cancelled before anything else.
        if (!enter_mode(fr, atol_admin_password(), FprnM45::mode_registration) || fr.CancelCheck() != 0)
            answer = code_text(fr);
    }
    fr.set_DeviceEnabled(false);
    return answer;
}

// A mixed payment prints nothing and returns atol_mixed_payment_text; only the fiscal receipt path
// can return "ok".
QString printOnFR_ATOL(FprnM45& fr, const fiscal_receipt& r, const QString& type_)
{
    const FiscalSession held = fr.session();
    if (const QString status = getFR_ATOLstatus(fr); status != QLatin1String("checkFR_OK"))
        return status;
    QString answer = QStringLiteral("err");
    if (r.payment == PaymentClass::mixed)
        answer = atol_mixed_payment_text;
    else if (r.payment == PaymentClass::other)
        slip(fr, r);
    else
        answer = fiscal_check(fr, r, type_);
    fr.set_DeviceEnabled(false);
    return answer;
}

// The device must be enabled and Password and Mode set before connect, which applies them via
// SetMode. Value goes to Summ as given, without atol_amount. A failed status check returns false
// with nothing added to shown.
bool FR_money_atoll(FprnM45& fr, const QString& type_, double value, QStringList& shown)
{
    const FiscalSession held = fr.session();
    if (getFR_ATOLstatus(fr) != QLatin1String("checkFR_OK"))
        return false;
    const bool deposit = type_ == QLatin1String("in");
    fr.set_DeviceEnabled(true);
    fr.Password = atol_admin_password();
    fr.Mode = FprnM45::mode_registration;
    fr.connect();
    print_lines(fr, {QStringLiteral("СФОРМИРОВАНО QUORELPOS"), QStringLiteral("Внесение денег в кассу")});
    fr.Summ = value;
    const bool done = (deposit ? fr.CashInCome() : fr.CashOutCome()) == 0;
    if (!done)
        shown << (deposit ? QStringLiteral("Ошибка при внесении денег... ") : QStringLiteral("Ошибка при изъятии денег... "))
                     + fr.ResultDescription();
    fr.set_DeviceEnabled(false);
    return done;
}

QString x_Report_atol(FprnM45& fr) { return atol_report(fr, false); }

QString z_Report_atol(FprnM45& fr) { return atol_report(fr, true); }

// Sum arrives in hundredths: 12345 becomes a Price of 123.45. Only CloseCheck's result decides the
// return value; SetMode and Registration results are not checked.
bool micro_F(FprnM45& fr, const QString& sname, double sum, double quantity, int typepaycheck)
{
    const FiscalSession held = fr.session();
    fr.set_DeviceEnabled(true);
    fr.Mode = FprnM45::mode_registration;
    fr.Password = atol_admin_password();
    fr.SetMode();
    fr.Price = sum / 100;
    fr.Quantity = quantity;
    fr.Department = 1;
    fr.Name = sname;
    fr.Registration();
    fr.TypeClose = typepaycheck;
    const bool done = fr.CloseCheck() == 0;
    if (!done)
        add_log(QStringLiteral("Ошибка Печать на микро-Ф ") + code_text(fr));
    fr.set_DeviceEnabled(false);
    return done;
}

// Stops at the first line that fails and cuts only after every line printed. Success is an empty
// string, not "ok".
QString print_atol_text(FprnM45& fr, const QStringList& lines)
{
    const FiscalSession held = fr.session();
    if (const QString status = getFR_ATOLstatus(fr); status != QLatin1String("checkFR_OK"))
        return status;
    fr.set_DeviceEnabled(true);
    QString error;
    for (const QString& line : lines) {
        fr.Caption = line;
        if (fr.PrintString() != 0) {
            error = code_text(fr);
            break;
        }
    }
    if (error.isEmpty() && fr.FullCut() != 0)
        error = code_text(fr);
    fr.set_DeviceEnabled(false);
    return error;
}
