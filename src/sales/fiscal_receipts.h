#pragma once

#include <QString>

// The fiscal registrar as a payment sees it. The device layers install their implementation;
// the default serves a workplace without a registrar (use_FR not 1) and refuses, naming the
// missing device support, where one is configured: a sale is never reported fiscalised when it
// was not.
class FiscalReceipts {
public:
    virtual ~FiscalReceipts() = default;
    // Whether a receipt can be printed now (link, paper, shift); empty text, else why. Registers
    // nothing, so it runs before any money moves at the back office.
    virtual QString check_ready();
    // Prints the receipt of the order; kind "sale" or "return". sale_key names the sale across
    // retries. "ok", else the text for the cashier.
    virtual QString print_fiscal_check(int order_id, const QString& kind, const QString& sale_key);
};
// nullptr restores the default. Not owned.
void set_fiscal_receipts(FiscalReceipts* receipts);
FiscalReceipts& fiscal_receipts();
