/*
 * Runs the Shtrih registrar's jobs on a DrvFR driver: the status check, a fiscal receipt or a
 * plain-text slip for a saved order, cash in and out, and the X and Z reports. Each public entry
 * takes a FiscalSession for its run and calls getFRstatus first. getFRstatus connects, reads the
 * short status, lets act_on_mode clear what it can, and disconnects. Only on "checkFR_OK" (or, for
 * the Z report, the 24-hour text) does the entry connect again and do its work. The helpers talk
 * to the device by setting driver fields such as StringForPrinting, Price and Summ1, calling a
 * command, and then reading ResultCode.
 */
#include "fiscal/shtrih_operations.h"

#include "core/program_log.h"
#include "data/local_settings.h"
#include "devices/fiscal_drivers.h"

namespace {

// Formats the driver's last result as the code, the separator and the description. For example,
// code 5 with separator ". " gives "5. " followed by the description. It must be read before any
// later command replaces the result.
QString code_text(const DrvFR& fr, const QString& separator = QStringLiteral(" "))
{
    return QString::number(fr.ResultCode()) + separator + fr.ResultCodeDescription();
}

// Sends each line as its own PrintString, in order. No result is checked here, so afterwards
// ResultCode holds only the last line's result.
void print_lines(DrvFR& fr, const QStringList& lines)
{
    for (const QString& line : lines) {
        fr.StringForPrinting = line;
        fr.PrintString();
    }
}

// The status check once the device has answered GetShortECRStatus.
QString act_on_mode(DrvFR& fr)
{
    // Only an open or closed shift whose empty test print succeeds yields "checkFR_OK". Every
    // other branch answers with an error text, the 24-hour text, the retry prompt, or, for an
    // unlisted mode with a zero result, an empty string. Callers treat none of these as ready.
    switch (fr.ECRMode()) {
    case DrvFR::mode_shift_open:
    case DrvFR::mode_shift_closed: {
        fr.StringForPrinting.clear();
        // The answer is fixed from PrintString's result before any ContinuePrint, so a print that
        // needed continuing still reports its code.
        const QString answer = fr.PrintString() != 0 ? code_text(fr) : QStringLiteral("checkFR_OK");
        if (fr.ResultCode() == DrvFR::continue_print)
            fr.ContinuePrint();
        return answer;
    }
    case DrvFR::mode_shift_over_24h:
        return shift_over_24h_text;
    case DrvFR::mode_document_open:
        // A document left open is cancelled, and the print is resumed if the cancel asks for it.
        // The answer comes from whichever of these calls ran last.
        if (fr.CancelCheck() == DrvFR::continue_print)
            fr.ContinuePrint();
        return fr.ResultCode() != 0 ? code_text(fr) : QStringLiteral("Повторите попытку.");
    case DrvFR::mode_print_interrupted:
    case DrvFR::continue_print:
        return fr.ContinuePrint() != 0 ? code_text(fr) : QStringLiteral("Повторите попытку.");
    case DrvFR::mode_waiting_for_cut:
        // Once cut, the device takes the next receipt: the cashier is asked to retry, as for the
        // other states the check clears, rather than shown an empty error.
        return fr.CutCheck() != 0 ? code_text(fr) : QStringLiteral("Повторите попытку.");
    default:
        return fr.ResultCode() != 0 ? code_text(fr) : QString();
    }
}

// The registration price: the total less what was paid with types the device does not know.
void register_check(DrvFR& fr, const fiscal_receipt& r, const QString& type_)
{
    // Example: a mixed payment with total 1000, of which 300 was paid with other types, registers
    // one line priced device_amount(700). abs drops the sign of both amounts before the
    // subtraction.
    const double other = r.payment == PaymentClass::mixed ? std::abs(r.other_sum()) : 0;
    fr.StringForPrinting = QStringLiteral("Чек");
    fr.quantity = 1;
    fr.Price = device_amount(std::abs(r.number("total_sum")) - other);
    fr.Department = 1;
    // Only a sale sets tax1, from the tax_shtrih setting ("1" gives 1, anything else 0). Return
    // and buy leave the field as the driver holds it.
    if (type_ == QLatin1String("return")) {
        fr.ReturnSale();
    } else if (type_ == QLatin1String("buy")) {
        fr.buy();
    } else {
        fr.tax1 = get_local_setting(QStringLiteral("tax_shtrih")) == QLatin1String("1") ? 1 : 0;
        fr.sale();
    }
}

// Cash and card go to the device's two payment registers (several rows of one kind add up); the
// other types are listed as text.
void set_payments(DrvFR& fr, const fiscal_receipt& r, const QString& type_)
{
    // Both registers are zeroed first, so a branch that sets only one register does not carry an
    // earlier receipt's amount in the other.
    fr.Summ1 = 0;
    fr.Summ2 = 0;
    if (r.payment == PaymentClass::mixed) {
        fr.Summ1 = device_amount(r.kind_sum(0));
        fr.Summ2 = device_amount(r.kind_sum(1));
        QStringList others{QStringLiteral("Типы оплаты:")};
        for (const fiscal_payment_row& row : r.payments)
            if (row.type_id != r.cash_id && row.type_id != r.slip_id)
                others << row.name + u'=' + QString::number(device_amount(row.sum), 'f', 0);
        print_lines(fr, others);
    } else if (r.payment == PaymentClass::card) {
        fr.Summ2 = device_amount(r.number("total_sum"));
    } else {
        // A return pays back the total, while a sale or buy puts the amount the client handed over
        // into the first register.
        fr.Summ1 = device_amount(r.number(type_ == QLatin1String("return") ? "total_sum" : "sum_from_client"));
    }
}

QString fiscal_check(DrvFR& fr, const fiscal_receipt& r, const QString& type_)
{
    // The order of steps is fixed: heading text, registration, item and discount lines, payments,
    // then CloseCheck. The item lines therefore come after registration and before the close.
    fr.connect();
    print_lines(fr, fiscal_text::receipt_head(r));
    register_check(fr, r, type_);
    print_lines(fr, fiscal_text::item_lines(r.lines, fiscal_text::shtrih_dots));
    print_lines(fr, fiscal_text::service_discount_lines(r, fiscal_text::shtrih_dots));
    set_payments(fr, r, type_);
    fr.StringForPrinting.clear();
    if (fr.CloseCheck() == 0)
        return QStringLiteral("ok");
    // The close error is captured here, before the recovery commands below replace ResultCode.
    // This text is both logged and returned.
    const QString answer = code_text(fr, QStringLiteral(". "));
    add_log(QStringLiteral("Ошибка печати на ККМ: ") + answer);
    fr.Disconnect();
    // Leave the device clean for the next receipt.
    fr.connect();
    // Recovery escalates one step at a time: first resume the print; if that fails, cancel the
    // document; if that also fails, cut. Each step is decided by the result of the step before it.
    fr.ContinuePrint();
    if (fr.ResultCode() != 0)
        fr.CancelCheck();
    if (fr.ResultCode() != 0)
        fr.CutCheck();
    return answer;
}

// Prints the order as plain text, with no registration or close: the heading, item lines, a blank
// line and the totals, then the total in wide print. It then feeds six lines, cuts, and opens the
// drawer when open_money_box is "1".
void slip(DrvFR& fr, const fiscal_receipt& r)
{
    fr.connect();
    print_lines(fr, fiscal_text::slip_head() + fiscal_text::item_lines(r.lines, fiscal_text::shtrih_dots) + QStringList{QString()}
                        + fiscal_text::slip_totals(r));
    fr.StringForPrinting = QStringLiteral("ИТОГ: ") + r.text("total_sum");
    fr.PrintWideString();
    fr.StringQuantity = 6;
    fr.FeedDocument();
    fr.CutType = true;
    fr.CutCheck();
    if (get_local_setting(QStringLiteral("open_money_box")) == QLatin1String("1"))
        fr.OpenDrawer();
}

}  // namespace

