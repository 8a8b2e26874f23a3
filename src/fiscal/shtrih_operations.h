#pragma once

#include "fiscal/fiscal_receipt.h"

#include <QString>
#include <QStringList>

class DrvFR;

// The Shtrih-Light registrar's operations as the print module runs them on its driver object.
// Each holds the device for its whole run, connects and disconnects itself, and answers a text:
// "ok" ("checkFR_OK" for the status check), else what went wrong. Texts the cashier is shown
// besides the answer are appended to `shown`; the caller's window shows them.

// Whether the device can take a receipt; clears a left-open document and an interrupted print.
QString getFRstatus(DrvFR& fr);
// The receipt of a saved order; type_ "sale", "return" or "buy".
QString printOnFRShtrih(DrvFR& fr, const fiscal_receipt& r, const QString& type_, QStringList& shown);
// Deposit ("in") or withdrawal of whole currency units; true when the device took it.
bool FR_money_action(DrvFR& fr, const QString& type_, double value, QStringList& shown);
QString x_Report(DrvFR& fr);
QString z_Report(DrvFR& fr);

// The answer of a status check that found the device's shift older than 24 hours.
inline const QString shift_over_24h_text = QStringLiteral(
    "Смена на ФР кончилась! 24 часа с момента первой продажи истекли! Необходимо снять отчет с гашением или закрыть "
    "смену!");
