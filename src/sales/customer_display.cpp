/*
 * Keeps the text the customer display shows, plus a bounded history of every show, behind one
 * mutex, and builds the line pairs the sales window sends to it. show_on_customer_display checks
 * workplace_config.displ_b before it reaches the shared instance. The display_for_* helpers only
 * format text and send nothing. After set_attached(false), show logs an error and leaves the lines
 * and the history as they were.
 */
#include "sales/customer_display.h"

#include "core/program_log.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"

namespace {
constexpr int history_limit = 200;

// Cuts the line to line_width and then pads it with blanks, so a fixed line is always exactly 20
// characters: "Cola" gains 16 blanks, and a 25-character line loses its last 5.
QString fitted(const QString& line)
{
    return line.left(CustomerDisplay::line_width).leftJustified(CustomerDisplay::line_width, u' ');
}
}  // namespace

CustomerDisplay& CustomerDisplay::instance()
{
    // A function-local static is built on the first call, and every caller shares that one
    // instance.
    static CustomerDisplay display;
    return display;
}

void CustomerDisplay::show(const QString& line1, const QString& line2, bool running)
{
    QMutexLocker lock(&mutex_);
    if (!attached_) {
        add_log(QStringLiteral("Ошибка при обращении к объекту DrvDspl.v1_2."));
        return;
    }
    // Running text is kept whole because the device scrolls it; only fixed lines are fitted.
    upper_ = running ? line1 : fitted(line1);
    lower_ = running ? line2 : fitted(line2);
    running_ = running;
    history_ << upper_ + QStringLiteral(" | ") + lower_;
    // Drops one oldest entry per show, so the 201st show pushes out the first and the history
    // stays at 200.
    if (history_.size() > history_limit)
        history_.removeFirst();
}

QString CustomerDisplay::upper_line() const
{
    QMutexLocker lock(&mutex_);
    return upper_;
}

QString CustomerDisplay::lower_line() const
{
    QMutexLocker lock(&mutex_);
    return lower_;
}

bool CustomerDisplay::running() const
{
    QMutexLocker lock(&mutex_);
    return running_;
}

QStringList CustomerDisplay::history() const
{
    QMutexLocker lock(&mutex_);
    return history_;
}

void CustomerDisplay::set_attached(bool attached)
{
    QMutexLocker lock(&mutex_);
    attached_ = attached;
}

void CustomerDisplay::reset()
{
    QMutexLocker lock(&mutex_);
    upper_.clear();
    lower_.clear();
    running_ = false;
    // Reset also reattaches the device, so a fault switched on earlier does not outlive it.
    attached_ = true;
    history_.clear();
}

void show_on_customer_display(const QString& line1, const QString& line2, bool running)
{
    if (workplace_config.displ_b != 1)
        return;
    CustomerDisplay::instance().show(line1, line2, running);
}

display_lines display_for_line(const order_table_struct& line)
{
    // The price uses 'g' with 15 digits, so a whole price prints without decimals: count 2, price
    // 150 and sum 300 give "2.00x150=300.00".
    return {line.item_name, QString::number(line.count, 'f', 2) + QStringLiteral("x") + QString::number(line.price, 'g', 15)
                                + QStringLiteral("=") + QString::number(line.sum, 'f', 2)};
}

display_lines display_for_amount_due(double total_sum)
{
    return {QStringLiteral("Сумма к оплате:"), QString::number(total_sum, 'f', 2)};
}

display_lines display_for_payment(double handed_over, double change)
{
    return {QStringLiteral("Внесено:") + QString::number(handed_over, 'f', 2),
            QStringLiteral("Сдача:") + QString::number(change, 'f', 2)};
}

display_lines display_idle()
{
    return {get_local_setting(QStringLiteral("up_default_display")), get_local_setting(QStringLiteral("down_default_display"))};
}
