// Entry of every test program: a QApplication on the offscreen platform and a private config
// folder, so tests never read or write the settings of the person running them.
#include "support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    test_env::isolate_user_config();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
