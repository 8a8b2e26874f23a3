/*
 * Resolves which printer the local settings' test slip goes to, then loads the template for the
 * workplace's paper width and fills it with the workplace name, printer name and current date and
 * time.
 */
#include "print/test_slip.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "data/workplace_config.h"
#include "print/print_target.h"
#include "print/tdm_print.h"

QString test_slip_printer(const QString& printer_name)
{
    // Whitespace-only names count as empty, so a setting of spaces also falls back to the system
    // default.
    const QString name = printer_name.trimmed();
    return name.isEmpty() ? print_target::system_default_printer() : name;
}

bool make_test_slip(report::Report& r, const QString& printer, QString& error)
{
    const QString name = workplace_config.paper_58 ? QStringLiteral("test_slip_58") : QStringLiteral("test_slip");
    if (!r.load(TDM_PRINT::instance().reports_dir() + '/' + name + QStringLiteral(".tpl"), error))
        return false;
    r.set_variable(QStringLiteral("workplace"), app_state.workplace_name);
    r.set_variable(QStringLiteral("printer"), printer);
    r.set_variable(QStringLiteral("dt"), short_date_long_time_text(current_time()));
    return true;
}
