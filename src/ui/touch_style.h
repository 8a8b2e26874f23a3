#pragma once

class QApplication;

// The program-wide touch look: large keys and buttons, calm colours, readable at 1024x768 and
// 1920x1080.
void apply_touch_style(QApplication& app);
