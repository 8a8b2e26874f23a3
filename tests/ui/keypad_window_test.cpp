/*
 * Tests the keypad prompt, from its rules up to the live window. keypad_action decides whether
 * each typed character passes, is dropped or asks for the scale weight. keypad_result turns the
 * accepted text into the returned value. read_scale_weight reports through the prompts why no
 * weight could be read. The KeypadWindow tests drive TouchPrompts::ask_keyboard_input, with
 * when_modal running the typing while the modal TFM_KEY_BOARD is open.
 */
#include "data/workplace_config.h"
#include "support/scripted_prompts.h"
#include "ui/keypad_window.h"
#include "ui/scale_weight.h"
#include "ui/touch_prompts.h"
#include "support/ui_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Each case gives the character, the text already in the field, and the password and fraction
// flags. In number mode only ASCII digits always pass. One comma or point passes only with
// fractions, and a star asks for the weight only with fractions.
TEST(KeypadRule, WhatEachCharacterDoes)
{
    struct Case {
        char16_t ch;
        const char* current;
        bool password, fraction;
        KeypadAction expected;
    };
    const Case cases[] = {
        {u'7', "", false, false, KeypadAction::pass},
        {u'a', "", false, false, KeypadAction::drop},
        {u'Ж', "", false, true, KeypadAction::drop},
        {u'-', "", false, true, KeypadAction::drop},
        {u'+', "", false, false, KeypadAction::drop},
        {u' ', "", false, false, KeypadAction::drop},
        {u',', "1", false, false, KeypadAction::drop},  // no fractions: no separator
        {u',', "1", false, true, KeypadAction::pass},
        {u'.', "1", false, true, KeypadAction::pass},
        {u',', "1.5", false, true, KeypadAction::drop},
        {u'.', "1,5", false, true, KeypadAction::drop},
        {u'*', "12", false, true, KeypadAction::weight},
        {u'*', "12", false, false, KeypadAction::drop},
        {u'*', "12", true, true, KeypadAction::pass},  // a password may hold any character
        {u'a', "", true, false, KeypadAction::pass},
        {u'٣', "", false, false, KeypadAction::drop},  // only ASCII digits make a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(keypad_action(QChar(c.ch), QString::fromUtf8(c.current), c.password, c.fraction), c.expected)
            << "char " << QString(QChar(c.ch)).toStdString() << " after \"" << c.current << "\"";
    // These card marks pass even in whole-number mode without fractions.
    for (QChar ch : QStringLiteral("!#%&;=?@^"))
        EXPECT_EQ(keypad_action(ch, {}, false, false), KeypadAction::pass) << "card mark " << QString(ch).toStdString();
}

// The arguments are the typed text, the initial text and the password flag. In a number the comma
// becomes a point, so 1,5 gives 1.5, and empty text falls back to the initial 3. A password comes
// back unchanged, and an empty password stays empty instead of taking the initial text.
TEST(KeypadRule, AcceptedValue)
{
    EXPECT_EQ(keypad_result(QStringLiteral("1,5"), QStringLiteral("1"), false), QStringLiteral("1.5"));
    EXPECT_EQ(keypad_result(QString(), QStringLiteral("3"), false), QStringLiteral("3"));
    EXPECT_EQ(keypad_result(QStringLiteral("a,b"), QStringLiteral("3"), true), QStringLiteral("a,b"));
    EXPECT_EQ(keypad_result(QString(), QStringLiteral("3"), true), QString());
}

// These are the exact messages read_scale_weight is expected to pass to the prompts when each
// scales driver cannot be loaded.
const QString slim_missing = QStringLiteral(
    "Не удалось загрузить драйвер весов Штрих-СЛИМ, Scale45! драйвер весов недоступен в этой сборке программы");
const QString massa_missing = QStringLiteral(
    "Ошибка при попытке инициализации весов МАССА-К... драйвер весов недоступен в этой сборке программы");

// Switches the workplace's scales on for one test.
class ScalesOn {
public:
    ScalesOn(int slim, int slim_massa)
    {
        workplace_config.slim = slim;
        workplace_config.slim_massa = slim_massa;
    }
    ~ScalesOn() { workplace_config = saved_; }

private:
    // The member initializer runs before the constructor body changes slim and slim_massa, so the
    // destructor restores the whole config as it was.
    const WorkplaceConfig saved_ = workplace_config;
};

TEST(ScaleWeight, WithoutScalesZeroOtherwiseWhyNoWeight)
{
    struct Case {
        int slim, slim_massa;
        QString weight;
        QStringList messages;
    };
    const Case cases[] = {
        {0, 0, QStringLiteral("0"), {}},
        {1, 0, QString(), {slim_missing}},
        {0, 1, QString(), {massa_missing}},
        {1, 1, QString(), {slim_missing}},  // the first scales failing ends the reading
        {2, 0, QStringLiteral("0"), {}},    // only 1 switches scales on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slim " << c.slim << ", slim_massa " << c.slim_massa);
        // A fresh ScriptedPrompts per case collects only that case's messages. Being declared
        // before ScalesOn, it is destroyed after the config has been restored.
        ScriptedPrompts prompts;
        ScalesOn scales(c.slim, c.slim_massa);
        EXPECT_EQ(read_scale_weight(), c.weight);
        EXPECT_EQ(prompts.messages(), c.messages);
    }
}

class KeypadWindow : public ::testing::Test {
protected:
    // Opens the prompt, runs typing on the open window, returns the prompt's value.
    QString ask(const QString& initial, bool password, const QString& caption, bool fraction,
                const std::function<void(TFM_KEY_BOARD*, QLineEdit*)>& typing)
    {
        ModalWatchdog watchdog;
        // The handler is registered first because ask_keyboard_input stays in the window's modal
        // loop until the typing closes it.
        when_modal<TFM_KEY_BOARD>([&](TFM_KEY_BOARD* w) { typing(w, named<QLineEdit>(w, "Edit1")); });
        return touch.ask_keyboard_input(initial, password, caption, fraction);
    }
    static void tap(QWidget* pad, const char* key) { QTest::mouseClick(named<QPushButton>(pad, key), Qt::LeftButton); }

    TouchPrompts touch;
};

TEST_F(KeypadWindow, FractionTypedOnTheKeyboardKeepsOneSeparatorAndDropsLetters)
{
    QString shown;
    const QString value = ask(QStringLiteral("1"), false, QStringLiteral("Количество"), true,
                              [&](TFM_KEY_BOARD*, QLineEdit* edit) {
                                  // With fractions and an empty field, 1 and the first comma pass,
                                  // then 5. The second comma and a are dropped, and so is the
                                  // point, since a separator is already there. 7 passes and x is
                                  // dropped, leaving "1,57", which is returned as 1.57.
                                  QTest::keyClicks(edit, QStringLiteral("1,5,a.7x"));
                                  shown = edit->text();
                                  QTest::keyClick(edit, Qt::Key_Return);
                              });
    EXPECT_EQ(shown, QStringLiteral("1,57"));
    EXPECT_EQ(value, QStringLiteral("1.57"));
}

TEST_F(KeypadWindow, OnScreenKeysFollowTheSameRule)
{
    bool only_number_pad = false;
    const QString value = ask(QStringLiteral("1"), false, {}, true, [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
        auto* pad = named<QWidget>(w, "TouchKeyboard1");
        only_number_pad = pad->isVisible() && !named<QWidget>(w, "AdvSmoothTouchKeyBoard1")->isVisible();
        // 1, the point and 2 go in, the second point is ignored, and 5 goes in. Backspace then
        // removes the 5 and + is ignored, which leaves "1.2".
        for (const char* key : {"key_1", "key_.", "key_2", "key_.", "key_5", "key_backspace", "key_+"})
            tap(pad, key);
        EXPECT_EQ(edit->text(), QStringLiteral("1.2"));
        tap(w, "btn_accept");
    });
    EXPECT_TRUE(only_number_pad);
    EXPECT_EQ(value, QStringLiteral("1.2"));
}

TEST_F(KeypadWindow, StarPutsTheScaleWeightInPlaceOfTheText)
{
    struct Case {
        const char* how;
        bool fraction;
        int slim_massa;
        QString expected;
        QStringList messages;
    };
    // With fractions the star replaces the text with the weight, which is "0" when no scales are
    // on. In whole-number mode the star is dropped and "12" stays. With failing scales the text
    // becomes empty, and the message appears once for the typed star and once for the tapped one.
    const Case cases[] = {
        {"fraction", true, 0, QStringLiteral("0"), {}},
        {"whole numbers", false, 0, QStringLiteral("12"), {}},
        {"scales that cannot be read", true, 1, QString(), {massa_missing, massa_missing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ScriptedPrompts prompts;
        ScalesOn scales(0, c.slim_massa);
        QString typed_star, tapped_star;
        ask({}, false, {}, c.fraction, [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
            QTest::keyClicks(edit, QStringLiteral("12*"));
            typed_star = edit->text();
            // The reset to "12" makes the tapped star start from the same text as the typed one.
            edit->setText(QStringLiteral("12"));
            tap(named<QWidget>(w, "TouchKeyboard1"), "key_*");
            tapped_star = edit->text();
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        EXPECT_EQ(typed_star, c.expected);
        EXPECT_EQ(tapped_star, c.expected);
        EXPECT_EQ(prompts.messages(), c.messages);
    }
}

TEST_F(KeypadWindow, NumberModeLetsCardSwipeMarksThroughButNotSeparatorsWithoutFractions)
{
    const QString value = ask({}, false, {}, false, [](TFM_KEY_BOARD*, QLineEdit* edit) {
        // Without fractions the marks ; = ? pass while the comma is dropped, so ";1234=99,5?"
        // comes back as ";1234=995?".
        QTest::keyClicks(edit, QStringLiteral(";1234=99,5?"));
        QTest::keyClick(edit, Qt::Key_Enter);
    });
    EXPECT_EQ(value, QStringLiteral(";1234=995?"));
}

TEST_F(KeypadWindow, PasswordIsMaskedWithStarsAndReturnedAsTyped)
{
    QString shown;
    bool only_password_pad = false;
    const QString value = ask(QStringLiteral("старый"), true, QStringLiteral("Введите пароль"), false,
                              [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
                                  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                                  only_password_pad = named<QWidget>(w, "AdvSmoothTouchKeyBoard1")->isVisible() &&
                                                      !named<QWidget>(w, "TouchKeyboard1")->isVisible();
                                  // The four typed characters and the star tapped on the full
                                  // keyboard make five characters. They are shown as five stars
                                  // and returned exactly as typed, with no weight lookup. The
                                  // initial "старый" is not in the field.
                                  QTest::keyClicks(edit, QStringLiteral("ab,1"));
                                  tap(named<QWidget>(w, "AdvSmoothTouchKeyBoard1"), "key_*");
                                  shown = edit->displayText();
                                  QTest::keyClick(edit, Qt::Key_Return);
                              });
    EXPECT_TRUE(only_password_pad);
    EXPECT_EQ(shown, QStringLiteral("*****"));
    EXPECT_EQ(value, QStringLiteral("ab,1*"));
}

TEST_F(KeypadWindow, CancelOrEmptyAnswerKeepsTheInitialText)
{
    struct Case {
        const char* how;
        bool password;
        std::function<void(TFM_KEY_BOARD*, QLineEdit*)> act;
        QString expected;
    };
    // Escape, Закрыть, closing the window and accepting an empty number all return the initial
    // "2,5" unchanged, comma included, even after typing. An empty password returns empty instead.
    const Case cases[] = {
        {"Escape", false, [](TFM_KEY_BOARD*, QLineEdit* e) { QTest::keyClicks(e, "55"); QTest::keyClick(e, Qt::Key_Escape); },
         QStringLiteral("2,5")},
        {"Закрыть", true, [](TFM_KEY_BOARD* w, QLineEdit* e) { QTest::keyClicks(e, "55"); tap(w, "btn_close"); },
         QStringLiteral("2,5")},
        {"window closed", false, [](TFM_KEY_BOARD* w, QLineEdit*) { w->close(); }, QStringLiteral("2,5")},
        {"accept empty number", false, [](TFM_KEY_BOARD* w, QLineEdit*) { tap(w, "btn_accept"); }, QStringLiteral("2,5")},
        {"accept empty password", true, [](TFM_KEY_BOARD* w, QLineEdit*) { tap(w, "btn_accept"); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(ask(QStringLiteral("2,5"), c.password, {}, true, c.act), c.expected);
    }
}

TEST_F(KeypadWindow, EachPromptStartsEmptyWithItsOwnCaption)
{
    QString first_title, second_title, second_text;
    bool caption_label_shown = false, caption_label_hidden = false;
    ask({}, false, QStringLiteral("Введите сумму"), false, [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
        first_title = w->windowTitle();
        caption_label_shown = named<QLabel>(w, "lbl_caption")->isVisible();
        QTest::keyClicks(edit, "123");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ask({}, false, {}, false, [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
        second_title = w->windowTitle();
        second_text = edit->text();
        caption_label_hidden = !named<QLabel>(w, "lbl_caption")->isVisible();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(first_title, QStringLiteral("Введите сумму"));
    EXPECT_TRUE(caption_label_shown);
    EXPECT_EQ(second_title, QStringLiteral("Клавиатура"));
    EXPECT_TRUE(caption_label_hidden);
    EXPECT_EQ(second_text, QString());
    // One window serves both prompts, so each prompt must clear the earlier text and caption.
    // Without a caption the title falls back to "Клавиатура" and lbl_caption is hidden.
    EXPECT_EQ(count_top_level<TFM_KEY_BOARD>(), 1) << "the keypad window is made once and reused";
}

TEST_F(KeypadWindow, APromptAskedWhileTheKeypadIsOpenDoesNotDisturbIt)
{
    QString inner;
    const QString outer = ask({}, false, QStringLiteral("Сумма"), false, [&](TFM_KEY_BOARD* w, QLineEdit* edit) {
        QTest::keyClicks(edit, "42");
        // Registered before the inner ask_keyboard_input, this handler runs on the second keypad.
        // Its differing from w shows that a keypad already open is not reused.
        when_modal<TFM_KEY_BOARD>([w](TFM_KEY_BOARD* nested) {
            EXPECT_NE(nested, w);
            QTest::keyClicks(named<QLineEdit>(nested, "Edit1"), "777");
            QTest::keyClick(named<QLineEdit>(nested, "Edit1"), Qt::Key_Return);
        });
        inner = touch.ask_keyboard_input({}, true, QStringLiteral("Пароль"), false);
        // After the inner prompt returns, the outer window keeps its caption and its "42", which
        // Return then accepts.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Сумма"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(inner, QStringLiteral("777"));
    EXPECT_EQ(outer, QStringLiteral("42"));
}

TEST_F(KeypadWindow, KeysAreFingerSizedAndIgnoredKeysAreGreyedOut)
{
    TFM_KEY_BOARD w;
    // The arguments follow those of ask_keyboard_input: initial text, password, caption, fraction.
    // This one sets up a whole-number prompt.
    w.prepare({}, false, {}, false);
    w.show();
    auto* pad = named<QWidget>(&w, "TouchKeyboard1");
    const auto keys = pad->findChildren<QPushButton*>();
    ASSERT_EQ(keys.size(), 16);
    for (QPushButton* key : keys) {
        SCOPED_TRACE(key->objectName().toStdString());
        EXPECT_GE(key->width(), 80);
        EXPECT_GE(key->height(), 70);
        EXPECT_GE(key->font().pointSize(), 22);
    }
    for (const char* key : {"key_*", "key_.", "key_/", "key_-", "key_+"})
        EXPECT_FALSE(named<QPushButton>(pad, key)->isEnabled()) << key;
    EXPECT_TRUE(named<QPushButton>(pad, "key_5")->isEnabled());

    w.prepare({}, false, {}, true);
    EXPECT_TRUE(named<QPushButton>(pad, "key_*")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(pad, "key_.")->isEnabled());
    // Typing "1," into the field disables the point key, so the key state follows the field text
    // and not only prepare.
    named<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("1,"));
    EXPECT_FALSE(named<QPushButton>(pad, "key_.")->isEnabled()) << "one separator only";

    w.prepare({}, true, {}, false);
    for (QPushButton* key : named<QWidget>(&w, "AdvSmoothTouchKeyBoard1")->findChildren<QPushButton*>())
        EXPECT_TRUE(key->isEnabled()) << key->objectName().toStdString();
}

}  // namespace
