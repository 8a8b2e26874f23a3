/*
 * Drives the program's start. run_program claims the single-instance lock, installs the touch
 * style and prompts, builds the main window and wires its signals, registers the interface screens
 * and checks the document templates. run_startup_gates then connects to the database, logs the
 * workplace in, checks the account and loads the configuration before the event loop starts. The
 * shared app_state is filled along the way: prepare_main_window sets program_dir, which the
 * template check and the launcher path read afterwards. When the loop ends, the print services
 * stop before the prompts are cleared.
 */
#include "app/startup.h"

#include "app/connect_window.h"
#include "app/disk_space.h"
#include "app/interfaces.h"
#include "app/local_settings_window.h"
#include "app/main_window.h"
#include "ui/key_bindings.h"
#include "backoffice/server_address.h"
#include "app/single_instance.h"
#include "app/splash_window.h"
#include "app/workplace_login.h"
#include "ui/window_mode.h"
#include "core/app_state.h"
#include "core/build_info.h"
#include "core/formats.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "data/workplace_identity.h"
#include "data/local_settings.h"
#include "fiscal/fiscal_operations.h"
#include "print/order_documents_print.h"
#include "print/print_queue.h"
#include "print/tdm_print.h"
#include "sales/order_store.h"
#include "hall/hall_map_window.h"
#include "kitchen/cook_window.h"
#include "kitchen/waiter_list_window.h"
#include "sales_ui/cash_window.h"
#include "sales_ui/certificate_check_window.h"
#include "sales_ui/open_sales_window.h"
#include "sales_ui/pay_window.h"
#include "ui/touch_prompts.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QMessageBox>

namespace {

// A message before any window of ours exists. Where nobody can see a window (offscreen or
// minimal platform) it goes to stderr only.
void system_message(const QString& text)
{
    // Written to stderr first, so the text is kept even when the dialog below cannot be shown.
    fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), text);
}

// The launcher lives one level up when the program sits in its "bin32" folder.
void start_launcher()
{
    QString dir = app_state.program_dir;
    // Only the first match is cut out. For example, program_dir "/opt/pos/bin32" loses its five
    // characters and becomes "/opt/pos/", and cleanPath turns that into "/opt/pos" before the
    // launcher name is appended.
    const qsizetype bin = dir.indexOf(QStringLiteral("bin32"));
    if (bin >= 0)
        dir.remove(bin, 5);
    const QString launcher = QDir::cleanPath(dir) + QStringLiteral("/quorelpos_start");
    // A failed start is only reported; confirm_account still goes on to reconnect.
    if (!QProcess::startDetached(launcher, {}))
        show_message(QStringLiteral("Ошибка при запуске файла \"") + launcher + QStringLiteral("\""));
}

QString support_text()
{
    return QStringLiteral("Поддержка: +7 (727) 000-00-00\r\n+7 (700) 000-00-00\r\nsupport@quorelpos.kz");
}

}  // namespace

bool confirm_account(TFM_CONNECT& connect_window)
{
    // Nothing to check unless the base is MySQL and both account ids are known (non-zero) and
    // differ. Local 5 with account 5 passes at once, and so does local 0 as unknown.
    if (app_state.base_type != QLatin1String("mysql") || app_state.local_account_id == 0 || app_state.account_id == 0
        || app_state.local_account_id == app_state.account_id)
        return true;
    if (ask_yes_no(QStringLiteral("Обнаружено не соответсвие данных текущего \"Аккаунта\" с данными в \"Локальной Базе\". Продолжить?")))
        return true;
    // Points the local base name at the logged-in account's database, e.g. account 7 gives a name
    // ending in "_7", before the launcher runs and the connection is retried against it.
    set_local_setting(QStringLiteral("base_name"), QStringLiteral("quorelpos_") + QString::number(app_state.account_id));
    start_launcher();
    return connect_window.connectForm();
}

void prepare_main_window(TFM_MAIN& main)
{
    resolve_server_address();
    main.set_https_visible(app_state.use_https);
    apply_window_mode(&main);

    app_state.version_text = QStringLiteral("Версия от ") + short_date_long_time_text(build_info::build_time());
    set_local_setting(QStringLiteral("local_version"), QStringLiteral("1,100"));
    // Only a start with no stored settings password gets the built-in default; a password already
    // stored is kept.
    if (get_local_setting(QStringLiteral("settings_pwd")).isEmpty())
        set_local_setting(QStringLiteral("settings_pwd"), build_info::default_settings_password());
    apply_local_switches();
    // Set before the disk check and base file name steps below; run_program also reads it for the
    // template check right after this returns.
    app_state.program_dir = QCoreApplication::applicationDirPath();

    const DiskSpace disk = check_disk_space(app_state.program_dir);
    add_log(disk.log_line);
    main.set_disk_space_warning(disk.warning, disk.low);

    resolve_base_file_name();
}

void register_sales_screens()
{
    // One lambda serves both fast-food and salon, so both open the sales window with a new order.
    const InterfaceScreen sales = [] {
        bool close_interface = false;  // the sales window is the whole interface here
        open_sales_window(sales_mode_new, close_interface);
    };
    register_interface_screen(InterfaceCode::fast_food, sales);
    register_interface_screen(InterfaceCode::salon, sales);
    // The cashier works the cash desk; the hall administrator only looks at it.
    register_interface_screen(InterfaceCode::cashier, [] { open_cash_window(true); });
    register_interface_screen(InterfaceCode::hall_admin, [] { open_cash_window(false); });
    register_interface_screen(InterfaceCode::cook, open_cook_window);
    // Workplaces that take orders on the hall map start from the map, others from the order list.
    register_interface_screen(InterfaceCode::waiter, [] {
        if (workplace_config.useTableDesign)
            (void)choose_object(QStringLiteral("of"), 0, 0);
        else
            open_waiter_list();
    });
    install_table_map();
    set_cash_report_runner([](const QString& name) { return run_report(name); });
    // A prepayment asks its amount in the payment window.
    OrderStoreHooks hooks;
    // The order table argument is ignored; the header goes to the payment window in "prePay" mode,
    // and its result is handed back to the order store.
    hooks.ask_prepayment = [](order_header_struct& header, const order_table_type&) {
        return pay_window(header, QStringLiteral("prePay"));
    };
    set_order_store_hooks(hooks);
    install_certificate_check_window();
}