QString getFRstatus(DrvFR& fr)
{
    // Lives until return, across the connect, the status query and act_on_mode.
    const FiscalSession held = fr.session();
    QString answer;
    if (fr.connect() != 0)
        answer = code_text(fr);
    else if (fr.GetShortECRStatus() != 0)
        answer = code_text(fr);
    else
        answer = act_on_mode(fr);
    // Reached on every path, including after a failed connect.
    fr.disconnect();
    return answer;
}

// Any status check that does not end in "checkFR_OK" stops a fiscal payment with that text. For
// payment class other, only a slip would have been printed, so the order stays saved. In that case
// the cashier is told and the answer is still "ok".
QString printOnFRShtrih(DrvFR& fr, const fiscal_receipt& r, const QString& type_, QStringList& shown)
{
    const FiscalSession held = fr.session();
    QString status = getFRstatus(fr);
    if (status == QLatin1String("checkFR_OK"))
        status = QStringLiteral("ok");
    if (status != QLatin1String("ok")) {
        if (r.payment != PaymentClass::other)
            return status;
        shown << QStringLiteral("Счет был сохранен, но чек не распечатался!");
        return QStringLiteral("ok");
    }
    QString answer = QStringLiteral("ok");
    if (r.payment == PaymentClass::other)
        slip(fr, r);
    else
        answer = fiscal_check(fr, r, type_);
    fr.Disconnect();
    return answer;
}

