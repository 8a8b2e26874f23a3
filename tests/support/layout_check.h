#pragma once

#include <QStringList>

class QWidget;

// What a person would see as broken in a window as it is laid out now (show it first): a control
// that lies outside the window or outside the panel that holds it, two controls on top of each
// other, a caption or a text that does not fit its control. One line per fault, naming the
// control by its objectName (or class) and the numbers; empty when the window looks whole.
//
// Controls are the visible buttons, labels (with something in them), line edits, combo boxes, tab bars, progress bars and
// scrolled views (grids, memos, lists). Inside a scrolled view only its own widget's controls are
// looked at, for their captions (they may lie below the fold). Two dynamic properties tell what is
// meant that way (the names are in ui/touch_style.h):
//   "elides"   the control ends its text with "…" where it is too narrow: its width is not checked
//   "overlay"  the control lies over the others on purpose (the program log): not an overlap
QStringList layout_faults(QWidget* window);
