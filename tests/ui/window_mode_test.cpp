#include "support/test_env.h"
#include "data/local_settings.h"
#include "ui/window_mode.h"

#include <QDialog>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Without a window manager (a bare X server, a kiosk session) nothing maximises a window: it is
// given the screen's size by the program itself, framed or not.
TEST(WindowMode, AWindowTakesTheScreenWithoutAWindowManagerToMaximiseIt)
{
    for (const char* windowed : {"0", "1"}) {
        SCOPED_TRACE(windowed);
        test_env::clear_local_settings();
        set_local_setting(QStringLiteral("windowed"), QString::fromLatin1(windowed));
        QDialog w;
        w.resize(300, 200);
        apply_window_mode(&w);
        ASSERT_NE(w.screen(), nullptr);
        EXPECT_EQ(w.geometry(), w.screen()->availableGeometry());
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(bool(w.windowFlags() & Qt::FramelessWindowHint), QLatin1String(windowed) == QLatin1String("0"));
    }
}

}  // namespace
