#pragma once

#include "sales/fiscal_receipts.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The selected fiscal device (local setting which_fr_use with the workplace's use_FR) as the rest
// of the program uses it: receipts, deposits and withdrawals, X and Z reports. Runs on the
// calling thread; each device operation holds its device for its whole run.

struct fiscal_answer {
    QString answer;     // "ok", else what went wrong
    QStringList shown;  // what the user is told, in order (the window shows it)
    bool ok() const { return answer == QLatin1String("ok"); }
};

// The receipt of a saved order read on con; type_ "sale" or "return". With use_FR not 1 nothing
// is printed and the answer is "ok". A failure's last shown text is "Ошибка при печати на ФР: "
// with the answer.
fiscal_answer print_fiscal_check(const QSqlDatabase& con, int order_id, const QString& type_);
// Whether the selected device could print the order's receipt now: "ok", else why.
fiscal_answer fiscal_device_ready(const QSqlDatabase& con, int order_id);
// Deposit ("in") or withdrawal ("out") of whole currency units on the selected device; "ok"
// when the device took it, "false" otherwise (the kinds that keep no cash answer "false" as well).
fiscal_answer FR_money(const QString& type_, double value);
// "x_rep" and "z_rep": the X or Z report of the selected device, answering "ok" or the error to
// show; the kinds without reports answer an empty text. Other names answer an empty text.
QString run_report(const QString& name);

// The device kinds the settings window offers in its list (the online service and the print
// driver have check boxes of their own), in order, with their captions.
struct fiscal_kind_choice {
    int kind;
    QString caption;
};
const QList<fiscal_kind_choice>& fiscal_kind_choices();
// A kind chosen in the settings window: with fiscal use, its driver object is made at once, as
// loading the configuration does. Empty text, else the message for the user.
QString select_fiscal_kind(int kind);
// The settings window's "Тест драйвера": what the driver of the kind says about itself (its
// driver object is made if it was not).
QString test_fiscal_driver(int kind);
// The settings window's "Создать": the second ATOL driver object for the test payment.
QString create_micro_f_driver();
// The settings window's "Оплата": one registration of 1 on that object. "ok", else why.
QString test_micro_f_payment();

// The payments' registrar: the selected device through the operations above, remembering each
// receipt by its sale key until the sale is saved.
class DeviceFiscalReceipts : public FiscalReceipts {
public:
    QString check_ready(int order_id) override;
    fiscal_check_result print_fiscal_check(int order_id, const QString& kind, const QString& sale_key) override;
    void sale_saved(const QString& sale_key) override;
    QString sale_abandoned(const QString& sale_key) override;
};
// Installs DeviceFiscalReceipts for the payments and the ATOL driver as the plain printer.
void install_fiscal_devices();
