/*
 * Provides the default registrar behaviour and the switch to an installed implementation. Without
 * a configured registrar (use_FR not 1), every receipt counts as printed. With one, check_ready
 * and print_fiscal_check refuse with missing_device_text naming the configured kind.
 */
#include "sales/fiscal_receipts.h"

#include "data/workplace_config.h"

namespace {

FiscalReceipts default_receipts;
FiscalReceipts* installed_receipts = nullptr;

bool registrar_configured() { return workplace_config.use_FR == 1; }

}  // namespace

QString missing_device_text(int kind)
{
    return QStringLiteral("Фискальный регистратор (вид %1): поддержка устройства на этом рабочем месте пока не "
                          "установлена. Чек не напечатан.")
        .arg(kind);
}

QString FiscalReceipts::check_ready(int)
{
    return registrar_configured() ? missing_device_text(workplace_config.which_fr_use) : QString();
}

fiscal_check_result FiscalReceipts::print_fiscal_check(int, const QString&, const QString&)
{
    if (registrar_configured())
        return {false, missing_device_text(workplace_config.which_fr_use)};
    return {true, {}};
}

void FiscalReceipts::sale_saved(const QString&) {}

QString FiscalReceipts::sale_abandoned(const QString&) { return {}; }

void set_fiscal_receipts(FiscalReceipts* receipts) { installed_receipts = receipts; }

// Falls back to the file's default object whenever nothing is installed, so a caller always gets a
// usable instance.
FiscalReceipts& fiscal_receipts() { return installed_receipts ? *installed_receipts : default_receipts; }
