/*
 * Prints the order documents: bills before and after payment, kitchen order and cancellation
 * slips, prepayment receipts, cash in/out slips, document requests, item stickers and barcode
 * tickets. Each fills a template from the program's reports folder with variables, object
 * visibility and a dataset from database queries, and sends it to a printer chosen from the
 * workplace configuration; when the settings ask for it, bills and kitchen slips go instead to a
 * plain receipt printer as lists of text lines. Every document method holds document_mutex_, so
 * one document is built at a time. One worker thread runs queued jobs, each with its own copy of
 * the configuration, seen through config(), and its own print connection. Failures are logged and
 * returned as text; an empty text means success.
 */
#include "print/tdm_print.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/interface_code.h"
#include "core/money.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "print/escpos_printer.h"
#include "print/order_print_queries.h"
#include "print/plain_printer.h"
#include "print/print_target.h"
#include "sales/order_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

// crlf joins journal lines and failures; rule separates the parts of plain-printer documents.
const QString crlf = QStringLiteral("\r\n");
const QString rule = QStringLiteral("--------------");

// A job on a worker thread reads the workplace configuration as it was when the job was started:
// the window thread reloads it after every synchronisation, which may happen while a document renders.
thread_local const WorkplaceConfig* job_config = nullptr;

// The job's copy while a PrintConfigScope is active on this thread, otherwise the live global
// configuration.
const WorkplaceConfig& config() { return job_config ? *job_config : workplace_config; }

bool on_window_thread()
{
    // Without an application object every caller counts as the window thread, so journal writes
    // directly.
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A failure the caller tells the cashier about: written to the program log and returned.
QString logged(const QString& text)
{
    add_log(text);
    return text;
}

// Several failures of one document, one per line.
void add_failure(QString& failures, const QString& text)
{
    // The first failure gets no leading separator; later ones start on a new line.
    if (!failures.isEmpty())
        failures += crlf;
    failures += logged(text);
}

// Journal lines belong to the window thread (the logs connection is its own); a print job on a
// worker hands them over.
void journal(const QString& text, int type)
{
    // Queued onto the application object's thread; text and type are captured by value because the
    // job may end before the call runs.
    if (on_window_thread())
        add_action_log(text, type);
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [text, type] { add_action_log(text, type); },
                                  Qt::QueuedConnection);
}

using order_print::text_of;

QString field(const QVariantMap& row, const char* name) { return text_of(row.value(QString::fromLatin1(name))); }
double number(const QVariantMap& row, const char* name) { return row.value(QString::fromLatin1(name)).toDouble(); }

void set(report::Report& r, const QString& variable, const QString& value) { r.set_variable(variable, value); }

// One line per row, "name" X count, with "; division" added for kitchen slips.
QString content_lines(const report::Dataset& lines, bool with_division)
{
    QString out;
    for (int i = 0; i < lines.rows.size(); ++i) {
        out += '"' + text_of(lines.value(i, QStringLiteral("item_name"))) + QStringLiteral("\" X ") +
               text_of(lines.value(i, QStringLiteral("count")));
        if (with_division)
            out += QStringLiteral("; ") + text_of(lines.value(i, QStringLiteral("dvs_name")));
        out += crlf;
    }
    return out;
}

// Both settings are needed: the local which_fr_use must be 2 or 3 and the database option
// useFRLikePrinter must be "1".
bool plain_mode_on(const QSqlDatabase& con)
{
    const QString kind = get_local_setting(QStringLiteral("which_fr_use"));
    return (kind == QLatin1String("2") || kind == QLatin1String("3")) &&
           get_option(QStringLiteral("useFRLikePrinter"), QStringLiteral("0"), con) == QLatin1String("1");
}

// Table or its hidden labels; guest count when the workplace prints it.
void fill_table_and_guests(report::Report& r, const QVariantMap& h)
{
    // Without a table name the table variable stays unset and its two objects are hidden; guest
    // count objects are shown only when print_guest_count is 1.
    if (!field(h, "table_name").isEmpty())
        set(r, QStringLiteral("table"), field(h, "table_name"));
    else {
        r.set_visible(QStringLiteral("memo19"), false);
        r.set_visible(QStringLiteral("memo27"), false);
    }
    if (config().print_guest_count == 1) {
        r.set_visible(QStringLiteral("memo36"), true);
        r.set_visible(QStringLiteral("memo37"), true);
        set(r, QStringLiteral("guest_count"), field(h, "guest_count"));
    }
}

// The workplace's web address at the foot of a document; without one the line is left out.
void fill_web_address(report::Report& r)
{
    // The variable is set even when empty; only the visibility of MemoWeb depends on the address.
    const QString address = config().web_address;
    set(r, QStringLiteral("web_address"), address);
    r.set_visible(QStringLiteral("MemoWeb"), !address.isEmpty());
}

// The same for plain-printer documents: "Сформировано " and the address, or nothing.
QStringList made_by_lines()
{
    const QString address = config().web_address;
    return address.isEmpty() ? QStringList() : QStringList{QStringLiteral("Сформировано ") + address};
}

