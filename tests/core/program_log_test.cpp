/*
 * Tests the in-memory program log, which numbers each line from 0 and starts over once it holds
 * 1001 lines. It also tests localLog.txt under app_state.program_dir, which gets a line stamped
 * with the fixed test clock for each call and a bare line for an empty message.
 */
#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ProgramLog, NumbersLinesAndEmptiesAfter1001)
{
    ProgramLog& log = ProgramLog::instance();
    log.clear();
    for (int i = 0; i < 1001; ++i)
        add_log(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(log.lines().size(), 1001);
    EXPECT_EQ(log.lines().first(), "0) line 0");
    EXPECT_EQ(log.lines().last(), "1000) line 1000");

    // The 1002nd call empties the log before adding, so its line is numbered 0.
    add_log(QStringLiteral("after"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), "0) after");
}

TEST(LocalLog, AppendsDatedLinesAndEmptyLines)
{
    test_env::ProgramDir dir;
    set_fixed_time(QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9)));
    add_local_log(QStringLiteral("первая"));
    add_local_log(QString());
    add_local_log(QStringLiteral("вторая"));
    set_fixed_time({});

    QFile f(dir.file("localLog.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "05.03.2026 7:04:09: первая\n\n05.03.2026 7:04:09: вторая\n");
}

TEST(LocalLog, CreatesMissingProgramFolder)
{
    test_env::ProgramDir dir;
    app_state.program_dir = dir.path() + "/not/yet";
    add_local_log(QStringLiteral("x"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/not/yet/localLog.txt"));
}
