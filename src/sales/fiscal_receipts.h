#pragma once

#include <QString>

// What the registrar did with a sale's receipt.
struct [[nodiscard]] fiscal_check_result {
    bool printed = false;  // the sale may be committed
    QString text;          // not printed: why, for the cashier; printed: what the cashier is told all the same
};

// The fiscal registrar as a payment sees it. The device layers install their implementation;
// the default serves a workplace without a registrar (use_FR not 1) and refuses, naming the
// missing device support, where one is configured: a sale is never reported fiscalised when it
// was not.
class FiscalReceipts {
public:
    virtual ~FiscalReceipts() = default;
    // Whether the receipt of the order (saved, with its payment, not yet committed) can be printed
    // now (link, paper, shift); empty text, else why. Registers nothing, so it runs before any
    // money moves at the back office.
    virtual QString check_ready(int order_id);
    // Prints the receipt of the order; kind "sale" or "return". sale_key names the sale across
    // retries: a sale whose receipt was printed before its commit failed is not printed again.
    virtual fiscal_check_result print_fiscal_check(int order_id, const QString& kind, const QString& sale_key);
    // The sale's commit went through: its receipt is no longer pending.
    virtual void sale_saved(const QString& sale_key);
    // The cashier gave up the sale. Empty text, or what the cashier must know: a receipt was
    // printed for a sale that was never saved (the fact is journaled).
    virtual QString sale_abandoned(const QString& sale_key);
};
// nullptr restores the default. Not owned.
void set_fiscal_receipts(FiscalReceipts* receipts);
FiscalReceipts& fiscal_receipts();

// Why a workplace's registrar kind cannot print here.
QString missing_device_text(int kind);
