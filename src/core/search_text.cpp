#include "core/search_text.h"

QString search_upper(const QString& text)
{
    // QString's mapping is locale-independent: the same bytes on every workstation, whatever
    // the system language.
    return text.toUpper();
}
