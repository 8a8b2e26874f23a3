/*
 * Checks TFM_VIRTUAL_BOARD: the letters and keys of both layouts, switching language with Button1,
 * and the text ask_virtual_keyboard returns. Keys are found by object name, such as key_Ж or
 * key_space, within the ru_key or en_key container. Typing happens inside the when_modal callback,
 * and the result is read when the prompt returns.
 */
#include "ui/touch_prompts.h"
#include "ui/virtual_keyboard.h"
#include "support/ui_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

// The ASSERT returns only from this helper, so a missing key fails the test while the caller goes
// on.
void tap(QWidget* parent, const QString& key)
{
    auto* b = parent->findChild<QPushButton*>(key);
    ASSERT_NE(b, nullptr) << "no key " << key.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

QSet<QString> letters_of(QWidget* layout)
{
    QSet<QString> out;
    for (QPushButton* k : layout->findChildren<QPushButton*>()) {
        // Upper-casing makes the set the same whether shift is on or off.
        const QString t = k->text().toUpper();
        // Keeps only single-character letter captions, leaving out digits, space, shift and longer
        // captions.
        if (t.size() == 1 && t.at(0).isLetter())
            out << t;
    }
    return out;
}

TEST(VirtualKeyboard, LayoutsHoldTheWholeAlphabetsDigitsSpaceAndBackspace)
{
    TFM_VIRTUAL_BOARD w;
    auto* ru = named<QWidget>(&w, "ru_key");
    auto* en = named<QWidget>(&w, "en_key");
    QSet<QString> russian, english;
    // All 33 Russian letters, Ё included, and the 26 English ones must be present exactly: no
    // letter missing and none extra.
    for (QChar c : QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"))
        russian << QString(c);
    for (char c = 'A'; c <= 'Z'; ++c)
        english << QString(QChar(c));
    EXPECT_EQ(letters_of(ru), russian);
    EXPECT_EQ(letters_of(en), english);
    for (QWidget* layout : {ru, en}) {
        for (char d = '0'; d <= '9'; ++d)
            EXPECT_NE(layout->findChild<QPushButton*>(QStringLiteral("key_") + QChar(d)), nullptr) << d;
        EXPECT_NE(layout->findChild<QPushButton*>(QStringLiteral("key_space")), nullptr);
        EXPECT_NE(layout->findChild<QPushButton*>(QStringLiteral("key_backspace")), nullptr);
    }
}

TEST(VirtualKeyboard, LanguageButtonSwapsLayoutsAndCaptionAndKeepsTypingInTheField)
{
    TFM_VIRTUAL_BOARD w;
    w.show();
    // The window is made active so that the focus check after the click is meaningful.
    QApplication::setActiveWindow(&w);
    auto* button = named<QPushButton>(&w, "Button1");
    auto* edit = named<QLineEdit>(&w, "Edit1");
    auto* ru = named<QWidget>(&w, "ru_key");
    auto* en = named<QWidget>(&w, "en_key");

    EXPECT_TRUE(ru->isVisible());
    EXPECT_FALSE(en->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Сменить язык: РУССКИЙ"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(ru->isVisible());
    EXPECT_TRUE(en->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Сменить язык: АНГЛИСКИЙ"));
    // Switching language must return focus to Edit1 so typing can continue there.
    EXPECT_TRUE(edit->hasFocus());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ru->isVisible());
    EXPECT_FALSE(en->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Сменить язык: РУССКИЙ"));
}

TEST(VirtualKeyboard, AcceptReturnsTheTypedTextAndCloseReturnsNothing)
{
    struct Case {
        const char* how;
        std::function<void(TFM_VIRTUAL_BOARD*)> finish;
        bool accepted;
    };
    // Accepting with Panel7 or Return returns the text, while Panel4 or Escape returns an empty
    // string.
    const Case cases[] = {
        {"Принять", [](TFM_VIRTUAL_BOARD* w) { tap(w, QStringLiteral("Panel7")); }, true},
        {"Enter", [](TFM_VIRTUAL_BOARD* w) { QTest::keyClick(named<QLineEdit>(w, "Edit1"), Qt::Key_Return); }, true},
        {"Закрыть", [](TFM_VIRTUAL_BOARD* w) { tap(w, QStringLiteral("Panel4")); }, false},
        {"Escape", [](TFM_VIRTUAL_BOARD* w) { QTest::keyClick(named<QLineEdit>(w, "Edit1"), Qt::Key_Escape); }, false},
    };
    TouchPrompts touch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ModalWatchdog watchdog;
        when_modal<TFM_VIRTUAL_BOARD>([&](TFM_VIRTUAL_BOARD* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Виртуальная клавиатура"));
            auto* ru = named<QWidget>(w, "ru_key");
            // The trace goes: shift on, "Ё", shift off, then "ж", space, "2" and "я", which
            // backspace removes, giving "Ёж 2". Button1 switches to English, and "q" and "@" give
            // "Ёж 2q@".
            tap(ru, QStringLiteral("key_shift"));  // capitals for the first letter
            tap(ru, QStringLiteral("key_Ё"));
            tap(ru, QStringLiteral("key_shift"));
            for (const char* key : {"key_Ж", "key_space", "key_2", "key_Я", "key_backspace"})
                tap(ru, QString::fromUtf8(key));
            tap(w, QStringLiteral("Button1"));
            auto* en = named<QWidget>(w, "en_key");
            for (const char* key : {"key_Q", "key_@"})
                tap(en, QString::fromLatin1(key));
            c.finish(w);
        });
        EXPECT_EQ(touch.ask_virtual_keyboard(false), c.accepted ? QStringLiteral("Ёж 2q@") : QString());
    }
}

// A password typed on the keyboard is masked as in a password field; other texts show as typed.
TEST(VirtualKeyboard, PasswordModeMasksTheTypedText)
{
    TouchPrompts touch;
    for (const bool password : {true, false}) {
        SCOPED_TRACE(password ? "password" : "text");
        ModalWatchdog watchdog;
        when_modal<TFM_VIRTUAL_BOARD>([&](TFM_VIRTUAL_BOARD* w) {
            auto* ru = named<QWidget>(w, "ru_key");
            for (const char* key : {"key_1", "key_Я", "key_2"})
                tap(ru, QString::fromUtf8(key));
            auto* edit = named<QLineEdit>(w, "Edit1");
            // Three typed characters appear as "***" in password mode and as "1я2" otherwise.
            EXPECT_EQ(edit->displayText(), password ? QStringLiteral("***") : QStringLiteral("1я2"));
            tap(w, QStringLiteral("Panel7"));
        });
        // The returned text is the same in both modes, since only the display is masked.
        EXPECT_EQ(touch.ask_virtual_keyboard(password), QStringLiteral("1я2")) << "the caller gets the text itself";
    }
}

}  // namespace
