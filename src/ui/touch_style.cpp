#include "ui/touch_style.h"

#include <QApplication>

void apply_touch_style(QApplication&) {}