QStringList missing_program_files(const QString& program_dir)
{
    QStringList missing;
    // Each template name maps to reports/<name>.tpl under program_dir. A directory of that name
    // counts as missing, since isFile is checked. An empty result means every template is present.
    for (const QString& name : document_templates) {
        const QString file = QStringLiteral("reports/") + name + QStringLiteral(".tpl");
        if (!QFileInfo(program_dir + QLatin1Char('/') + file).isFile())
            missing << file;
    }
    return missing;
}

QString missing_files_text(const QStringList& missing, const QString& program_dir)
{
    // No update server serves this build, so the files are named for whoever installs them.
    return QStringLiteral("Нехватает файлов для стабильной работы программы.\r\n") + missing.join(QStringLiteral("\r\n"))
           + QStringLiteral("\r\nСкопируйте их в папку программы ") + QDir::toNativeSeparators(program_dir)
           + QLatin1Char('.');
}

bool run_startup_gates(TFM_MAIN& main)
{
    apply_program_formats();
    // The version first shows with no details; the base type and version text are added at the
    // end, once they are known.
    main.set_version(QStringLiteral(" Quorelpos.FrontOffice.") + build_info::version(), QString());

    // The splash lives on this stack frame, so it goes away when the gates return, whatever the
    // outcome.
    TFM_LOGO splash;
    splash.show_step(QStringLiteral("Подключение к базе..."));
    TFM_CONNECT connect_window;
    if (!connect_window.connectForm())
        return false;

    splash.show_step(QStringLiteral("Авторизация в облаке..."));
    // True lets the login window appear; the splash is passed so it can be hidden before that
    // window shows.
    if (!workplace_login(TDM_BASE::instance().dbConnect(), true, &splash))
        return false;
    if (!confirm_account(connect_window))
        return false;
    splash.hide();
    get_IDAP_WPID();
    main.start_sessions();
    is_sync_workplace();

    apply_program_formats();
    // The configuration makes the registrar's driver objects through the device layers.
    install_fiscal_devices();
    // Warnings are shown one by one, but a load error is only logged and start-up goes on: the
    // watchdog is skipped and the sync schedule is told that loading failed.
    const ConfigLoadResult config = load_workplace_config();
    for (const QString& warning : config.warnings)
        show_message(warning);
    const QString config_error = config.error;
    if (config_error.isEmpty())
        TDM_BASE::instance().start_watchdog();
    else
        add_log(QStringLiteral("Конфигурация рабочего места не загружена: ") + config_error);
    main.start_sync_schedule(!config_error.isEmpty());

    // The final version text adds the build time text, the database type and the support contacts.
    main.set_version(QStringLiteral(" Quorelpos.FrontOffice.") + build_info::version(),
                     QStringLiteral(" ") + app_state.version_text + QStringLiteral("\r\n Тип базы:") + app_state.base_type
                         + QStringLiteral("\r\n\r\n") + support_text());
    ensure_key_bindings(TDM_BASE::instance().dbConnect());
    return true;
}

int run_program(QApplication& app)
{
    // Named after the executable's file name, so copies under different file names do not block
    // each other. The object stays in scope until run_program returns, which keeps the lock for
    // the whole run.
    SingleInstance instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    switch (instance.acquire()) {
    case SingleInstance::Result::acquired:
        break;
    case SingleInstance::Result::already_running:
        system_message(QStringLiteral("Программа уже запущена"));
        // Both refusals end with exit code 0 after the message.
        return 0;
    case SingleInstance::Result::failed:
        system_message(QStringLiteral("Невозможно создать мьютекс"));
        return 0;
    }

    apply_touch_style(app);
    TouchPrompts touch_prompts;
    set_prompts(&touch_prompts);

    TFM_MAIN main;
    QObject::connect(&TDM_BASE::instance(), &TDM_BASE::quit_requested, &app, [] { QCoreApplication::exit(0); });
    // The settings dialog is modal, parented to the main window, and exists only while exec runs.
    QObject::connect(&main, &TFM_MAIN::settings_requested, &main, [&main] {
        TFM_LOCAL_SETTINGS settings(&main);
        settings.exec();
    });
    QObject::connect(&main, &TFM_MAIN::exit_requested, &app, [] { QCoreApplication::exit(0); });
    prepare_main_window(main);
    install_order_documents_print();
    register_sales_screens();
    // Checked before any gate, so a missing template ends the program with code 1 before the
    // database is touched.
    const QStringList missing = missing_program_files(app_state.program_dir);
    if (!missing.isEmpty()) {
        system_message(missing_files_text(missing, app_state.program_dir));
        return 1;
    }
    if (!run_startup_gates(main))
        return 0;
    main.showMaximized();
    main.show_keypad();
    const int code = app.exec();
    // The print threads end before the objects they print with.
    stop_print_service();
    TDM_PRINT::instance().stop_worker();
    // Cleared after the print services stop, since touch_prompts lives on this stack frame and is
    // destroyed when the function returns.
    set_prompts(nullptr);
    return code;
}
