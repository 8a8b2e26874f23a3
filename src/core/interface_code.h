#pragma once

// The working interfaces an employee opens from the main window, by the code the back office gives
// them (s_interfaces.value). 0 means no interface is open.
enum class InterfaceCode : int {
    none = 0,
    cashier = 2,
    waiter = 3,
    fast_food = 4,
    hall_admin = 5,
    salon = 6,
    receipt_registration = 7,
    cook = 8,
    tariffs = 11,
    requests = 12,
    packing = 14,
};

// Codes stay plain ints where they are stored (app_state, s_interfaces rows, order settings): the
// back office may send a code this program does not know, and it must still be written back as is.
// The enum has a fixed underlying type, so an unknown code read through here keeps its value too.
constexpr InterfaceCode interface_code_of(int value) { return static_cast<InterfaceCode>(value); }
constexpr int code_value(InterfaceCode code) { return static_cast<int>(code); }
constexpr bool is(int value, InterfaceCode code) { return value == code_value(code); }

// Codes 0 and 1 name no working window: an employee's interface list may hold them, but they get no
// button of their own on the main window.
constexpr bool opens_work_window(int value) { return value > 1; }
