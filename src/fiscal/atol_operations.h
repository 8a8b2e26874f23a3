#pragma once

#include "fiscal/fiscal_receipt.h"

#include <QString>
#include <QStringList>

class FprnM45;

// The ATOL registrar's operations (kinds 2 and 3, ELVIS-MICRO-F included) as the print module runs
// them on a driver object. Each holds the device for its whole run, enables the device and
// disables it at the end, and answers "ok" ("checkFR_OK" for the status check) or what went wrong.
// Texts the cashier is shown besides the answer are appended to `shown`.

// The ATOL receipt takes one payment type only.
inline const QString atol_mixed_payment_text = QStringLiteral("Нельзя оплатить чек смешанным типом оплаты используя ФР АТОЛЛ");

// The passwords the program gives the registrar: the administrator's and the X report's. They are
// the device's factory values unless the site changed them (local settings).
QString atol_admin_password();
QString atol_x_report_password();

// Whether the device can take a receipt; cancels a receipt left open.
QString getFR_ATOLstatus(FprnM45& fr);
// The receipt of a saved order; type_ "sale" or "return". A mixed payment is refused.
QString printOnFR_ATOL(FprnM45& fr, const fiscal_receipt& r, const QString& type_);
bool FR_money_atoll(FprnM45& fr, const QString& type_, double value, QStringList& shown);
QString x_Report_atol(FprnM45& fr);
QString z_Report_atol(FprnM45& fr);
// One registration of sum (in hundredths) closed at once: the settings window's test payment.
bool micro_F(FprnM45& fr, const QString& sname, double sum, double quantity, int typepaycheck);
// A non-fiscal document in plain-printer mode: status check, the lines, a full cut. Empty text
// when printed, else why nothing was printed.
QString print_atol_text(FprnM45& fr, const QStringList& lines);
