#pragma once

class QDialog;
class QWidget;

// Local setting "windowed" = "1": windows get a sizeable frame with the system buttons;
// otherwise they are borderless. Both are maximised.
void apply_window_mode(QWidget* window);

// Shows a working window and returns its result once it has one. With the "showModal" setting the
// window runs modally; otherwise it is shown as a normal window while its own event loop keeps
// timers and other windows alive, and closing it without a result counts as "close" (8).
int show_form(QDialog* window, bool apply_mode);

inline constexpr int form_result_close = 8;