void fill_head(report::Report& r, const QVariantMap& h)
{
    set(r, QStringLiteral("restname"), field(h, "rest_name"));
    set(r, QStringLiteral("numschet"), field(h, "id_out"));
    set(r, QStringLiteral("dtdate"), field(h, "dt_open"));
    set(r, QStringLiteral("waiter"), field(h, "employee_name"));
    set(r, QStringLiteral("client"), field(h, "client_name"));
    fill_web_address(r);
}

// Sums before service and discount, service and discount; the empty ones are hidden.
void fill_sums(report::Report& r, const QVariantMap& h, const QString& clear_sum_value_object)
{
    // A missing or unreadable sum reads as 0. The sum before service and discount is shown only
    // when one of them is non-zero; the caller names its value object because the templates place
    // it under different names.
    const bool service = number(h, "service_sum") != 0;
    const bool discount = number(h, "discount_sum") != 0;
    if (service || discount)
        set(r, QStringLiteral("clearsum"), field(h, "clear_sum"));
    else {
        r.set_visible(clear_sum_value_object, false);
        r.set_visible(QStringLiteral("memo7"), false);
    }
    if (service) {
        set(r, QStringLiteral("servicepercent"), field(h, "service_percent"));
        set(r, QStringLiteral("servicesum"), field(h, "service_sum"));
    } else {
        r.set_visible(QStringLiteral("memo9"), false);
        r.set_visible(QStringLiteral("memo8"), false);
    }
    if (discount) {
        set(r, QStringLiteral("discountpercent"), field(h, "discount_percent"));
        set(r, QStringLiteral("discountsum"), field(h, "discount_sum"));
    } else {
        r.set_visible(QStringLiteral("memo10"), false);
        r.set_visible(QStringLiteral("memo11"), false);
    }
    set(r, QStringLiteral("totalsum"), field(h, "total_sum"));
}

QString client_info(const QVariantMap& h, const QSqlDatabase& con)
{
    QString text;
    // Address, phone and extra information are added only when non-empty. A failed accumulated-sum
    // query is only logged, so the document still prints; trimmed drops the leading CRLF when only
    // the sum is present and the trailing one after the phone.
    if (config().preorder_client_inf) {
        if (!field(h, "adr").isEmpty())
            text += QStringLiteral("Адрес: ") + field(h, "adr") + crlf;
        if (!field(h, "tel").isEmpty())
            text += QStringLiteral("Телефон: ") + field(h, "tel") + crlf;
        if (!field(h, "client_info").isEmpty())
            text += QStringLiteral("Доп. инф.: ") + field(h, "client_info");
    }
    if (config().preorder_client_sum) {
        QSqlQuery q(con);
        if (!exec_bound(q, QStringLiteral("SELECT SUM(summa) FROM r_client_sum WHERE clientid=? AND idap=?"),
                        {h.value(QStringLiteral("client_id")).toInt(), app_state.idap})) {
            add_log(QStringLiteral("Произошла ошибка при печати доп информации о клиенте! ") + q.lastError().text());
        } else if (q.next() && q.value(0).toDouble() != 0) {
            text += crlf + QStringLiteral("Сумма накоплений клиента:") + text_of(q.value(0).toDouble());
        }
    }
    return text.trimmed();
}

}  // namespace

TDM_PRINT& TDM_PRINT::instance()
{
    // Built on first call; the constructor starts the worker thread and reads the printers.
    static TDM_PRINT module;
    return module;
}

void TDM_PRINT::create()
{
    // The installed printers are read once here and kitchen_printer checks names against this
    // list; an empty kind gives the system default printer.
    list_prn = print_target::installed_printers();
    default_system_printer = resolve_printer(QString());
}

QString TDM_PRINT::reports_dir() const { return app_state.program_dir + QStringLiteral("/reports"); }

QString TDM_PRINT::resolve_printer(const QString& kind) const
{
    QString name;
    if (kind == QLatin1String("pre"))
        name = config().default_printer;
    else if (kind == QLatin1String("final"))
        name = config().default_printer_final;
    else if (kind == QLatin1String("sub"))
        name = config().default_printer_sub;
    // An unknown kind, or an empty configured name, falls back to the system default printer.
    return name.isEmpty() ? print_target::system_default_printer() : name;
}

bool TDM_PRINT::load(report::Report& r, const QString& name, QString& error) const
{
    // E.g. "schet" loads reports/schet.tpl under the program folder.
    return r.load(reports_dir() + '/' + name + QStringLiteral(".tpl"), error);
}

