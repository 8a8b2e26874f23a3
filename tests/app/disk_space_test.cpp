/*
 * Tests describe_disk_space, which marks a free byte count as low at three billion or less, zero
 * and negative counts included, and formats the log and warning texts; then check_disk_space runs
 * on the real root drive.
 */
#include "app/disk_space.h"

#include <gtest/gtest.h>

TEST(DiskSpace, WarnsAtThreeGigabytesAndBelow)
{
    struct Case {
        qint64 free;
        bool low;
    };
    // The pair 3 000 000 000 and 3 000 000 001 pins the boundary: low means at most three billion,
    // not below it.
    const Case cases[] = {{3'000'000'000, true}, {3'000'000'001, false}, {0, true}, {-1, true}, {50'000'000'000, false}};
    for (const Case& c : cases)
        EXPECT_EQ(describe_disk_space("/", c.free).low, c.low) << c.free;
}

TEST(DiskSpace, TextsNameTheDriveAndGroupDigits)
{
    const DiskSpace d = describe_disk_space("/srv", 2'500'123'456);
    EXPECT_EQ(d.log_line, "/srv : 2 500 123 456");
    EXPECT_EQ(d.warning, "Места на диске /srv осталось меньше 3 гб. Рекомендуется скопировать программу на другой диск!");
}

TEST(DiskSpace, ReadsTheRealDisk)
{
    const DiskSpace d = check_disk_space("/");
    EXPECT_GT(d.free_bytes, 0);
    EXPECT_FALSE(d.drive.isEmpty());
}