// Needs exactly "checkFR_OK", so unlike z_Report an expired shift refuses here. value goes into
// Price and Summ1 as given. Every step is written to the local log between separator lines.
bool FR_money_action(DrvFR& fr, const QString& type_, double value, QStringList& shown)
{
    const FiscalSession held = fr.session();
    if (const QString status = getFRstatus(fr); status != QLatin1String("checkFR_OK")) {
        shown << QStringLiteral("ФР: ") + status;
        return false;
    }
    const bool deposit = type_ == QLatin1String("in");
    add_local_log({});
    add_local_log(QStringLiteral("-----------"));
    fr.connect();
    add_local_log(QStringLiteral("Подключение к ФР"));
    print_lines(fr, {QStringLiteral("СФОРМИРОВАНО QUORELPOS"), QStringLiteral("Внесение денег в кассу")});
    fr.StringForPrinting = QStringLiteral("Чек");
    fr.quantity = 1;
    fr.Price = value;
    fr.Department = 1;
    fr.Summ1 = value;
    add_local_log(deposit ? QStringLiteral("Команда: Внесение денег в ФР") : QStringLiteral("Команда: Изъятие денег из ФР"));
    // Done only when the cash command returns 0. Otherwise the driver's description is both shown
    // and logged.
    const bool done = (deposit ? fr.CashInCome() : fr.CashOutCome()) == 0;
    if (done) {
        add_local_log(QStringLiteral("Операция прошла успешно!"));
    } else {
        const QString text = (deposit ? QStringLiteral("Ошибка при внесении денег... ") : QStringLiteral("Ошибка при изъятии денег... "))
                             + fr.ResultCodeDescription();
        shown << text;
        add_local_log(text);
    }
    fr.disconnect();
    add_local_log(QStringLiteral("-----------"));
    add_local_log({});
    return done;
}

QString x_Report(DrvFR& fr)
{
    const FiscalSession held = fr.session();
    if (const QString status = getFRstatus(fr); status != QLatin1String("checkFR_OK"))
        return status;
    fr.connect();
    // The outcome is read from WaitForPrinting, which comes after the report command.
    fr.PrintReportWithoutCleaning();
    QString answer = QStringLiteral("ok");
    if (fr.WaitForPrinting() != 0) {
        answer = QStringLiteral("Ошибка X-report на ККМ: ") + code_text(fr, QStringLiteral(". "));
        add_log(answer);
    }
    fr.disconnect();
    return answer;
}

QString z_Report(DrvFR& fr)
{
    const FiscalSession held = fr.session();
    // A shift past 24 hours refuses every receipt; the Z report is what ends it.
    if (const QString status = getFRstatus(fr); status != QLatin1String("checkFR_OK") && status != shift_over_24h_text)
        return status;
    QString answer;
    // A failed connect is answered without being logged, unlike the two print failures below.
    if (fr.connect() != 0) {
        answer = QStringLiteral("Ошибка печати на ККМ: ") + code_text(fr);
    } else if (fr.PrintReportWithCleaning() != 0) {
        answer = QStringLiteral("Ошибка печати на ККМ: ") + code_text(fr, QStringLiteral(". "));
        add_log(answer);
    } else if (fr.WaitForPrinting() == 0) {
        answer = QStringLiteral("ok");
    } else {
        // failed is captured before GetShortECRStatus replaces the result. If the report was not
        // merely interrupted and the device now reports a closed shift, the Z report counts as
        // done and the answer is "ok". Because of the && order, ResultCode is read before the
        // status call.
        const QString failed = code_text(fr, QStringLiteral(". "));
        if (fr.ResultCode() != DrvFR::report_interrupted && fr.GetShortECRStatus() == 0
            && fr.ECRMode() == DrvFR::mode_shift_closed) {
            add_log(QStringLiteral("Смена уже закрыта: ") + failed);
            answer = QStringLiteral("ok");
        } else {
            answer = QStringLiteral("Ошибка печати на ККМ: ") + failed;
            add_log(answer);
        }
    }
    fr.disconnect();
    return answer;
}
