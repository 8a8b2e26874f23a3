/*
 * Checks the SQL text helpers. The datetime helpers format with dashes or with dots, the date
 * helpers set the time to 00:00:00, and an invalid QDateTime gives an empty string.
 * escape_sql_text puts the given escape character before double quotes, apostrophes, newlines and
 * tabs, and leaves a quote that is already escaped as it is.
 */
#include "data/sql.h"

#include <gtest/gtest.h>

TEST(SqlText, DateTimeFormats)
{
    const QDateTime t(QDate(2026, 1, 5), QTime(7, 3, 9));
    EXPECT_EQ(sql_datetime(t), "2026-01-05 07:03:09");
    EXPECT_EQ(sql_date(t), "2026-01-05 00:00:00");
    EXPECT_EQ(sql_datetime_dots(t), "2026.01.05 07:03:09");
    EXPECT_EQ(sql_date_dots(t), "2026.01.05 00:00:00");
    EXPECT_EQ(sql_datetime(QDateTime()), "");
    EXPECT_EQ(sql_date_dots(QDateTime()), "");
}

TEST(SqlText, EscapeSqlText)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\"b", "a\\\"b"},
        {"a\\\"b", "a\\\"b"},          // already escaped stays as is
        {"it's", "it\\'s"},
        {"line\nnext\ttab", "line\\\nnext\\\ttab"},
        {"\"", "\\\""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_sql_text(c.in, '\\'), c.out) << c.in.toStdString();
}
