// quorelpos_screens <folder>: renders the windows offscreen to PNG files so their look can be
// reviewed without a display.
#include "app/connect_window.h"
#include "app/local_settings_window.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/workplace_login.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "demo/demo_data.h"
#include "demo/demo_menu.h"
#include "demo/demo_printers.h"
#include "hall/hall_map_window.h"
#include "hall/hall_objects.h"
#include "hall/object_size_dialog.h"
#include "sales/combo_picks.h"
#include "sales/line_notes.h"
#include "data/shift.h"
#include "sales/order_store.h"
#include "kitchen/cook_window.h"
#include "kitchen/ready_dishes_window.h"
#include "kitchen/waiter_list_window.h"
#include "sales_ui/cash_window.h"
#include "sales_ui/certificate_check_window.h"
#include "sales_ui/choose_record_dialog.h"
#include "sales_ui/combo_window.h"
#include "sales_ui/divide_pay_form.h"
#include "sales_ui/move_items_window.h"
#include "sales_ui/order_note_window.h"
#include "sales_ui/order_options_window.h"
#include "sales_ui/pay_form.h"
#include "sales_ui/reload_order_window.h"
#include "sales_ui/return_window.h"
#include "sales_ui/sales_window.h"
#include "sales_ui/select_employee_window.h"
#include "sales_ui/split_order_window.h"
#include "schema/local_schema.h"
#include "tools/demo_windows.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <memory>

namespace {

// Output folder, set once in main before any `save` call.
QString out_dir;

void save(QWidget* w, const QString& name, QSize size = {})
{
    // An invalid (default) size leaves the window at its own size.
    if (size.isValid())
        w->resize(size);
    w->show();
    // Lets the pending show and resize events lay the window out before it is grabbed.
    QApplication::processEvents();
    const QString file = out_dir + '/' + name + ".png";
    if (!w->grab().save(file))
        qWarning("cannot write %s", qPrintable(file));
    // Hiding after the grab keeps only one window shown at a time.
    w->hide();
}

// The demo's "Комбо обед" with a pastry picked, the soups' notes in the pick list and an order
// comment being typed.
void save_combo_and_note_windows(const QSqlDatabase& db)
{
    QList<combo_group> groups;
    load_combo_groups(db, 181, groups);
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        // A fresh window for each size, so the clicks below start from the same state for both
        // screenshots.
        TFM_COMBO combo(QStringLiteral("Комбо обед"), groups, {});
        // The clicks happen before `save`, so the image shows the window after the selection.
        combo.findChild<QPushButton*>(QStringLiteral("btn_group_1"))->click();
        combo.findChild<QPushButton*>(QStringLiteral("btn_choice_0"))->click();
        save(&combo, QStringLiteral("combo_%1x%2").arg(size.width()).arg(size.height()), size);
    }
    record_set notes;
    read_prepared_notes(db, 131, true, notes);
    TFM_MULTIPLE_CHOOSE_DISC_ITEM list(notes, {QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("Примечание"),
                                               QStringLiteral("№"), {}, {}});
    save(&list, QStringLiteral("pick_list_notes"));
    TFM_ORDER_NOTE note(QStringLiteral("Комментарий к счету"), QStringLiteral("Курьер к 18:00\r\nбез звонка"));
    save(&note, QStringLiteral("order_note"), QSize(1000, 700));
}

// The payment window with 2 000 typed for a bill of 1 250, and the mixed-payment window with 600
// in cash and 500 by card entered for 1 000. Both keep their own size on either screen.
void save_payment_windows()
{
    const QList<payment_type> types = read_payment_types();  // the demo point's
    // These globals are set before the windows are constructed.
    workplace_config.slip_id = 2;
    workplace_config.allowdividepaytype = 1;
    order_header_struct bill;
    bill.total_sum = 1250;
    TFM_PAY_FORM pay(bill, QStringLiteral("pay"), types);
    pay.findChild<QLineEdit*>(QStringLiteral("edt_result"))->setText(QStringLiteral("2000"));
    save(&pay, QStringLiteral("pay_window"));

    // The entries are added in order: 600 with the initial type, then `btn_type_2` switches the
    // type before 500 is added. Swapping the steps would put both sums under one type.
    TFM_DIVIDE_PAY divide(1000, types, 0, 0);
    auto* amount = divide.findChild<QLineEdit*>(QStringLiteral("edt_sum"));
    auto* add = divide.findChild<QPushButton*>(QStringLiteral("btn_add"));
    amount->setText(QStringLiteral("600"));
    add->click();
    divide.findChild<QPushButton*>(QStringLiteral("btn_type_2"))->click();
    amount->setText(QStringLiteral("500"));
    add->click();
    save(&divide, QStringLiteral("pay_divide"));
}

