#include "ui/scale_weight.h"

QString read_scale_weight()
{
    // The Штрих-СЛИМ and МАССА-К scale layers plug in here, each behind its flag of the workplace
    // configuration (slim, slim_massa). No scale layer exists on this platform yet, which is the
    // same as both flags off: nothing is read and the weight stays "0".
    return QStringLiteral("0");
}
