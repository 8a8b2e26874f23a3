#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// The prompt windows filled with sample content and laid out, without running their modal loop,
// for screenshots (QWidget::grab() works offscreen). The caller owns the returned window.
QWidget* make_demo_message_window();       // plain message with "Прочитано"
QWidget* make_demo_dlg_message_window();   // question with "Да" / "Нет"
QWidget* make_demo_help_message_window();  // message with the help pane
QWidget* make_demo_number_keypad();        // number keypad with a fraction typed
QWidget* make_demo_password_keypad();      // password keypad with a masked code
QWidget* make_demo_virtual_keyboard();     // on-screen keyboard, Russian layout
QWidget* make_demo_info_window();          // "please wait" window
QWidget* make_demo_hint_popup();           // hint popup on its first of several pages

struct DemoWindow {
    QString name;  // file-name friendly: "message_plain", "keypad_number", ...
    std::function<QWidget*()> make;
};
// Every demo window above, in a fixed order.
std::vector<DemoWindow> demo_windows();