// Declared ahead because save_cash_desk calls it before its definition.
void save_order_change_windows();

// A saved order of count "Капучино" by the employee in the open shift; 0 when it was not saved
// (a screenshot then only shows fewer orders).
int save_cappuccino_order(int employee_id, int count, int guests)
{
    order_header_struct h;
    // Takes the shift opened by `open_change`; save_cash_desk opens it before the first call.
    h.change_id = int(get_change_id());
    h.employee_id = employee_id;
    h.client_id = workplace_config.cash_client_id;
    h.guest_count = guests;
    h.idap = app_state.idap;
    h.wpid = app_state.wpid;
    order_table_struct line;
    line.pos_id = line.item_id = 146;
    line.item_name = line.prot_item_name = QStringLiteral("Капучино");
    line.count = count;
    line.price = 900;
    order_table_type lines{line};
    // The header totals are computed from the lines before saving.
    recalc_order(h, lines);
    // If the transaction cannot begin, or the commit fails, the function returns 0 rather than an
    // id.
    if (!begin_transaction())
        return 0;
    const int id = TDM_WORK_BASE::instance().save_to_base(h, lines).id;
    return commit_transaction() ? id : 0;
}

// The cash desk over a shift of demo orders in every state, as the cashier and as the hall
// administrator see it, and the employee choice.
void save_cash_desk()
{
    open_change();
    struct demo_order {
        int printed, closed, employee;
        double prepaid;
        int payment;
    };
    // Fields are printed, closed, employee, prepaid and payment. They are written by the UPDATE
    // after the save, because the save itself does not take them; an id of 0 makes that UPDATE
    // match no row.
    for (const demo_order& o : {demo_order{0, 0, 21, 0, 0}, demo_order{0, 0, 21, 500, 0}, demo_order{1, 0, 22, 0, 0},
                                demo_order{1, 1, 22, 0, 1}, demo_order{1, 0, 0, 0, 0}, demo_order{1, 1, 21, 0, 2}}) {
        const int id = save_cappuccino_order(o.employee, 2, 1);
        QSqlQuery q(TDM_BASE::instance().dbConnect());
        q.prepare(QStringLiteral("UPDATE d_order SET printed=?,closed=?,sumfromclient=?,paymentid=? WHERE id=?"));
        for (const QVariant& v : QVariantList{o.printed, o.closed, o.prepaid, o.payment, id})
            q.addBindValue(v);
        q.exec();
    }
    app_state.interface_code = code_value(InterfaceCode::cashier);
    workplace_config.use_FR = 1;
    // Full and view modes at two sizes give four images, for example cash_desk_1920x1080 and
    // cash_desk_view_1024x768.
    for (const bool full : {true, false}) {
        for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
            TFM_CASH desk;
            desk.set_full_mode(full);
            desk.resize(size);
            desk.show();
            // The window is shown and laid out before the filter button is clicked.
            QApplication::processEvents();
            desk.findChild<QPushButton*>(QStringLiteral("btn_filter_all"))->click();
            save(&desk, QStringLiteral("%1_%2x%3").arg(full ? "cash_desk" : "cash_desk_view").arg(size.width()).arg(size.height()),
                 size);
        }
    }
    TFM_MORE_OPTIONS options(std::nullopt, true, [] {});
    save(&options, QStringLiteral("order_options"));
    QList<employee_choice> employees;
    read_employee_choices(employees);
    TFM_SELECT_EMPLOYEE choice(employees);
    save(&choice, QStringLiteral("select_employee"));
    // Runs here so these windows see the orders just saved in this shift.
    save_order_change_windows();
}

