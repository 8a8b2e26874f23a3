// Entry of every test program: a QApplication on the offscreen platform and a private config
// folder, so tests never read or write the settings of the person running them.
#include "support/test_env.h"

#include "core/app_state.h"
#include "data/workplace_config.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Every test finds app_state and workplace_config as the test before it found them: they are
// copied before a test and put back after it (after its fixture is gone), so a test sets only
// what its scenario needs and never undoes it.
class RunStateGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        saved_state_ = app_state;
        saved_config_ = workplace_config;
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        app_state = saved_state_;
        workplace_config = saved_config_;
    }

private:
    AppState saved_state_;
    WorkplaceConfig saved_config_;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    test_env::isolate_user_config();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunStateGuard);
    return RUN_ALL_TESTS();
}
