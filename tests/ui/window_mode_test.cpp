// How working windows are shown: by default without blocking the other windows, waiting for their
// result while timers keep running; with the "showModal" setting modally.
#include "ui/window_mode.h"

#include "data/local_settings.h"
#include "support/test_env.h"
#include "support/ui_test_support.h"

#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Clears the local settings before and after each test, so "showModal" or "windowed" set by one
// test cannot reach another.
class ShowForm : public ::testing::Test {
protected:
    void SetUp() override { test_env::clear_local_settings(); }
    void TearDown() override { test_env::clear_local_settings(); }
};

TEST_F(ShowForm, WithoutShowModalTheWindowLeavesOthersUsableAndItsEndGivesTheResult)
{
    struct Case {
        const char* how;
        std::function<void(QDialog*)> end;
        int result;
    };
    // The result of done() comes back as it is, and hiding or closing without a result gives
    // form_result_close.
    const Case cases[] = {
        {"a result of its own", [](QDialog* w) { w->done(13); }, 13},
        {"accepted", [](QDialog* w) { w->accept(); }, QDialog::Accepted},
        {"hidden without a result", [](QDialog* w) { w->hide(); }, form_result_close},
        {"closed by its frame", [](QDialog* w) { w->close(); }, form_result_close},
    };
    // A second window whose button counts taps, to show that it still takes input while show_form
    // waits.
    QWidget other;  // the main window behind
    auto* other_button = new QPushButton(QStringLiteral("7"), &other);
    int other_taps = 0;
    QObject::connect(other_button, &QPushButton::clicked, [&] { ++other_taps; });
    other.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QDialog w;
        int ticks = 0;
        // Fires every 5 ms, and each tick is counted.
        QTimer timer;  // another window's timer keeps firing while the window waits
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start();
        bool shown = false;
        bool blocks_others = true;
        ModalWatchdog watchdog;
        // Runs 50 ms later inside show_form's wait. It records the state there, taps the other
        // window and then ends the form.
        QTimer::singleShot(50, [&] {
            shown = w.isVisible();
            // A non-null active modal widget here would mean show_form blocked the other windows.
            blocks_others = QApplication::activeModalWidget() != nullptr;
            QTest::mouseClick(other_button, Qt::LeftButton);
            c.end(&w);
        });
        const int taps_before = other_taps;
        EXPECT_EQ(show_form(&w, false), c.result);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(blocks_others);
        EXPECT_EQ(other_taps, taps_before + 1) << "the window behind takes taps meanwhile";
        // At least one tick means timers kept firing during the wait.
        EXPECT_GT(ticks, 0);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(ShowForm, AWindowShownAgainStartsWithoutItsOldResult)
{
    QDialog w;
    // The zero-delay shot runs once show_form is waiting and ends the first showing with 13.
    QTimer::singleShot(0, [&] { w.done(13); });
    ASSERT_EQ(show_form(&w, false), 13);
    ModalWatchdog watchdog;
    QTimer::singleShot(50, [&] { w.hide(); });
    // The second showing ends by hide alone, so it must give form_result_close and not keep the
    // earlier 13.
    EXPECT_EQ(show_form(&w, false), form_result_close) << "not the 13 of the last time";
}

TEST_F(ShowForm, WithShowModalTheWindowRunsModally)
{
    set_local_setting(QStringLiteral("showModal"), QStringLiteral("1"));
    QDialog w;
    bool modal = false;
    ModalWatchdog watchdog;
    when_modal<QDialog>([&](QDialog* shown) {
        // The window seen as modal must be the very dialog that was passed to show_form.
        modal = shown == &w;
        shown->done(13);
    });
    EXPECT_EQ(show_form(&w, false), 13);
    EXPECT_TRUE(modal);
}

TEST_F(ShowForm, TheWindowModeGivesAFrameOnlyWhenWindowedAndAlwaysMaximises)
{
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        // Each pass writes the setting anew, and the fixture clears it after the test.
        set_local_setting(QStringLiteral("windowed"), windowed ? QStringLiteral("1") : QStringLiteral("0"));
        QDialog w;
        bool maximised = false;
        Qt::WindowFlags flags;
        QTimer::singleShot(0, [&] {
            maximised = w.windowState().testFlag(Qt::WindowMaximized);
            flags = w.windowFlags();
            w.done(13);
        });
        ModalWatchdog watchdog;
        EXPECT_EQ(show_form(&w, true), 13);
        EXPECT_TRUE(maximised);
        // Frameless only when full screen. The min/max buttons and the system menu appear only
        // when windowed.
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), !windowed);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinMaxButtonsHint), windowed);
        EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), windowed);
    }
}

// Without a window manager (a bare X server, a kiosk session) nothing maximises a window: it is
// given the screen's size by the program itself, framed or not.
TEST(WindowMode, AWindowTakesTheScreenWithoutAWindowManagerToMaximiseIt)
{
    for (const char* windowed : {"0", "1"}) {
        SCOPED_TRACE(windowed);
        // This test has no fixture, so settings are cleared at the start of each pass.
        test_env::clear_local_settings();
        set_local_setting(QStringLiteral("windowed"), QString::fromLatin1(windowed));
        QDialog w;
        // Starting at 300x200 makes sure that a match with the screen's available geometry comes
        // from apply_window_mode.
        w.resize(300, 200);
        apply_window_mode(&w);
        ASSERT_NE(w.screen(), nullptr);
        EXPECT_EQ(w.geometry(), w.screen()->availableGeometry());
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        // Frameless exactly when "windowed" is "0".
        EXPECT_EQ(bool(w.windowFlags() & Qt::FramelessWindowHint), QLatin1String(windowed) == QLatin1String("0"));
    }
}

}  // namespace
