/*
 * Checks the TFM_INF_FORM "please wait" window, both on its own and through show_info and
 * hide_info, which act on the TouchPrompts given to set_prompts. Repeated show_info calls reuse
 * one visible, stay-on-top, non-modal window showing the latest text. hide_info removes the window
 * and does nothing when none is open. Long text makes the window taller while the width stays
 * fixed.
 */
#include "ui/info_window.h"
#include "ui/touch_prompts.h"
#include "support/ui_test_support.h"

#include <QLabel>

namespace {

int visible_info_windows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFM_INF_FORM*>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(InfoWindow, StartsWithThePleaseWaitText)
{
    TFM_INF_FORM w;
    EXPECT_EQ(named<QLabel>(&w, "Label1")->text(), QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("ВНИМАНИЕ!"));
    EXPECT_GE(w.width(), 457);
    EXPECT_GE(w.height(), 215);
}

TEST(InfoWindow, ShowInfoKeepsOneWindowOnTopAndHideInfoRemovesIt)
{
    TouchPrompts touch;
    // The prompts pointer is global state, so the test sets it back to null when it ends.
    set_prompts(&touch);
    show_info(QStringLiteral("Идет синхронизация..."));
    show_info(QStringLiteral("Печать чека..."));
    EXPECT_EQ(count_top_level<TFM_INF_FORM>(), 1);
    EXPECT_EQ(visible_info_windows(), 1);
    ASSERT_NE(touch.info_window(), nullptr);
    EXPECT_EQ(named<QLabel>(touch.info_window(), "Label1")->text(), QStringLiteral("Печать чека..."));
    EXPECT_TRUE(touch.info_window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the caller goes on working";

    hide_info();
    // No TFM_INF_FORM is left among the top-level widgets, so the window is destroyed, not merely
    // hidden.
    EXPECT_EQ(count_top_level<TFM_INF_FORM>(), 0);
    hide_info();  // nothing open: nothing happens
    EXPECT_EQ(touch.info_window(), nullptr);

    show_info(QStringLiteral("Снова"));
    EXPECT_EQ(visible_info_windows(), 1);
    set_prompts(nullptr);
}

TEST(InfoWindow, LongTextGrowsTheWindow)
{
    TFM_INF_FORM w;
    const int plain = w.height();
    w.set_text(QStringLiteral("Загрузка справочников с сервера. Это может занять несколько минут, не выключайте "
                              "компьютер и не закрывайте программу до окончания загрузки."));
    EXPECT_GT(w.height(), plain);
    EXPECT_EQ(w.width(), 457);
}

}  // namespace