QString TDM_PRINT::print_order(int order_id, const QSqlDatabase& con)
{
    // With the fast-food interface and not_print_precheck_ff nothing is printed and success is
    // returned; plain mode uses the "pre" layout, without the client payment lines.
    const std::lock_guard one_document(document_mutex_);
    if (is(app_state.interface_code, InterfaceCode::fast_food) && config().not_print_precheck_ff)
        return {};
    if (plain_mode_on(con))
        return plain_mode_print(order_id, con, QStringLiteral("pre"));
    // Prefixes the error and writes it to the program log.
    const auto fail = [](const QString& e) { return logged(QStringLiteral("Печать счета на оплату! ") + e); };
    report::Report r;
    QString err;
    QVariantMap h;
    report::Dataset lines;
    // 58 mm paper selects the _58 variant; err holds the error of whichever step failed, and an
    // empty header means the order was not found.
    if (!load(r, config().paper_58 ? QStringLiteral("schet_58") : QStringLiteral("schet"), err) ||
        !order_print::read_order_header(con, order_id, h, err))
        return fail(err);
    if (h.isEmpty())
        return fail(QStringLiteral("Счет не найден."));
    fill_head(r, h);
    fill_table_and_guests(r, h);
    fill_sums(r, h, QStringLiteral("memo1"));
    set(r, QStringLiteral("infrow"), field(h, "info_string"));
    set(r, QStringLiteral("note"), field(h, "note"));
    // The client info object is hidden and its variable set to "_" first; both change only when
    // client_info returns text.
    r.set_visible(QStringLiteral("memo20"), false);
    set(r, QStringLiteral("client_inf"), QStringLiteral("_"));
    const QString info = client_info(h, con);
    if (!info.isEmpty()) {
        r.set_visible(QStringLiteral("memo20"), true);
        set(r, QStringLiteral("client_inf"), info);
    }
    if (!order_print::read_order_lines(con, order_id, config().print_note_in_order,
                                       config().not_print_combo_staff, lines, err))
        return fail(err);
    r.set_dataset(lines);
    // The job is named after the order's outward number; the journal is written only after a
    // successful print.
    err = print_target::print_report(r, resolve_printer(QStringLiteral("pre")), QStringLiteral("schet_") + field(h, "id_out"));
    if (!err.isEmpty())
        return fail(err);
    journal(QStringLiteral("Печать счета на оплату №") + field(h, "id_out") + QStringLiteral(" - ") + app_state.workplace_name +
                crlf + QStringLiteral("Содержимое:") + crlf + content_lines(lines, false),
            log_print_bill);
    return {};
}

QString TDM_PRINT::print_ord_pay(int order_id, const QSqlDatabase& con, const QString& point_inf)
{
    const std::lock_guard one_document(document_mutex_);
    if (plain_mode_on(con))
        return plain_mode_print(order_id, con, QStringLiteral("post"));
    report::Report r;
    QString err;
    QVariantMap h;
    report::Dataset lines;
    if (!load(r, config().paper_58 ? QStringLiteral("fiscschet_58") : QStringLiteral("fiscschet"), err) ||
        !order_print::read_order_header(con, order_id, h, err))
        return err;
    if (h.isEmpty())
        return QStringLiteral("Счет не найден.");
    fill_head(r, h);
    set(r, QStringLiteral("typepay"), field(h, "pay_name"));
    fill_table_and_guests(r, h);
    // Loyalty text is shown only with the plugin on and a text that is neither empty nor "0".
    const bool loyalty = config().loyalty_plg && !loyalty_text.isEmpty() && loyalty_text != QLatin1String("0");
    r.set_visible(QStringLiteral("MemoLoyalty"), loyalty);
    if (loyalty)
        set(r, QStringLiteral("loyalty"), loyalty_text);
    // Without point information those two objects keep the visibility the template gives them.
    if (!point_inf.isEmpty()) {
        r.set_visible(QStringLiteral("memo42"), true);
        r.set_visible(QStringLiteral("memo43"), true);
        set(r, QStringLiteral("point_inf"), point_inf);
    }
    fill_sums(r, h, QStringLiteral("memo28"));
    set(r, QStringLiteral("sumfromclient"), field(h, "sum_from_client"));
    set(r, QStringLiteral("cash"), field(h, "cash"));
    // The tax contained in the total: total * p / (p + 100), rounded to whole units; e.g. 1120 at
    // 12% gives 1120*12/112 = 120.
    if (config().print_tax == 1) {
        const int p = config().tax_percent;
        r.set_visible(QStringLiteral("memo22"), true);
        r.set_visible(QStringLiteral("memo29"), true);
        set(r, QStringLiteral("tax"), text_of(round_whole(number(h, "total_sum") * p / (p + 100))));
        set(r, QStringLiteral("tax_percent"), QString::number(p));
    }
    set(r, QStringLiteral("infrow"), field(h, "info_string"));
    set(r, QStringLiteral("note"), field(h, "note"));
    set(r, QStringLiteral("barcode"), field(h, "barcode"));
    // The barcode goes both into a variable and as the literal text of barcode1; a template
    // without barcode1 is passed over silently.
    r.set_object_text(QStringLiteral("barcode1"), field(h, "barcode"));
    r.set_visible(QStringLiteral("memoOFD"), config().use_FR == 1 && config().which_fr_use == 99);
    set(r, QStringLiteral("ofd_number"), field(h, "ofd_number"));
    set(r, QStringLiteral("ofd_dt"), field(h, "dt_open"));
    set(r, QStringLiteral("ink"), get_option(QStringLiteral("web_kassa_ink"), {}, con));
    set(r, QStringLiteral("rnk"), get_option(QStringLiteral("web_kassa_rnk"), {}, con));
    set(r, QStringLiteral("znk"), get_option(QStringLiteral("web_kassa_factory_number"), {}, con));
    if (!order_print::read_order_lines(con, order_id, config().print_note_in_order,
                                       config().not_print_combo_staff, lines, err))
        return err;
    r.set_dataset(lines);
    err = print_target::print_report(r, resolve_printer(QStringLiteral("final")), QStringLiteral("fiscschet_") + field(h, "id_out"));
    // Only the printer's error is logged here; load and query errors are returned as they are,
    // without a prefix.
    if (!err.isEmpty()) {
        add_log(err);
        return err;
    }
    journal(QStringLiteral("Печать счета об оплате №") + field(h, "id_out") + QStringLiteral(" - ") + app_state.workplace_name +
                crlf + QStringLiteral("Содержимое:") + crlf + content_lines(lines, false),
            log_print_paid_bill);
    return {};
}

