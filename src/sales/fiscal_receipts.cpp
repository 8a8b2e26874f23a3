#include "sales/fiscal_receipts.h"

#include "data/workplace_config.h"

namespace {

FiscalReceipts default_receipts;
FiscalReceipts* installed_receipts = nullptr;

// A workplace set up for a registrar whose device support this build does not carry: every call
// says so, so that no sale passes as fiscalised.
QString missing_device_text()
{
    return QStringLiteral("Фискальный регистратор (вид %1): поддержка устройства на этом рабочем месте пока не "
                          "установлена. Чек не напечатан.")
        .arg(workplace_config.which_fr_use);
}

bool registrar_configured() { return workplace_config.use_FR == 1; }

}  // namespace

QString FiscalReceipts::check_ready() { return registrar_configured() ? missing_device_text() : QString(); }

QString FiscalReceipts::print_fiscal_check(int, const QString&, const QString&)
{
    return registrar_configured() ? missing_device_text() : QStringLiteral("ok");
}

void set_fiscal_receipts(FiscalReceipts* receipts) { installed_receipts = receipts; }

FiscalReceipts& fiscal_receipts() { return installed_receipts ? *installed_receipts : default_receipts; }
