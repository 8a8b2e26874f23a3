/*
 * Checks that layout_faults reports each kind of geometry fault in a small window and reports
 * nothing for a sound one. Each Case builds its widgets into a fresh 400x300 window, which is
 * shown and has its pending events handled before the check runs. A faulty case must give exactly
 * one fault line that contains the case's fragment, and a sound case must give none. Properties
 * such as "elides" and "overlay" mark a widget whose cut text or covering is intended, and hidden
 * widgets are left out.
 */
#include "support/layout_check.h"

#include "ui/touch_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>

namespace {

// One small window per kind of fault, and its whole twin, so each check is seen to fail and to pass.
struct Case {
    // Shown by SCOPED_TRACE, so a failure names the case it came from.
    const char* name;
    // Adds the case's widgets to the window, either under a layout or at fixed geometry.
    std::function<void(QWidget& window)> build;
    const char* fault;  // a piece of the expected fault line; nullptr: the window is whole
};

// Creates a button as a child of the window, so the window deletes it, and gives it the object
// name that a fault line uses.
QPushButton* button(QWidget& window, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), &window);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Geometry is fixed by hand in most cases, so the fault is set by the numbers given and not by a
// layout.
const Case cases[] = {
    {"laid out by a layout",
     [](QWidget& w) {
         auto* row = new QHBoxLayout(&w);
         row->addWidget(button(w, "btn_pay", "Оплата"));
         row->addWidget(new QLabel(QStringLiteral("Итого: 1 500"), &w));
         row->addWidget(new QLineEdit(&w));
     },
     nullptr},
    {"caption wider than its button",
     [](QWidget& w) {
         QPushButton* b = button(w, "btn_narrow", "Печать счета");
         b->setStyleSheet(QStringLiteral("min-width: 0px;"));  // the touch style's minimum would widen it
         // A 90 px width is too narrow for this caption once the style's minimum width is zeroed.
         b->setGeometry(10, 10, 90, 60);
     }, "btn_narrow: caption"},
    {"button too low for its font",
     [](QWidget& w) {
         QPushButton* b = button(w, "btn_low", "7");
         b->setFont(touch_font(24));
         b->setStyleSheet(QStringLiteral("min-height: 0px;"));
         // At 20 px high, even the one-character caption "7" in a 24 pt font cannot fit.
         b->setGeometry(10, 10, 140, 20);
     },
     "btn_low: caption"},
    {"eliding on purpose",
     [](QWidget& w) {
         QPushButton* b = button(w, "edt_client", "Иванов Иван Иванович, постоянный клиент");
         // The "elides" property marks a caption that is meant to be cut, so its overflow is not a
         // fault.
         b->setProperty("elides", true);
         b->setGeometry(10, 10, 160, 60);
     },
     nullptr},
    {"control beyond the window's edge",
     [](QWidget& w) { button(w, "btn_exit", "Выход")->setGeometry(300, 250, 160, 70); }, "btn_exit (300,250 160x70) lies outside"},
    {"control beyond the panel that holds it",
     [](QWidget& w) {
         auto* panel = new QWidget(&w);
         panel->setObjectName(QStringLiteral("pnl_keys"));
         // The key's right edge is at 100+140 = 240 and its bottom at 60+70 = 130, both past the
         // panel's 200x100. The panel itself fits in the window, so the only fault is against the
         // panel.
         panel->setGeometry(0, 0, 200, 100);
         auto* b = new QPushButton(QStringLiteral("0"), panel);
         b->setObjectName(QStringLiteral("key_0"));
         b->setGeometry(100, 60, 140, 70);
     },
     "key_0 (100,60 140x70) lies outside (0,0 200x100)"},
    {"controls on top of each other",
     [](QWidget& w) {
         button(w, "key_7", "7")->setGeometry(10, 10, 140, 70);
         // key_7 spans y 10..80 and key_4 spans y 60..130, so they share rows 60..80 across the
         // same x range.
         button(w, "key_4", "4")->setGeometry(10, 60, 140, 70);
     },
     "key_7 (10,10 140x70) overlaps key_4"},
    {"the log lies over the keypad on purpose",
     [](QWidget& w) {
         button(w, "key_7", "7")->setGeometry(10, 10, 140, 70);
         auto* log = new QLabel(QStringLiteral("1) журнал"), &w);
         // The "overlay" property allows this label to cover key_7, which it fully contains.
         log->setProperty("overlay", true);
         log->setGeometry(0, 0, 200, 100);
     },
     nullptr},
    {"wrapped text taller than its label",
     [](QWidget& w) {
         auto* l = new QLabel(QStringLiteral("Места на диске осталось меньше 3 гб. Рекомендуется скопировать программу."), &w);
         l->setObjectName(QStringLiteral("lblDiskSpace"));
         l->setWordWrap(true);
         l->setGeometry(0, 0, 200, 30);
     },
     "lblDiskSpace: text"},
    {"hint cut off in its field",
     [](QWidget& w) {
         auto* e = new QLineEdit(&w);
         e->setObjectName(QStringLiteral("edt_search"));
         e->setPlaceholderText(QStringLiteral("Поиск по названию"));
         e->setGeometry(0, 0, 100, 56);
     },
     "edt_search: text"},
    {"long text in a scrolled panel",
     [](QWidget& w) {
         // Inside a resizable scroll area, a label taller than the 100 px view scrolls instead of
         // being cut, so its 20 lines are not a fault.
         auto* area = new QScrollArea(&w);
         area->setGeometry(0, 0, 400, 100);
         area->setWidgetResizable(true);
         auto* l = new QLabel(QStringLiteral("строка\n").repeated(20));
         l->setObjectName(QStringLiteral("label_msg"));
         area->setWidget(l);
     },
     nullptr},
    {"hidden controls do not count",
     [](QWidget& w) { button(w, "btn_hidden", "Подарок")->setGeometry(300, 250, 10, 10); w.findChild<QWidget*>()->hide(); },
     nullptr},
};

// ASSERT_EQ returns from the whole test, so a faulty case with the wrong fault count stops the
// cases that follow it.
TEST(LayoutCheck, FindsEachKindOfFaultAndNothingInAWholeWindow)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        c.build(window);
        window.show();
        // Handles the events queued by show(), so polish and layout are applied before
        // layout_faults reads any geometry.
        QApplication::processEvents();
        const QStringList faults = layout_faults(&window);
        if (!c.fault) {
            // Prints every unexpected fault, one per line, if a sound window reports any.
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
        // Matching only a fragment keeps the test independent of the rest of the fault line's
        // wording.
        EXPECT_TRUE(faults.first().contains(QString::fromUtf8(c.fault))) << faults.first().toStdString();
    }
}

}  // namespace
