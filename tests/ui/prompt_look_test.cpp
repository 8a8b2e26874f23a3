/*
 * Checks that each modal prompt, the message box, the keypad and the on-screen keyboard, draws a
 * frame and darkens the window behind it only while it is open. The colour at the centre of a
 * plain window is sampled before, during and after each prompt. Each prompt is inspected and
 * rejected from the when_modal callback, and its opener returns once it closes.
 */
#include "support/ui_test_support.h"
#include "ui/keypad_window.h"
#include "ui/message_window.h"
#include "ui/virtual_keyboard.h"

#include <QDialog>
#include <QImage>
#include <QTest>
#include <functional>

namespace {

// Renders the widget offscreen with grab() and samples the pixel at the middle of the image.
QColor centre_of(QWidget& w)
{
    const QImage shot = w.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

struct Prompt {
    const char* name;
    // Blocks until the prompt is closed.
    std::function<void()> open;  // returns when the prompt closed
};

const Prompt prompts[] = {
    {"message box", [] { TFM_MESSAGE::ask(QStringLiteral("Смена успешно открыта."), {}, false, -1, 0); }},
    {"keypad", [] { TFM_KEY_BOARD().ask({}, false, QStringLiteral("Введите количество"), true); }},
    {"on-screen keyboard", [] { TFM_VIRTUAL_BOARD::ask(); }},
};

// A prompt is told apart from the window it interrupts: its frame, and the window dimmed behind it
// for as long as it is up.
TEST(PromptLook, PromptsHaveAFrameAndDimTheWindowBehind)
{
    QWidget behind;
    behind.resize(640, 480);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    const QColor before = centre_of(behind);

    for (const Prompt& p : prompts) {
        SCOPED_TRACE(p.name);
        bool seen = false;
        ModalWatchdog watchdog;
        when_modal<QDialog>([&](QDialog* prompt) {
            seen = true;
            const QImage shot = prompt->grab().toImage();
            const int y = shot.height() / 2;
            // Pixel columns 1 and 8 on the middle row must differ, so a border is drawn at the
            // very edge.
            EXPECT_NE(shot.pixelColor(1, y), shot.pixelColor(8, y)) << "no frame on the left edge";
            EXPECT_EQ(shot.pixelColor(1, y), shot.pixelColor(shot.width() - 2, y)) << "the frame goes round";
            // The centre of the window behind must lose more than 40 points of lightness while the
            // prompt is up.
            EXPECT_LT(centre_of(behind).lightness(), before.lightness() - 40) << "the window behind is not dimmed";
            prompt->reject();
        });
        p.open();
        EXPECT_TRUE(seen);
        // Once the prompt has closed, the centre colour must be exactly what it was before.
        EXPECT_EQ(centre_of(behind), before) << "the shade stays after the prompt";
    }
}

}  // namespace
