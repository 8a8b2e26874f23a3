/*
 * Opens the single modal sales window. A file-level pointer to the open window makes a second call
 * return 0 while the first one runs. The mode picks which init_form variant starts the order. If
 * that fails, the window is never shown and 0 is returned.
 */
#include "sales_ui/open_sales_window.h"

#include "data/local_settings.h"
#include "sales/deferred_orders.h"
#include "sales_ui/header_edits.h"
#include "sales_ui/sales_window.h"
#include "ui/window_mode.h"

namespace {
TFM_SALES* open_window = nullptr;

// Forgets the window however its run ends, so that the next call can open one again.
struct OpenWindowGuard {
    // The guard clears open_window on every way out of the function, so sales_window_open stays
    // accurate.
    explicit OpenWindowGuard(TFM_SALES* w) { open_window = w; }
    ~OpenWindowGuard() { open_window = nullptr; }
};
}  // namespace

bool sales_window_open() { return open_window != nullptr; }

int open_sales_window(int mode, bool& close_interface, int order_id, const QString& request_note,
                      const request_items& items, int request_id, int client_id, int object_id)
{
    close_interface = false;
    if (open_window)
        return 0;
    TFM_SALES window(sales_deferred_orders());
    const OpenWindowGuard guard(&window);
    window.set_tag(mode);
    window.set_on_request(mode);
    window.order().nil_header_body();

    bool started = false;
    if (mode == sales_mode_new)
        started = window.init_form(true, object_id > 0);
    else if (mode == sales_mode_request)
        started = window.init_form_request(client_id, request_id, request_note, items);
    else
        started = window.init_form_show(order_id, mode);

    // This runs after initialisation whatever the mode, so a given table replaces the one the
    // order started with.
    if (object_id > 0)
        put_on_given_table(window.order(), object_id);
    window.show_btns();

    int result_id = 0;
    if (started) {
        show_form(&window, true);
        result_id = window.order().order_header().id;
        close_interface = window.tag() == 1
            && get_local_setting(QStringLiteral("dont_close_waiter_form")) != QLatin1String("1");
    }
    return result_id;
}
