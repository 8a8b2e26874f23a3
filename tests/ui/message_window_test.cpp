/*
 * Drives TFM_MESSAGE through its public entry points and checks both the result each way of
 * answering gives and what the window shows in each mode. The callback given to when_modal acts on
 * the open window, and the test reads the prompt's return value after the callback. Mode "dlg"
 * shows Да/Нет, an empty mode shows only "Прочитано", and a "HELP:" text opens the read-only help
 * pane. The tests also cover auto-close by the tmr_close timer, window growth for long text,
 * routing of the free functions through the installed TouchPrompts, and which sound kinds beep.
 */
#include "ui/message_window.h"
#include "ui/touch_prompts.h"
#include "support/ui_test_support.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// name labels the trace, act answers the open message, and expected is the value the prompt must
// return.
struct Answer {
    const char* name;
    std::function<void(TFM_MESSAGE*)> act;
    bool expected;
};

void click(TFM_MESSAGE* w, const char* name) { QTest::mouseClick(named<QPushButton>(w, name), Qt::LeftButton); }

// Of the six ways of answering, only "Да", Return and keypad Enter give true. Clicking "Нет",
// Escape and closing the window all give false.
TEST(MessageBox, DlgModeAnswersYesOnlyForDaOrEnter)
{
    const Answer answers[] = {
        {"click Да", [](TFM_MESSAGE* w) { click(w, "btn_ok"); }, true},
        {"Enter", [](TFM_MESSAGE* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
        {"keypad Enter", [](TFM_MESSAGE* w) { QTest::keyClick(w, Qt::Key_Enter); }, true},
        {"click Нет", [](TFM_MESSAGE* w) { click(w, "btn_no"); }, false},
        {"Escape", [](TFM_MESSAGE* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
        {"window closed", [](TFM_MESSAGE* w) { w->close(); }, false},
    };
    TouchPrompts touch;
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        ModalWatchdog watchdog;
        bool buttons_as_expected = false;
        // The window's state is stored in a flag while it is open and checked after show_message
        // returns, together with the result.
        when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
            buttons_as_expected = w->windowTitle() == QStringLiteral("ВНИМАНИЕ!") &&
                                  named<QPushButton>(w, "btn_ok")->isVisible() &&
                                  named<QPushButton>(w, "btn_no")->isVisible() &&
                                  !named<QPushButton>(w, "btn_confirm")->isVisible() &&
                                  !named<QTextEdit>(w, "memoHelp")->isVisible() &&
                                  named<QLabel>(w, "label_msg")->text() == QStringLiteral("Закрыть смену?");
            a.act(w);
        });
        // Mode "dlg", no auto-close, a question sound and a zero interval.
        EXPECT_EQ(touch.show_message(QStringLiteral("Закрыть смену?"), QStringLiteral("dlg"), false, sound_question, 0),
                  a.expected);
        EXPECT_TRUE(buttons_as_expected);
    }
}

TEST(MessageBox, PlainModeShowsOnlyReadAndNeverAnswersYes)
{
    const Answer answers[] = {
        {"click Прочитано", [](TFM_MESSAGE* w) { click(w, "btn_confirm"); }, false},
        {"Enter", [](TFM_MESSAGE* w) { QTest::keyClick(w, Qt::Key_Return); }, false},
        {"Escape", [](TFM_MESSAGE* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        ModalWatchdog watchdog;
        bool closed_by_answer = false;
        when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
            EXPECT_EQ(named<QPushButton>(w, "btn_confirm")->text(), QStringLiteral("Прочитано"));
            EXPECT_TRUE(named<QPushButton>(w, "btn_confirm")->isVisible());
            EXPECT_FALSE(named<QPushButton>(w, "btn_ok")->isVisible());
            EXPECT_FALSE(named<QPushButton>(w, "btn_no")->isVisible());
            a.act(w);
            // This is read straight after the answer, before ask returns, so the answer must hide
            // the window at once.
            closed_by_answer = !w->isVisible();
        });
        // An empty mode is the plain message, which answers false however it is closed, Enter
        // included.
        EXPECT_EQ(TFM_MESSAGE::ask(QStringLiteral("Смена открыта"), {}, false, sound_none, 0), a.expected);
        EXPECT_TRUE(closed_by_answer);
    }
}

// A message answers when its key comes up, so that nothing of that key is left for the window
// behind; a key already down when the message came is no answer.
TEST(MessageBox, TheAnswerComesWithTheReleaseOfAKeyPressedOnTheMessage)
{
    struct Case {
        Qt::Key key;
        bool expected;
    };
    TouchPrompts touch;
    // Return must give true and Escape false. Both follow the same press, repeat and release
    // sequence.
    for (const Case& c : {Case{Qt::Key_Return, true}, Case{Qt::Key_Escape, false}}) {
        SCOPED_TRACE(c.key);
        ModalWatchdog watchdog;
        bool open_after_earlier_key = false;
        bool open_while_held = false;
        when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
            // A release with no press on this window, as if the key was down before the message
            // came, must leave it open.
            QTest::keyRelease(w, c.key);  // the key that led to the message comes up
            open_after_earlier_key = w->isVisible();
            QTest::keyPress(w, c.key);
            // The last argument marks the event as an autorepeat, as a held key sends. A held key
            // must not answer either.
            QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(w, &repeat);
            open_while_held = w->isVisible();
            // Only this release, paired with the press above, may answer the message.
            QTest::keyRelease(w, c.key);
        });
        EXPECT_EQ(touch.show_message(QStringLiteral("Закрыть смену?"), QStringLiteral("dlg"), false, sound_none, 0),
                  c.expected);
        EXPECT_TRUE(open_after_earlier_key);
        EXPECT_TRUE(open_while_held);
    }
}

