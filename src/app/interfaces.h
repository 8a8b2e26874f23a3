#pragma once

#include "core/interface_code.h"

#include <QString>
#include <functional>

// Name used in the journal and the statistics ("Кассир", ...); empty for an unknown code.
QString interface_name(int code);
// Journal lines written when the interface is entered and left (followed by the employee name).
QString interface_entry_text(int code);
QString interface_leave_text(int code);

// Only these interfaces open while the shift is closed: the cashier opens it, packing needs none.
bool interface_needs_open_shift(int code);

// Remembers when the interface was last opened (p_interface_statistic). Errors are only logged.
void record_interface_use(int code, const QString& name);

// The screen of an interface: opens it and returns when it closes. Screens register themselves
// as they are built; a code without a screen is not offered as a visit (see below).
using InterfaceScreen = std::function<void()>;
void register_interface_screen(InterfaceCode code, InterfaceScreen screen);
InterfaceScreen interface_screen(int code);

// What the employee is told about an interface whose screen this workstation does not have.
QString interface_unavailable_text(const QString& name);