// The split, move, return and reload windows over the cash desk's demo orders.
void save_order_change_windows()
{
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // The first order that is neither printed, closed nor prepaid, which among the cash desk's six
    // is the first one. The id is 0 when no row matches.
    q.exec(QStringLiteral("SELECT id FROM d_order WHERE closed=0 AND printed=0 AND sumfromclient=0 ORDER BY id"));
    const int open_order = q.next() ? q.value(0).toInt() : 0;
    TFM_DIV_ORDER split(open_order);
    save(&split, QStringLiteral("split_order"), QSize(1024, 768));
    TFM_MOVE_ITEMS move(open_order, int(get_change_id()));
    save(&move, QStringLiteral("move_items_choice"), QSize(1024, 768));
    // The second step is captured only when the first step lists at least one order to move into.
    if (auto* orders = move.findChild<QTableWidget*>(QStringLiteral("grid_orders")); orders && orders->rowCount() > 0) {
        orders->selectRow(0);
        move.findChild<QPushButton*>(QStringLiteral("btn_next"))->click();
        save(&move, QStringLiteral("move_items"), QSize(1024, 768));
    }
    TFM_RETURN return_window;
    save(&return_window, QStringLiteral("return_search"), QSize(1024, 768));
    TFM_RELOAD_ORDER reload;
    save(&reload, QStringLiteral("reload_order"));
}

// The kitchen over three table orders of the waiter: dishes just ordered, due soon and late, one
// being cooked; the cook screen, the waiters' ready-dish screen and the waiter's order list.
void save_kitchen_screens()
{
    struct dish {
        int item;
        const char* name;
        int minutes_ago;
        int stage;
    };
    const QList<QList<dish>> orders{
        {{112, "Плов", 2, 0}, {101, "Шашлык", 3, 0}, {141, "Қымыз", 3, 0}},
        {{111, "Лагман", 17, 0}, {121, "Салат", 14, 1}},
        {{101, "Шашлык", 40, 0}, {112, "Плов", 35, 0}},
    };
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    for (const QList<dish>& dishes : orders) {
        order_header_struct h;
        h.change_id = int(get_change_id());
        h.employee_id = 21;
        h.guest_count = 2;
        h.idap = app_state.idap;
        h.wpid = app_state.wpid;
        order_table_type lines;
        for (const dish& d : dishes) {
            order_table_struct line;
            line.pos_id = line.item_id = d.item;
            line.item_name = line.prot_item_name = QString::fromUtf8(d.name);
            line.count = 1;
            line.price = 1000;
            // Item 141 goes to the bar division and the others to the kitchen, so the screens get
            // dishes from both.
            line.division_id = d.item == 141 ? demo::bar_division : demo::kitchen_division;
            lines.append(line);
        }
        recalc_order(h, lines);
        // A failed transaction stops here, leaving later orders unsaved; the screens below are
        // then skipped too.
        if (!begin_transaction())
            return;
        const int id = TDM_WORK_BASE::instance().save_to_base(h, lines).id;
        if (!commit_transaction())
            return;
        for (const dish& d : dishes) {
            q.prepare(QStringLiteral("UPDATE t_order SET dt=?,coocked=? WHERE orderid=? AND itemid=?"));
            // Backdates each line by minutes_ago; for example, Лагман at 17 gets a time 17 minutes
            // before the current time, and stage is written to `coocked`.
            for (const QVariant& v : QVariantList{sql_datetime(current_time().addSecs(-60 * d.minutes_ago)),
                                                  d.stage, id, d.item})
                q.addBindValue(v);
            q.exec();
        }
    }
    app_state.employee_id = 21;
    app_state.employee_name = QStringLiteral("Анна Администратор");
    TDM_BASE::instance().checkConfigTable({}, QStringLiteral("sqlite"));  // the options live there
    set_option(QStringLiteral("of_full_mode"), QStringLiteral("1"));
    set_local_setting(QStringLiteral("more_data_in_of"), QStringLiteral("1"));
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        TFM_COOK cook;
        save(&cook, QStringLiteral("cook") + suffix, size);
        TFM_COOCKED ready;
        save(&ready, QStringLiteral("ready_dishes") + suffix, size);
        TFM_OF waiter;
        save(&waiter, QStringLiteral("waiter_list") + suffix, size);
    }
}