// The kitchen printer for a stored name: the name itself when installed, else the name without
// its network part, else the "sub" printer. Each fall-back is written to the program log. Stored
// names come from the back office, so a "pdf:" folder counts only inside the program folder and an
// "escpos:" printer only on the network (a device path is the machine's own business).
QString TDM_PRINT::kitchen_printer(const QString& sysname) const
{
    // A pdf name counts only when the program accepts that folder, an ESC/POS name only when on
    // the network, any other name only when it matches the printer list read at creation, ignoring
    // case.
    const auto installed = [this](const QString& name) {
        if (print_target::is_pdf_printer(name))
            return print_target::is_program_pdf_printer(name);
        if (escpos::is_escpos_printer(name))
            return escpos::is_network_printer(name);
        for (const QString& p : list_prn)
            if (p.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (installed(sysname))
        return sysname;
    add_log(QStringLiteral("Принтер: \"") + sysname + QStringLiteral("\" не найден в системе!"));
    // The part after the last backslash, e.g. \\host\Kitchen gives Kitchen; a name without a
    // backslash stays the same, so the second check repeats the first.
    const QString short_name = sysname.section('\\', -1);
    add_log(QStringLiteral("Попытка найти принтер:\"") + short_name + QStringLiteral("\" системе!"));
    if (installed(short_name))
        return short_name;
    add_log(QStringLiteral("Использовался принтер по умолчанию! Не найден \"") + short_name + QStringLiteral("\" в системе!"));
    return resolve_printer(QStringLiteral("sub"));
}

QString TDM_PRINT::print_sub_ord(int order_id, const QSqlDatabase& con, const QString& type_)
{
    const std::lock_guard one_document(document_mutex_);
    // "sub" gives the order slip, any other type the cancellation slip; base names both the
    // template and the print job.
    const bool sub = type_ == QLatin1String("sub");
    const QString stop = QStringLiteral("Произошла ошибка при печати подзаказника\\отказника, предупредите повара! ");
    const QString base = sub ? QStringLiteral("subschet") : QStringLiteral("unsubschet");
    report::Report r;
    QString err;
    report::Dataset head_rows, printers;
    if (!load(r, config().paper_58 ? base + QStringLiteral("_58") : base, err) ||
        !order_print::read_rows(con, order_print::kitchen_head_query(), {order_id}, head_rows, err))
        return logged(stop + err);
    // No head row: nothing to print, reported as success.
    if (head_rows.rows.isEmpty())
        return {};
    const auto head = [&](const char* name) { return text_of(head_rows.value(0, QString::fromLatin1(name))); };
    // head_lines serve the plain-printer slip; the template variables below serve the report slip.
    const QStringList head_lines = {
        (sub ? QStringLiteral("Подказакник для №: ") : QStringLiteral("Отказник для №: ")) + head("id_out"),
        QStringLiteral("Дата: ") + head("item_dt"), QStringLiteral("Сотрудник: ") + head("employee_name"),
        QStringLiteral("Стол: ") + head("table_name")};
    set(r, QStringLiteral("numschet"), head("id_out"));
    set(r, QStringLiteral("dtdate"), head("item_dt"));
    // With sub_order_emp_client the label of memo16 is replaced and the waiter variable carries
    // the client's name.
    if (config().sub_order_emp_client) {
        r.set_object_text(QStringLiteral("memo16"), QStringLiteral("Клиент:"));
        set(r, QStringLiteral("waiter"), head("client_name"));
    } else {
        set(r, QStringLiteral("waiter"), head("employee_name"));
    }
    set(r, QStringLiteral("table"), head("table_name"));
    fill_web_address(r);
    if (config().print_guest_count == 1) {
        r.set_visible(QStringLiteral("memo36"), true);
        r.set_visible(QStringLiteral("memo37"), true);
        set(r, QStringLiteral("guest_count"), head("guest_count"));
    }
    if (!order_print::read_rows(con, order_print::kitchen_printers_query(), {order_id}, printers, err))
        return logged(stop + err);
    // Here the database option alone selects the plain printer, unlike plain_mode_on, which also
    // needs the local setting.
    const bool plain = get_option(QStringLiteral("useFRLikePrinter"), QStringLiteral("0"), con) == QLatin1String("1");
    // Every printer that failed and every mark that was not set, one line each.
    QString printed_content, failures;
    // One slip per kitchen printer row, with its lines and line ids read per printer. A failed
    // query ends the loop at once: earlier printers stay printed and marked, and failures so far
    // are returned.
    for (int p = 0; p < printers.rows.size(); ++p) {
        const int printer_id = printers.value(p, QStringLiteral("prn_id")).toInt();
        report::Dataset lines;
        QVariantList ids;
        report::Dataset id_rows;
        if (!order_print::read_rows(con, order_print::kitchen_lines_query(con, sub), {order_id, printer_id}, lines, err) ||
            !order_print::read_rows(con, order_print::kitchen_line_ids_query(sub), {order_id, printer_id}, id_rows, err)) {
            add_failure(failures, stop + err);
            return failures;
        }
        // A printer without lines is skipped and nothing of it is marked.
        if (lines.rows.isEmpty())
            continue;
        if (plain) {
            QStringList body;
            int previous_division = 0;
            for (int i = 0; i < lines.rows.size(); ++i) {
                const int division = lines.value(i, QStringLiteral("dvs_id")).toInt();
                if (i == 0 || division != previous_division)
                    body << rule << text_of(lines.value(i, QStringLiteral("dvs_name"))) << rule;
                previous_division = division;
                body << QString::number(i + 1) + QStringLiteral(") ") + text_of(lines.value(i, QStringLiteral("item_name")))
                     << QStringLiteral("Кол-во: ") + text_of(lines.value(i, QStringLiteral("count")));
            }
            // With no plain printer connected, the message counts as a failed print for this
            // kitchen.
            err = plain_printer_ ? plain_printer_->print_document(plain_kitchen_lines(head_lines, body))
                                 : QStringLiteral("Принтер чеков не подключен");
        } else {
            // The same report serves every printer: only the dataset changes, the variables stay.
            r.set_dataset(lines);
            const QString printer = kitchen_printer(printers.value(p, QStringLiteral("prnsys_name")).toString());
            err = print_target::print_report(r, printer, base + '_' + head("id_out") + '_' + QString::number(printer_id));
        }
        if (!err.isEmpty()) {
            // The lines of this printer stay unprinted for the next attempt; the other kitchens still get theirs.
            add_failure(failures, stop + err);
            continue;
        }
        // The ids come from the first column; one placeholder each, e.g. three ids give "?,?,?".
        // printed=0 leaves lines already marked alone, and a failed mark is recorded while the
        // slip still counts as printed.
        for (const QVariantList& row : id_rows.rows)
            ids.append(row.value(0));
        QString marks = QStringLiteral("?");
        for (int i = 1; i < ids.size(); ++i)
            marks += QStringLiteral(",?");
        QSqlQuery q(con);
        if (!ids.isEmpty() && !exec_bound(q, QStringLiteral("UPDATE t_order SET printed=1 WHERE printed=0 AND id IN (") + marks + ')', ids))
            add_failure(failures, QStringLiteral("Не получилось установить флаг \"распечатан\" у товаров при печати подзаказника! ") +
                                      crlf + q.lastError().text());
        printed_content += content_lines(lines, true);
    }
    // Written once for all printed kitchens; failures may still be returned alongside it.
    if (!printed_content.isEmpty())
        journal(QStringLiteral("Печать подзаказника счета №") + head("id_out") + crlf + QStringLiteral("Содержимое: ") + crlf +
                    printed_content,
                log_print_sub_order);
    return failures;
}

QString TDM_PRINT::printPrepay(int order_id, const QSqlDatabase& con)
{
    const std::lock_guard one_document(document_mutex_);
    // The prepayment receipt has no 58 mm variant and no dataset.
    const auto fail = [](const QString& e) { return logged(QStringLiteral("Печать чека об предоплате! ") + e); };
    report::Report r;
    QString err;
    QVariantMap h;
    if (!load(r, QStringLiteral("prePay"), err) || !order_print::read_order_header(con, order_id, h, err))
        return fail(err);
    if (h.isEmpty())
        return fail(QStringLiteral("Счет не найден."));
    fill_head(r, h);
    set(r, QStringLiteral("typepay"), field(h, "pay_name"));
    fill_table_and_guests(r, h);
    set(r, QStringLiteral("sumfromclient"), field(h, "sum_from_client"));
    set(r, QStringLiteral("infrow"), field(h, "info_string"));
    err = print_target::print_report(r, resolve_printer(QStringLiteral("final")), QStringLiteral("prePay_") + field(h, "id_out"));
    if (!err.isEmpty())
        return fail(err);
    journal(QStringLiteral("Печать чека об предоплате №") + field(h, "id_out") + QStringLiteral(" - ") + app_state.workplace_name,
            log_print_bill);
    return {};
}

QString TDM_PRINT::print_cash_operation(const QString& type_, const QString& org, const QString& client,
                                        const QString& value, const QString& employee, const QString& comment,
                                        const QString& number, const QString& type_in_out)
{
    const std::lock_guard one_document(document_mutex_);
    report::Report r;
    QString err;
    // A failed load leaves err set and skips printing; both outcomes share the logging below. The
    // printer is the one resolved in create().
    if (load(r, QStringLiteral("cash_in_out"), err)) {
        set(r, QStringLiteral("type"), type_ == QLatin1String("add") ? QStringLiteral("Поступление") : QStringLiteral("Изъятие"));
        set(r, QStringLiteral("org"), org);
        set(r, QStringLiteral("type_in_out"), type_in_out);
        set(r, QStringLiteral("number"), number);
        set(r, QStringLiteral("employee"), employee);
        set(r, QStringLiteral("client"), client);
        set(r, QStringLiteral("value"), value);
        set(r, QStringLiteral("comment"), comment);
        set(r, QStringLiteral("dt"), short_date_long_time_text(QDateTime::currentDateTime()));
        err = print_target::print_report(r, default_system_printer, QStringLiteral("cash_in_out"));
    }
    if (!err.isEmpty())
        add_log(QStringLiteral("Не напечатан документ внесения/изъятия: ") + err);
    return err;
}

QString TDM_PRINT::print_doc_request(const QString& req_num, const QString& client_name, const order_header_struct& header,
                                     const report::Dataset& mem)
{
    const std::lock_guard one_document(document_mutex_);
    report::Report r;
    QString err;
    if (load(r, QStringLiteral("doc_request"), err)) {
        set(r, QStringLiteral("numschet"), req_num);
        set(r, QStringLiteral("client"), client_name);
        set(r, QStringLiteral("waiter"), app_state.employee_name);
        set(r, QStringLiteral("clearsum"), text_of(header.total_sum));
        r.set_dataset(mem);
        err = print_target::print_report(r, default_system_printer, QStringLiteral("doc_request_") + req_num);
    }
    if (!err.isEmpty())
        add_log(QStringLiteral("Не напечатан запрос документов: ") + err);
    return err;
}

QString TDM_PRINT::print_sticker(int b_id, const QString& type_, const QString& printer_name, int rg_type, int page_count,
                                 int price_id)
{
    const std::lock_guard one_document(document_mutex_);
    // Uses the module's main connection rather than a passed one.
    const QSqlDatabase con = TDM_BASE::instance().dbConnect();
    const bool by_item = type_ == QLatin1String("items");
    // Price: the price of type price_id, else the highest price in the configured menu, or the
    // item's own price with no_menu. Old price: the price of type old_price_id, else 0. Barcode:
    // the item's main one for "items", else that barcode row's.
    const QString menu_price = config().no_menu
        ? QStringLiteral("i.price")
        : QStringLiteral("(SELECT MAX(mi.price) FROM t_menu_items mi WHERE mi.itemid=i.id AND mi.menuid=?)");
    const QString sql =
        QStringLiteral("SELECT ") + (by_item ? QStringLiteral("i.mainShtrih") : QStringLiteral("sh.shtrih")) +
        QStringLiteral(" AS barcode, i.name AS item_name, COALESCE((SELECT MAX(rp.price) FROM r_prices_types rp WHERE "
                       "rp.itemid=i.id AND rp.pricetypeid=?), ") + menu_price +
        QStringLiteral(") AS price, i.description AS descr, i.articul AS articul_, COALESCE((SELECT MAX(op.price) FROM "
                       "r_prices_types op WHERE op.itemid=i.id AND op.pricetypeid=?), 0) AS old_price ") +
        (by_item ? QStringLiteral("FROM s_items i WHERE i.id=?")
                 : QStringLiteral("FROM s_shtrih sh JOIN s_items i ON i.id=sh.itemid WHERE sh.id=?"));
    // Values follow the placeholders in order, e.g. {price_id, menu_id, old_price_id, b_id}; with
    // no_menu the menu subquery and its placeholder are gone, so the menu id is left out.
    QVariantList values{price_id};
    if (!config().no_menu)
        values.append(config().menu_id);
    values << config().old_price_id << b_id;
    report::Dataset item;
    QString err;
    if (!order_print::read_rows(con, sql, values, item, err)) {
        add_log(QStringLiteral("Ошибка при печати этикетки: ") + err);
        return err;
    }
    // An unknown item prints nothing and reports success.
    if (item.rows.isEmpty())
        return {};
    const auto value = [&](const char* name) { return text_of(item.value(0, QString::fromLatin1(name))); };
    report::Report r;
    // rg_type 1 selects the description and price sticker, 2 the small one, any other value the
    // plain one.
    const QString layout = rg_type == 1 ? QStringLiteral("sticker_desc_price")
                           : rg_type == 2 ? QStringLiteral("sticker_small") : QStringLiteral("sticker");
    if (!load(r, layout, err))
        return err;
    r.set_dataset(item);
    set(r, QStringLiteral("item_name"), value("item_name"));
    set(r, QStringLiteral("price"), value("price"));
    // The small sticker gets neither article nor description. The old price appears only on type 1
    // and only when its whole part is non-zero, so 0.5 gives an empty text.
    if (rg_type != 2) {
        set(r, QStringLiteral("articul"), value("articul_"));
        set(r, QStringLiteral("descr"), value("descr"));
    }
    if (rg_type == 1) {
        const double old_price = item.value(0, QStringLiteral("old_price")).toDouble();
        set(r, QStringLiteral("old_price"), int(old_price) != 0 ? QStringLiteral("Старая цена:") + text_of(old_price) : QString());
    }
    r.set_object_text(QStringLiteral("barcode"), value("barcode"));
    // A count of 0 or less keeps the report's one copy.
    if (page_count > 0)
        r.set_page_count(page_count);
    err = print_target::print_report(r, printer_name, layout + '_' + QString::number(b_id));
    if (!err.isEmpty())
        add_log(QStringLiteral("Ошибка при печати этикетки: ") + err);
    return err;
}

QString TDM_PRINT::print_tarif_barcode(int orderid)
{
    const std::lock_guard one_document(document_mutex_);
    report::Report r;
    QString err;
    report::Dataset order;
    if (!load(r, QStringLiteral("tarif_barcode"), err) ||
        !order_print::read_rows(TDM_BASE::instance().dbConnect(),
                                QStringLiteral("SELECT id, idout, note, barcode FROM d_order WHERE id=?"), {orderid}, order, err))
        return err;
    if (order.rows.isEmpty())
        return QStringLiteral("Счет не найден.");
    set(r, QStringLiteral("orderid"), text_of(order.value(0, QStringLiteral("idout"))));
    set(r, QStringLiteral("note"), text_of(order.value(0, QStringLiteral("note"))));
    // A ticket without its barcode still shows the number; the cashier is told it cannot be scanned.
    QString failures;
    // A template without BarCode still prints its number; both that failure and a print error are
    // returned, one per line.
    if (!r.set_object_text(QStringLiteral("BarCode"), text_of(order.value(0, QStringLiteral("barcode")))))
        add_failure(failures, QStringLiteral("Ошибка при печати штрихкода сессии! ") + QStringLiteral("в шаблоне нет объекта BarCode"));
    err = print_target::print_report(r, resolve_printer(QStringLiteral("final")),
                                     QStringLiteral("tarif_barcode_") + text_of(order.value(0, QStringLiteral("idout"))));
    if (!err.isEmpty())
        add_failure(failures, err);
    return failures;
}

// Heading lines, then each item's numbered name cut into 32-character pieces (70 characters give
// 32, 32 and 6) and a count x price = sum line, count and sum taken as absolute values. Service
// and discount lines appear only with a positive percent, client money and change only for "post",
// and three empty lines end the bill.
QStringList TDM_PRINT::plain_bill_lines(const QVariantMap& h, const report::Dataset& lines, const QString& type_)
{
    QStringList out{field(h, "rest_name"), rule, QStringLiteral("Счет №: ") + field(h, "id_out"), rule,
                    QStringLiteral("Дата: ") + field(h, "dt_open"), QStringLiteral("Сотрудник: ") + field(h, "employee_name"),
                    QStringLiteral("Клиент: ") + field(h, "client_name"), rule, QStringLiteral("Товар"),
                    QStringLiteral("Цена*Кол-во=Сумма"), rule};
    for (int i = 0; i < lines.rows.size(); ++i) {
        const QString name = QString::number(i + 1) + QStringLiteral(") ") + text_of(lines.value(i, QStringLiteral("item_name")));
        for (int at = 0; at < name.size(); at += 32)
            out << name.mid(at, 32);
        out << text_of(std::abs(lines.value(i, QStringLiteral("count")).toDouble())) + QStringLiteral(" x ") +
                   text_of(lines.value(i, QStringLiteral("price")).toDouble()) + QStringLiteral(" = ") +
                   text_of(std::abs(lines.value(i, QStringLiteral("summa")).toDouble()));
    }
    out << rule << QStringLiteral("ВСЕГО: ") + field(h, "clear_sum");
    if (number(h, "service_percent") > 0)
        out << QStringLiteral("Обслуживание: ") + field(h, "service_percent") + QStringLiteral("%:") + field(h, "service_sum");
    if (number(h, "discount_percent") > 0)
        out << QStringLiteral("Скидка: ") + field(h, "discount_percent") + QStringLiteral("%:") + field(h, "discount_sum");
    out << QStringLiteral("ИТОГ: ") + field(h, "total_sum");
    if (type_ == QLatin1String("post"))
        out << QStringLiteral("СУММА ОТ КЛИЕНТА: ") + field(h, "sum_from_client") << QStringLiteral("СДАЧА: ") + field(h, "cash");
    out << rule << field(h, "info_string") << rule << made_by_lines() << QString() << QString() << QString();
    return out;
}

QStringList TDM_PRINT::plain_kitchen_lines(const QStringList& head, const QStringList& body)
{
    // Head, body, a rule, the optional web line and three empty lines.
    return head + body + QStringList{rule} + made_by_lines() + QStringList{QString(), QString(), QString()};
}

QString TDM_PRINT::plain_mode_print(int order_id, const QSqlDatabase& con, const QString& type_)
{
    QVariantMap h;
    report::Dataset lines;
    QString err;
    // Header and lines are read before the printer is checked; a missing order or no plain printer
    // returns empty, as success.
    if (!order_print::read_order_header(con, order_id, h, err) ||
        !order_print::read_order_lines(con, order_id, config().print_note_in_order,
                                       config().not_print_combo_staff, lines, err)) {
        add_log(err);
        return err;
    }
    if (h.isEmpty() || !plain_printer_)
        return {};
    // A printer that is not ready prints nothing and says nothing, as the driver's status check did.
    err = plain_printer_->print_document(plain_bill_lines(h, lines, type_));
    if (!err.isEmpty())
        add_log(err);
    return err;
}

// The configuration is copied, so later reloads on the window thread do not reach the job.
BackgroundPrint::BackgroundPrint(Job job, std::function<void()> notify, const WorkplaceConfig& config)
    : job_(std::move(job)), notify_(std::move(notify)), config_(std::make_unique<const WorkplaceConfig>(config))
{
}

BackgroundPrint::~BackgroundPrint() = default;

bool BackgroundPrint::finished() const
{
    const std::lock_guard lock(mutex_);
    return finished_;
}

QString BackgroundPrint::result() const
{
    const std::lock_guard lock(mutex_);
    return result_;
}

QString BackgroundPrint::wait() const
{
    std::unique_lock lock(mutex_);
    // Blocks until finish has set finished_, then returns the result it stored.
    done_.wait(lock, [this] { return finished_; });
    return result_;
}

// The notice goes out under the lock: a waiter that sees the job finished knows the notice was
// given, so it may drop whatever the notice points at.
void BackgroundPrint::finish(const QString& result)
{
    // The result and flag are stored before notify_all so a woken waiter sees them; notify_ runs
    // with mutex_ held, so it must not call finished, result or wait on this object.
    const std::lock_guard lock(mutex_);
    result_ = result;
    finished_ = true;
    done_.notify_all();
    if (notify_)
        notify_();
}

// The previous pointer is kept and restored on destruction, so scopes nest on one thread.
PrintConfigScope::PrintConfigScope(const WorkplaceConfig& config) : previous_(job_config) { job_config = &config; }

PrintConfigScope::~PrintConfigScope() { job_config = previous_; }

// The worker lives as long as the module: started here, before any job can be given, so the
// hand-over of every job goes through the queue's lock alone.
TDM_PRINT::TDM_PRINT() : worker_([this] { worker_loop(); }) { create(); }

// Stops the worker after it has run every queued job.
TDM_PRINT::~TDM_PRINT() { stop_worker(); }

std::shared_ptr<BackgroundPrint> TDM_PRINT::run_in_background(BackgroundPrint::Job job, std::function<void()> notify)
{
    // The copy is of the live global configuration, taken on the calling thread.
    auto print = std::make_shared<BackgroundPrint>(std::move(job), std::move(notify), workplace_config);
    {
        const std::lock_guard lock(queue_mutex_);
        // Once stopping, a job is not queued but finished at once with a shutdown message, outside
        // the queue lock and on the caller's thread.
        if (!stopping_) {
            jobs_.push_back(print);
            queue_changed_.notify_one();
            return print;
        }
    }
    print->finish(QStringLiteral("Печать остановлена: программа завершает работу."));
    return print;
}

void TDM_PRINT::stop_worker()
{
    // The thread is moved out under the lock, so a second call finds nothing joinable; the join
    // happens outside the lock so the worker can still take it while draining the queue.
    std::thread worker;
    {
        const std::lock_guard lock(queue_mutex_);
        stopping_ = true;
        queue_changed_.notify_all();
        worker = std::move(worker_);
    }
    if (worker.joinable())
        worker.join();
}

void TDM_PRINT::worker_loop()
{
    for (;;) {
        std::shared_ptr<BackgroundPrint> print;
        {
            std::unique_lock lock(queue_mutex_);
            queue_changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Returns only when the queue is empty, so a stop request lets queued jobs finish
            // first.
            if (jobs_.empty())
                return;
            print = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // For the job's duration config() returns its copy; each job gets its own connection,
        // released after it, and without an open one the job is not run and the message becomes
        // its result.
        const PrintConfigScope scope(*print->config_);
        QSqlDatabase con = TDM_BASE::instance().connect_print();
        QString result;
        if (!con.isOpen())
            result = QStringLiteral("Нет соединения с базой данных для печати.");
        else
            result = print->job_(con);
        TDM_BASE::release_connection(con);
        print->finish(result);
    }
}
