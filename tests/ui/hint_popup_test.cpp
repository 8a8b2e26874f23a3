/*
 * Exercises the hint popup that TouchPrompts shows. It has one page per message, an "N of M"
 * counter and prev/next buttons, and later calls reuse the same popup. It is a frameless on-top
 * tool window with size limits, hides after a two-second timer or when a link is followed, and
 * stays hidden for an empty list.
 */
#include "ui/hint_popup.h"
#include "ui/touch_prompts.h"
#include "support/ui_test_support.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

// Receives the URLs that QDesktopServices routes to the test scheme, so a followed link is
// recorded here instead of opened by the system.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

QString page_text(HintPopup* p) { return named<QLabel>(p, "hint_text")->text(); }
QString counter(HintPopup* p) { return named<QLabel>(p, "hint_counter")->text(); }

TEST(HintPopup, OnePagePerMessageWithACounter)
{
    TouchPrompts touch;
    touch.show_hint_popup({QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Третья")});
    HintPopup* p = touch.hint_popup();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(counter(p), QStringLiteral("1 of 3"));
    EXPECT_EQ(page_text(p), QStringLiteral("Первая"));
    EXPECT_FALSE(named<QPushButton>(p, "hint_prev")->isEnabled());

    // Two clicks move from page 1 to page 3, where next is disabled just as prev was on page 1.
    QTest::mouseClick(named<QPushButton>(p, "hint_next"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(p, "hint_next"), Qt::LeftButton);
    EXPECT_EQ(counter(p), QStringLiteral("3 of 3"));
    EXPECT_EQ(page_text(p), QStringLiteral("Третья"));
    EXPECT_FALSE(named<QPushButton>(p, "hint_next")->isEnabled());

    // The next call replaces the pages of the same popup.
    touch.show_hint_popup({QStringLiteral("Одна")});
    EXPECT_EQ(touch.hint_popup(), p);
    EXPECT_EQ(counter(p), QStringLiteral("1 of 1"));
    EXPECT_EQ(page_text(p), QStringLiteral("Одна"));
    EXPECT_EQ(count_top_level<HintPopup>(), 1);
}

TEST(HintPopup, IsAFramelessToolWindowOnTopNoLargerThan500By450)
{
    TouchPrompts touch;
    // Eighty repeats make the text far larger than the popup may be, so the size checks show that
    // it is capped rather than grown to fit.
    touch.show_hint_popup({QString(QStringLiteral("Очень длинная подсказка. ")).repeated(80)});
    HintPopup* p = touch.hint_popup();
    const Qt::WindowFlags f = p->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_LE(p->width(), 500);
    EXPECT_LE(p->height(), 450);
    EXPECT_GE(p->width(), 240);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(HintPopup, HidesItselfAfterTwoSeconds)
{
    TouchPrompts touch;
    touch.show_hint_popup({QStringLiteral("Подсказка")});
    HintPopup* p = touch.hint_popup();
    auto* timer = p->findChild<QTimer*>(QStringLiteral("hint_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 2000);
    // At 1.5 s the popup must still be up, and the wait then allows up to another 1.5 s, so the
    // hide is expected between 1.5 and 3 s.
    QTest::qWait(1500);
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([p] { return !p->isVisible(); }, 1500));
}

TEST(HintPopup, LinkHidesThePopupAndOpensTheTarget)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("quorel-test"), &catcher, "open");
    TouchPrompts touch;
    touch.show_hint_popup({QStringLiteral("См. <a href=\"quorel-test://help/menu\">инструкцию</a>")});
    HintPopup* p = touch.hint_popup();
    auto* text = named<QLabel>(p, "hint_text");
    emit text->linkActivated(QStringLiteral("quorel-test://help/menu"));
    // The handler is unset only after the signal has been handled, so the catcher records exactly
    // the one URL.
    QDesktopServices::unsetUrlHandler(QStringLiteral("quorel-test"));
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("quorel-test://help/menu"))});
}

TEST(HintPopup, NoMessagesShowsNothing)
{
    TouchPrompts touch;
    touch.show_hint_popup({});
    ASSERT_NE(touch.hint_popup(), nullptr);
    EXPECT_FALSE(touch.hint_popup()->isVisible());
}

}  // namespace

#include "hint_popup_test.moc"
