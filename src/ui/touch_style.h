#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QWidget;

// The program-wide touch look: Fusion with one style sheet, large keys and buttons, a calm light
// palette with one accent colour; readable at 1024x768 and 1920x1080.
//
// Windows style their controls by widget class (every QPushButton is a large touch button, every
// scroll bar is wide enough for a finger) and, where a control plays a special part, by the
// dynamic property "role" (set it with set_touch_role so the look follows at once):
//
//   role = "primary"  the main action of a window: accent background, bold ("Да", "Принять")
//   role = "danger"   an action that removes or cancels something for good: red outline
//   role = "key"      a key of a touch keypad or keyboard: at least 80x70 px, 24 pt
//   role = "title"    a heading label: 20 pt bold
//   role = "logo"     the program's name as a logo: accent colour, 26 pt bold
//   role = "muted"    secondary information (versions, contacts): grey, 11 pt
//   role = "warning"  a label that needs attention: red, bold
//   role = "badge"    a small status tag: white on green
//
// Any other value (or none) gives the plain look of the widget class.
inline constexpr const char* touch_role_property = "role";

// Dynamic properties that tell the layout checks what a control does on purpose:
//   "elides"   it ends its text with "…" where it is too narrow for it (ElidedButton)
//   "overlay"  it lies over other controls while shown (the program log over the keypad)
inline constexpr const char* touch_elides_property = "elides";
inline constexpr const char* touch_overlay_property = "overlay";

// Minimum size and font of a keypad key; windows that build keys set these themselves too, so a
// key stays finger-sized even where the style sheet is not applied.
inline constexpr int touch_key_min_width = 80;
inline constexpr int touch_key_min_height = 70;
inline constexpr int touch_key_font_pt = 24;

// Base font size of the program.
inline constexpr int touch_base_font_pt = 16;

void apply_touch_style(QApplication& app);

// Sets the "role" property and re-polishes the widget so a role change after show is visible.
void set_touch_role(QWidget* w, const char* role);

// Gives one control a larger minimum size than its class or role would. The program sheet sets
// minimum sizes too and would win over QWidget::setMinimumSize, so the size also goes into the
// control's own sheet (which outranks the program's).
void set_touch_min_size(QWidget* w, int width, int height);

// The program's font (DejaVu Sans) in the given size.
QFont touch_font(int point_size, bool bold = false);

// The style sheet text apply_touch_style installs.
QString touch_style_sheet();