// The demo cafe's main hall with the kitchen's three orders of the waiter on two tables ("(№ 2,3)")
// and a cashier's order on another: the waiter's map, the designer with a table chosen, and the
// table settings.
void save_hall_maps()
{
    QList<int> orders;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // The three newest open orders of employee 21 are the kitchen's, saved after the cash desk
    // ones. Prepending restores ascending id order.
    q.exec(QStringLiteral("SELECT id FROM d_order WHERE closed=0 AND employeeid=21 ORDER BY id DESC LIMIT 3"));
    while (q.next())
        orders.prepend(q.value(0).toInt());
    // Missing orders skip the whole hall capture rather than show a partial map.
    if (orders.size() < 3)
        return;
    const int cashier_order = save_cappuccino_order(22, 4, 4);
    if (cashier_order == 0)
        return;
    // Links the first order alone to object 101, the next two to 103, and the cashier's order to
    // 105.
    link_order_to_object(101, orders.at(0), link_action::add);
    link_order_to_object(103, orders.at(1), link_action::add);
    link_order_to_object(103, orders.at(2), link_action::add);
    link_order_to_object(105, cashier_order, link_action::add);

    // Switched on only for these windows and off again at the end.
    workplace_config.use_location = 1;
    app_state.employee_id = 21;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        TFM_OBJECT_DESIGN map(QStringLiteral("of"), 0, 0);
        save(&map, QStringLiteral("hall_map") + suffix, size);
        TFM_OBJECT_DESIGN designer(QStringLiteral("create"), 0, 0);
        save(&designer, QStringLiteral("hall_designer") + suffix, size);
        // Shown at the target size before entering design mode, so the click below lands on a
        // laid-out button.
        designer.resize(size);
        designer.show();
        designer.findChild<QPushButton*>(QStringLiteral("btn_design_mode"))->click();
        if (QPushButton* table = designer.get_object_by_tag(102)) {  // chosen, as by a press
            const QPointF at(10, 10);
            // A press then a release at (10,10) inside the button. The release carries no held
            // buttons, as a real one would.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent press(type, at, table->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(table, &press);
            }
        }
        save(&designer, QStringLiteral("hall_designer_on") + suffix, size);
    }
    object_placement p;
    read_object_placement(205, p);  // "Беседка" of the veranda, the round one
    p.name = QStringLiteral("Беседка");  // the designer names it as the back office does
    TFM_OBJECT_SIZE settings(p);
    save(&settings, QStringLiteral("table_settings"));
    workplace_config.use_location = 0;
}