TEST(MessageBox, AutoCloseEndsTheMessageAfterTheIntervalWithNo)
{
    ModalWatchdog watchdog;
    int interval = 0;
    // The callback does not answer, so only the timer can end the prompt.
    when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
        auto* timer = w->findChild<QTimer*>(QStringLiteral("tmr_close"));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        interval = timer->interval();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(TFM_MESSAGE::ask(QStringLiteral("Счет отправлен"), QStringLiteral("dlg"), true, sound_none, 200));
    // The 10 ms of slack below the 200 ms interval covers timer rounding. The upper bound requires
    // the timer to end the prompt within 3 seconds.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(interval, 200);
}

TEST(MessageBox, WithoutAutoCloseTheTimerStaysOff)
{
    ModalWatchdog watchdog;
    when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
        EXPECT_FALSE(w->findChild<QTimer*>(QStringLiteral("tmr_close"))->isActive());
        click(w, "btn_ok");
    });
    // The interval of 5000 is given with auto-close off, so the timer must stay inactive and the
    // click decides the result.
    EXPECT_TRUE(TFM_MESSAGE::ask(QStringLiteral("Продолжить?"), QStringLiteral("dlg"), false, sound_none, 5000));
}

TEST(MessageBox, HelpModeShowsTheHelpPaneWithSiteAndSupportLines)
{
    ModalWatchdog watchdog;
    // The "\r\n" in the help text must become a single line break in the pane. A leftover "\r"
    // would spoil the per-line comparison below.
    const QString help = QStringLiteral("HELP: Для установки этой опции нужно:\r\n1) Зайти в личный кабинет;");
    QStringList lines;
    int height = 0;
    bool confirm_only = false;
    when_modal<TFM_MESSAGE>([&](TFM_MESSAGE* w) {
        auto* memo = named<QTextEdit>(w, "memoHelp");
        EXPECT_TRUE(memo->isVisible());
        EXPECT_TRUE(memo->isReadOnly());
        lines = memo->toPlainText().split('\n');
        height = w->height();
        confirm_only = named<QPushButton>(w, "btn_confirm")->isVisible() &&
                       !named<QPushButton>(w, "btn_ok")->isVisible() && !named<QPushButton>(w, "btn_no")->isVisible();
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_FALSE(TFM_MESSAGE::ask(QStringLiteral("У сотрудника не включена опция"), help, false, sound_error, 0));
    // The expected lines are the two help lines, an empty line, the site line and the support
    // line, in that order.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("HELP: Для установки этой опции нужно:"),
                                  QStringLiteral("1) Зайти в личный кабинет;"), QString(),
                                  TFM_MESSAGE::help_site_line(),
                                  QStringLiteral("По всем вопросам можете писать в техническую поддержку из своего "
                                                 "личного кабинета.")}));
    EXPECT_TRUE(TFM_MESSAGE::help_site_line().contains(QStringLiteral("https://")));
    EXPECT_GE(height, 530);
    EXPECT_TRUE(confirm_only);
}

TEST(MessageBox, LongTextMakesTheWindowTallerSoNothingIsCut)
{
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("Строка сообщения номер %1 с достаточно длинным текстом. ").arg(i);
    // prepare sizes the windows without running them, so both heights can be compared directly.
    TFM_MESSAGE shortw, longw;
    shortw.prepare(QStringLiteral("Готово"), {});
    longw.prepare(text, {});
    EXPECT_GE(shortw.width(), 530);
    EXPECT_GE(shortw.height(), 250);
    EXPECT_GT(longw.height(), shortw.height());
    longw.show();
    auto* label = named<QLabel>(&longw, "label_msg");
    // The label is at least as tall as its wrapped text needs at its own width, so no line is cut.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_TRUE(named<QPushButton>(&longw, "btn_confirm")->isVisible());
}

TEST(MessageBox, FreeFunctionsGoThroughTheInstalledTouchPromptsAndLeaveNoWindowBehind)
{
    TouchPrompts touch;
    // set_prompts installs a pointer to this local object. It is reset to nullptr before the test
    // ends so nothing keeps pointing at it.
    set_prompts(&touch);
    ModalWatchdog watchdog;
    when_modal<TFM_MESSAGE>([](TFM_MESSAGE* w) { click(w, "btn_ok"); });
    EXPECT_TRUE(ask_yes_no(QStringLiteral("Удалить позицию?")));
    when_modal<TFM_MESSAGE>([](TFM_MESSAGE* w) { click(w, "btn_confirm"); });
    EXPECT_FALSE(show_message(QStringLiteral("Нет связи с сервером")));
    set_prompts(nullptr);
    // Runs pending deleteLater calls, so a window counted after this is one that was actually left
    // behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(count_top_level<TFM_MESSAGE>(), 0);
}

TEST(MessageBox, SoundKindsThatBeep)
{
    // Kinds 0, 1, 2, 4, 5 and 6 beep; the gap at 3 and the values outside 0..6 must not.
    for (int kind : {0, 1, 2, 4, 5, 6})
        EXPECT_TRUE(play_message_sound(kind)) << kind;
    for (int kind : {-1, 3, 7, 100})
        EXPECT_FALSE(play_message_sound(kind)) << kind;
}

}  // namespace
