#pragma once

#include "sales/order_model.h"

#include <QMutex>
#include <QString>
#include <QStringList>

// The two-line pole display the customer faces. The device is a 2 × 20 character display; this
// layer keeps what it shows (and every text sent to it, so the service staff can read it back),
// and can be switched to "not answering" to exercise the error path.
class CustomerDisplay {
public:
    static CustomerDisplay& instance();

    static constexpr int line_width = 20;

    // Shows two lines: each padded with blanks and cut to 20 characters; running text keeps the
    // full lines (the device scrolls them). Errors go to the program log, never to the caller.
    void show(const QString& line1, const QString& line2, bool running);

    QString upper_line() const;
    QString lower_line() const;
    bool running() const;
    QStringList history() const;  // "line1 | line2" for each show, oldest first, at most 200

    // Device fault switch: when off the device does not answer.
    void set_attached(bool attached);
    void reset();  // blank lines, attached, empty history

private:
    CustomerDisplay() = default;
    mutable QMutex mutex_;
    QString upper_;
    QString lower_;
    bool running_ = false;
    bool attached_ = true;
    QStringList history_;
};

// Sends the lines when the workplace has a display (displ_b = 1); otherwise does nothing.
void show_on_customer_display(const QString& line1, const QString& line2, bool running = false);

// What the sales window shows: an added line (name; "2.00x150=300.00"), the amount due and the
// idle texts (local settings up_default_display / down_default_display).
struct display_lines {
    QString line1;
    QString line2;
};
display_lines display_for_line(const order_table_struct& line);
display_lines display_for_amount_due(double total_sum);
// After a payment: what was handed over and the change.
display_lines display_for_payment(double handed_over, double change);
display_lines display_idle();