// The sales window of the demo cafe with an order of a few lines, one of them put aside.
void save_sales_windows()
{
    // The database lives in this temporary folder and is removed when the function returns.
    QTemporaryDir program;
    app_state.program_dir = program.path();
    app_state.base_file_name = QStringLiteral("screens.db");
    // Without a database, every later capture in this function is skipped.
    if (!TDM_BASE::instance().connectToDB(QStringLiteral("sqlite")))
        return;
    QSqlDatabase db = TDM_BASE::instance().dbConnect();
    schema::create_local_schema(db, QStringLiteral("sqlite"));
    demo::fill_local_reference_data(db, QStringLiteral("sqlite"));
    app_state.idap = demo::account().point_id;
    app_state.wpid = demo::account().workplaces.at(0).id;
    app_state.employee_id = 21;
    app_state.employee_name = QStringLiteral("Анна Администратор");
    app_state.interface_code = code_value(InterfaceCode::fast_food);
    workplace_config.no_menu = true;
    workplace_config.few_orders = 1;
    workplace_config.cash_client_id = demo::account().cash_client_id;
    // One store of put-aside orders shared by all the sales windows.
    MemoryDeferredOrders deferred;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        TFM_SALES w(deferred);
        w.init_form();
        w.show_btns();
        w.resize(size);
        w.show();
        QApplication::processEvents();
        SalesOrder& order = w.order();
        order.item_bar_code(QStringLiteral("4870001000028"), lookup_kind::barcode);
        // Switching to the last tab leaves the first scanned item in its own order.
        order.change_tab(int(order.tabs().size()) - 1);  // put aside, start another
        for (const char* code : {"146", "112", "121", "145"})
            order.item_bar_code(QString::fromLatin1(code), lookup_kind::code);
        order.item_bar_code(demo::demo_weight_label, lookup_kind::barcode);
        save(&w, QStringLiteral("sales_%1x%2").arg(size.width()).arg(size.height()), size);
    }
    // The waiter's window: the order is saved with "Назад" or pre-billed with "Печать счета".
    app_state.interface_code = code_value(InterfaceCode::waiter);
    // Each sales window is built after the globals it depends on are set.
    workplace_config.few_orders = 0;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        TFM_SALES w(deferred);
        w.init_form();
        w.show_btns();
        for (const char* code : {"146", "112"})
            w.order().item_bar_code(QString::fromLatin1(code), lookup_kind::code);
        save(&w, QStringLiteral("sales_waiter_%1x%2").arg(size.width()).arg(size.height()), size);
    }
    save_combo_and_note_windows(db);
    save_payment_windows();
    save_cash_desk();
    save_kitchen_screens();
    save_hall_maps();
    // Disconnects before `program` goes out of scope and deletes the database file.
    TDM_BASE::instance().disconnectDB();
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;  // the windows read settings; keep the user's own out of it
    // Must precede QApplication, so settings read during startup come from the empty folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // The first argument is the output folder; out/screens is used when none is given.
    out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out/screens");
    QDir().mkpath(out_dir);
    // The style is applied before any window exists, so every capture uses it.
    apply_touch_style(app);

    app_state.use_https = true;
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        TFM_MAIN main;
        main.set_https_visible(true);
        main.set_version(" Quorelpos.FrontOffice.1.0.0.1",
                         " Версия от 14.12.2026 9:00:00\r\n Тип базы:sqlite\r\n\r\nПоддержка: +7 (727) 000-00-00");
        save(&main, QStringLiteral("main_%1x%2").arg(size.width()).arg(size.height()), size);
        TFM_MAIN syncing;
        syncing.show_identity("Демо-кафе на Набережной", "Касса 1");
        syncing.set_indicator_visible(true);
        syncing.set_indicator_text("Удаление чеков из прошлых смен");
        syncing.set_last_sync("  Данные получены:    14.12.2026 9:00:00\n  Данные отправлены: НЕТ ДАННЫХ\n");
        save(&syncing, QStringLiteral("main_sync_%1x%2").arg(size.width()).arg(size.height()), size);
        syncing.set_indicator_visible(false);
        // The indicator is hidden first, so this image shows the error alone.
        syncing.show_auth_error();
        save(&syncing, QStringLiteral("main_no_internet_%1x%2").arg(size.width()).arg(size.height()), size);
        main.set_disk_space_warning("Места на диске / осталось меньше 3 гб. Рекомендуется скопировать программу на другой диск!", true);
        for (int i = 0; i < 12; ++i)
            add_log(QStringLiteral("Сообщение программы номер %1").arg(i));
        // The log is filled before it is opened, so the capture shows the twelve messages.
        main.toggle_log();
        save(&main, QStringLiteral("main_log_%1x%2").arg(size.width()).arg(size.height()), size);
        TFM_MAIN choice;
        choice.set_https_visible(true);
        choice.show_identity("Демо-кафе на Набережной", "Касса 1");
        choice.construct_interface({{2, "Кассир", 21, "Анна"}, {3, "Официант", 21, "Анна"}, {4, "Режим продаж", 21, "Анна"},
                                  {5, "Администратор зала", 21, "Анна"}});
        save(&choice, QStringLiteral("main_interfaces_%1x%2").arg(size.width()).arg(size.height()), size);
    }

    // Built with a default, unopened database handle.
    TFM_LOGIN login(QSqlDatabase{});
    save(&login, "login");

    TFM_CONNECT connect_window;
    // The same window is captured twice, once with each database item selected.
    connect_window.select_base_item(0);
    save(&connect_window, "connect_mysql", QSize(1024, 768));
    connect_window.select_base_item(1);
    save(&connect_window, "connect_sqlite", QSize(1024, 768));

    TFM_LOCAL_SETTINGS settings;
    save(&settings, "local_settings");
    // Scrolled down to the fiscal registrar's rows.
    settings.show();
    settings.findChild<QScrollArea*>()->ensureWidgetVisible(settings.findChild<QWidget*>(QStringLiteral("btn_create_micro")));
    save(&settings, "local_settings_fiscal");
    // The margins (50, 200) keep the target button well inside the viewport instead of at its
    // edge.
    settings.findChild<QScrollArea*>()->ensureWidgetVisible(settings.findChild<QWidget*>(QStringLiteral("btn_test_print_default_printer")), 50, 200);
    save(&settings, "local_settings_printers");
    TFM_LOGO splash;
    save(&splash, "splash");
    // A gift certificate's barcode scanned, before "Принять".
    TFM_CERTIFICATE_CHECK certificate(QStringLiteral("sale"), 1);
    certificate.findChild<QLineEdit*>(QStringLiteral("edt_bar_code"))->setText(QStringLiteral("9900000010001"));
    save(&certificate, "certificate_check");

    save_sales_windows();

    for (const DemoWindow& demo : demo_windows()) {
        // Each demo window is owned here and deleted right after its capture.
        std::unique_ptr<QWidget> w(demo.make());
        save(w.get(), demo.name);
    }
    return 0;
}
