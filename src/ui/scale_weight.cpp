#include "ui/scale_weight.h"

#include "core/prompts.h"
#include "data/workplace_config.h"

namespace {
// This build has no scale layer (the Штрих-СЛИМ automation object, the МАССА-К driver): a
// workplace that switches scales on must hear that rather than read a weight of nothing.
const QString no_scale_layer = QStringLiteral("драйвер весов недоступен в этой сборке программы");
}  // namespace

QString read_scale_weight()
{
    const WorkplaceConfig& c = workplace_config;
    if (c.slim == 1) {
        show_message(QStringLiteral("Не удалось загрузить драйвер весов Штрих-СЛИМ, Scale45!") + QLatin1Char(' ')
                     + no_scale_layer);
        return {};
    }
    if (c.slim_massa == 1) {
        show_message(QStringLiteral("Ошибка при попытке инициализации весов МАССА-К... ") + no_scale_layer);
        return {};
    }
    return QStringLiteral("0");
}
