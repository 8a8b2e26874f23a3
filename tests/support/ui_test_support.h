#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>

// Runs action on the modal window of type W once its loop is running: schedule it, then call the
// function that opens the window.
template <class W, class F>
void when_modal(F action)
{
    QTimer::singleShot(0, [action = std::move(action)]() mutable {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "expected a modal " << W::staticMetaObject.className();
        action(w);
    });
}

// Closes a modal window left open too long, so a broken test fails instead of hanging.
class ModalWatchdog {
public:
    explicit ModalWatchdog(int ms = 5000)
    {
        QTimer::singleShot(ms, &context_, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "modal window " << w->objectName().toStdString() << " was left open";
                w->close();
            }
        });
    }

private:
    QObject context_;
};

template <class W>
int count_top_level()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<W*>(w))
            ++n;
    return n;
}

template <class T>
T* named(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no control " << name;
    return child;
}

// A finger's double tap at a point of a widget, delivered as the window system does: press,
// release, double click, release.
inline void double_tap(QWidget* target, QPointF at)
{
    const QPointF global = target->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
}
