#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// How a prompt (message box, keypad, keyboard) stands out from the window it interrupts: a frame
// of its own, since kiosk screens show no window frames, and the windows behind it dimmed.

// Paints the prompt's frame over its edge; call at the end of its paintEvent.
void paint_prompt_frame(QWidget* prompt);

// Darkens the program's other windows while a prompt is up, so the question stands out and what
// lies behind reads as "not now". Lives as long as the prompt's modal loop.
class ScreenDimmer {
public:
    explicit ScreenDimmer(const QWidget* prompt);
    ~ScreenDimmer();
    ScreenDimmer(const ScreenDimmer&) = delete;
    ScreenDimmer& operator=(const ScreenDimmer&) = delete;

private:
    QList<QPointer<QWidget>> shades_;
};
