// Window tests run with the program's real look, as the program does.
#include "ui/touch_style.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class TouchStyleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { apply_touch_style(*qApp); }
};

[[maybe_unused]] ::testing::Environment* const touch_style_env =
    ::testing::AddGlobalTestEnvironment(new TouchStyleEnvironment);

}  // namespace
