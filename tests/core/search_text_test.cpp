/*
 * Checks that search_upper upper-cases Russian letters including Ё, the Kazakh letters and Latin,
 * while digits, commas and spaces pass through unchanged and an empty string stays empty.
 */
#include "core/search_text.h"

#include <gtest/gtest.h>

TEST(SearchText, UpperCasesRussianKazakhAndLatinLetters)
{
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"шашлык", "ШАШЛЫК"},
        {"Ёлка и ёж", "ЁЛКА И ЁЖ"},
        {"әғқңөұүһі", "ӘҒҚҢӨҰҮҺІ"},
        {"Қымыз Coffee 0,5л", "ҚЫМЫЗ COFFEE 0,5Л"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(search_upper(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected));
    }
}
