/*
 * Holds the demo account in one static Account and turns it, together with the menu, hall, printer
 * and client modules, into rows for the workstation's local tables. reference_rows() gathers the
 * reference data, hashing employee codes and action passwords on the way. workstation_rows()
 * gathers the stop list and hall-map rows. fill_local_reference_data() writes those rows directly,
 * while workstation_scripts() renders them as SQL text. insert_rows() checks every row's table and
 * columns against the schema before writing it. description() renders the plain logins, codes and
 * passwords that people and tests type.
 */
#include "demo/demo_data.h"
#include "demo/demo_clients.h"
#include "demo/demo_menu.h"
#include "demo/demo_hall.h"
#include "demo/demo_printers.h"

#include "core/password_hash.h"
#include "schema/local_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace demo {
namespace {

// A value of a workstation row written into a script. These rows hold numbers only (ids and
// flags); anything else would need quoting per dialect, so it is a mistake in the demo data.
QString sql_number(const QVariant& value)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    // Example: 125 gives "125", while a text such as a table name fails the conversion. That
    // failure trips this assertion in debug builds and becomes NULL when assertions are compiled
    // out.
    Q_ASSERT_X(ok, "workstation_scripts", "workstation rows hold whole numbers only");
    return ok ? QString::number(n) : QStringLiteral("NULL");
}

Account build_account()
{
    Account a;
    a.id = 7;
    a.name = QStringLiteral("democafe");
    a.server_version = QStringLiteral("3.2.1");
    a.point_id = 12;
    a.point_name = QStringLiteral("Демо-кафе на Набережной");
    // Distinct numbers everywhere, so that a field read from the wrong place shows.
    a.workplaces = {
        {101, QStringLiteral("kassa"), QStringLiteral("Касса 1"), QStringLiteral("demo123"), 3, 4, 5},
        {102, QStringLiteral("bar"), QStringLiteral("Бар"), QStringLiteral("demo123"), 6, 8, 9},
    };
    // Every id is 200 plus its code (211 for code 11), so the two numbers never coincide;
    // reference_rows() translates employees' codes into these ids.
    a.interfaces = {
        {201, 1, QStringLiteral("Личный кабинет")},
        {202, 2, QStringLiteral("Кассир")},
        {203, 3, QStringLiteral("Официант")},
        {204, 4, QStringLiteral("Режим продаж")},
        {205, 5, QStringLiteral("Администратор зала")},
        {206, 6, QStringLiteral("Салон")},
        {207, 7, QStringLiteral("Регистрация чеков")},
        {208, 8, QStringLiteral("Повар")},
        {211, 11, QStringLiteral("Тарификаторы")},
        {212, 12, QStringLiteral("Заявки")},
        {214, 14, QStringLiteral("Фасофка")},
    };
    // Field order: id, name, plain code, isuser, wpids, interface codes, has_rights_row,
    // rights_value, role. Employee 22 gets a rights row of zeros, 23 has isuser 0, and 26 has no
    // rights row.
    a.employees = {
        {21, QStringLiteral("Анна Администратор"), QStringLiteral("1111"), 1, {101, 102}, {2, 3, 4, 5}, true, 1,
         QStringLiteral("администратор: оба рабочих места, интерфейсы 2, 3, 4, 5, все права")},
        {22, QStringLiteral("Борис Кассир"), QStringLiteral("2222"), 1, {101}, {2}, true, 0,
         QStringLiteral("кассир: только интерфейс 2 (открывается сразу), строка прав с нулями")},
        {23, QStringLiteral("Вера Стажёр"), QStringLiteral("3333"), 0, {101}, {3}, true, 1,
         QStringLiteral("не пользователь системы (isuser 0)")},
        {24, QStringLiteral("Глеб Бармен"), QStringLiteral("4444"), 1, {102}, {4}, true, 1,
         QStringLiteral("только на втором рабочем месте (bar)")},
        {25, QStringLiteral("Дарья Менеджер"), QStringLiteral("5555"), 1, {101, 102}, {1}, true, 1,
         QStringLiteral("только интерфейс с кодом 1: нет интерфейсов для работы")},
        {26, QStringLiteral("Егор Официант"), QStringLiteral("6666"), 1, {101, 102}, {3}, false, 0,
         QStringLiteral("официант без строки прав: действия по паролям рабочего места")},
        {27, QStringLiteral("Жанна Повар"), QStringLiteral("7777"), 1, {101, 102}, {8}, true, 1,
         QStringLiteral("повар: экран повара")},
    };
    // Columns absent here stay NULL: no password is set for them.
    a.action_passwords = {
        {QStringLiteral("pwdexit"), QString()},  // set but empty: exit needs no password
        {QStringLiteral("pwdDiscount"), QStringLiteral("4321")},
        {QStringLiteral("pwdreturn"), QStringLiteral("8765")},
        {QStringLiteral("pwdorderunlock"), QStringLiteral("1357")},
        {QStringLiteral("pwdChangePrice"), QStringLiteral("2468")},
    };
    // Also serves as the point's slipclientid; client_rows() uses ids 42 to 48, so 41 does not
    // collide.
    a.cash_client_id = 41;
    a.cash_client_name = QStringLiteral("Наличный расчёт");
    a.pointurv_id = 51;
    a.pointurv_location = 52;
    return a;
}

// An invalid QVariant, which insert_rows() binds as SQL NULL.
QVariant null_value() { return QVariant(); }

}  // namespace

const Account& account()
{
    // Built on first use and kept for the program's life, so pointers from find_workplace() and
    // find_employee() stay valid; C++ makes this first initialization thread-safe.
    static const Account a = build_account();
    return a;
}

QString full_login(const Workplace& workplace) { return workplace.login + QLatin1Char('.') + account().name; }

const Workplace* find_workplace(const QString& login)
{
    // Exact, case-sensitive match on the part before the dot. Returns nullptr for an unknown
    // login, and the first match wins.
    for (const Workplace& w : account().workplaces)
        if (w.login == login)
            return &w;
    return nullptr;
}

const Employee* find_employee(const QString& code)
{
    // Returns the first employee whose plain code matches exactly, or nullptr.
    for (const Employee& e : account().employees)
        if (e.code == code)
            return &e;
    return nullptr;
}

QList<Row> reference_rows()
{
    const Account& a = account();
    QList<Row> rows;

    // cashid 1 and slipid 2 are the cash and card ids of payment_type_rows(), and
    // cumulativeTypePay is its deposit id 3. Both cashclientid and slipclientid name the cash
    // client.
    QVariantMap point{
        {"id", a.point_id},
        {"name", a.point_name},
        {"nameForPrint", a.point_name},
        {"infostring", QStringLiteral("Спасибо за визит!")},
        {"useFR", 0},
        {"menuid", 1},
        {"cashid", 1},
        {"slipid", 2},
        {"cashclientid", a.cash_client_id},
        {"slipclientid", a.cash_client_id},
        {"servicepercent", 10},
        {"useservicepercent", 0},
        {"printsubordinfastfood", 1},
        {"printsubord", 1},
        {"printorder", 1},
        {"printorderpay", 1},
        {"zreportonclose", 1},
        {"doNotUseMenuDesign", 0},
        {"askCount", 0},
        {"uselocation", 1},
        {"usechoosetable", 0},
        {"askguestcount", 0},
        {"waitercantakepayment", 0},
        {"useCumulativeSystem", 0},
        {"useChangePrice", 1},
        {"delete_orders", 0},
        {"useTableDesign", 1},
        {"SearchInMenu", 1},
        {"warehouseid", 1},
        {"with_gifts", 0},
        {"giftpaytype", 0},
        {"warn_about_remains", 0},
        {"blockZeroSale", 0},
        {"alwaysUseNote", 0},
        {"old_price_id", 0},
        {"jTimeStart", QStringLiteral("2024-01-01 08:00:00")},
        {"jTimeEnd", QStringLiteral("2024-01-01 23:00:00")},
        {"useURV", 0},
        {"idpointurv", a.pointurv_id},
        {"sell_price_id", 1},
        {"rememberAboutDiscount", 0},
        {"switchOffCompAfterClose", 0},
        {"cash_can_change_order", 1},
        {"defaultFolderDuringAddClient", 0},
        {"buy_price_id", 2},
        {"choose_price_type_front", 0},
        {"not_allow_negative_remains_sale", 0},
        {"allowdividepaytype", 1},
        {"cumulativeTypePay", deposit_pay_type},
    };
    // Only keys present in action_passwords become columns. An empty password is stored as an
    // empty string without hashing, while a column missing from the map stays NULL.
    for (auto it = a.action_passwords.cbegin(); it != a.action_passwords.cend(); ++it)
        point.insert(it.key(), it.value().isEmpty() ? QStringLiteral("") : action_password_hash(it.value()));
    rows.append({QStringLiteral("s_automated_point"), point});

    // Unlike the regular clients from client_rows(), this row carries no shtrih, parentid, isgroup
    // or mark_deleted.
    rows.append({QStringLiteral("s_clients"),
                 {{"id", a.cash_client_id},
                  {"name", a.cash_client_name},
                  {"address", QStringLiteral("")},
                  {"phone", QStringLiteral("")},
                  {"search_client_name", a.cash_client_name.toUpper()},
                  {"search_client_phone", QStringLiteral("")},
                  {"search_client_address", QStringLiteral("")}}});

    rows.append({QStringLiteral("s_pointurv"),
                 {{"id", a.pointurv_id}, {"name", QStringLiteral("Вход персонала")}, {"id_location", a.pointurv_location}}});

    for (const Interface& i : a.interfaces)
        rows.append({QStringLiteral("s_interfaces"), {{"id", i.id}, {"value", i.code}, {"name", i.name}}});

    // Looked up once; if the schema lacks this table, no employee gets a rights row.
    const schema::Table* rights = schema::find_table(QStringLiteral("t_employee_front_rights"));
    // Link ids run on across employees: employee 21's two workplaces get 1 and 2, and employee
    // 22's workplace gets 3.
    int link_id = 1;
    int interface_link_id = 1;
    for (const Employee& e : a.employees) {
        rows.append({QStringLiteral("s_employee"),
                     {{"id", e.id},
                      {"name", e.name},
                      {"password", employee_code_hash(e.code)},
                      {"mark_deleted", 0},
                      {"isuser", e.isuser},
                      {"isonline", 0},
                      {"lastaction", null_value()}}});
        for (int wpid : e.workplaces)
            rows.append({QStringLiteral("t_employee_workplace"), {{"id", link_id++}, {"employeeid", e.id}, {"wpid", wpid}}});
        for (int code : e.interface_codes) {
            // Translates an interface code into its s_interfaces id (code 3 gives 203). An unknown
            // code leaves 0, and if several interfaces share a code the last one wins.
            int interface_id = 0;
            for (const Interface& i : a.interfaces)
                if (i.code == code)
                    interface_id = i.id;
            rows.append({QStringLiteral("t_employee_interface"),
                         {{"id", interface_link_id++}, {"employeeid", e.id}, {"rollid", interface_id}}});
        }
        if (e.has_rights_row && rights) {
            // Each column the schema lists for the table, except empid, is then set to
            // rights_value.
            QVariantMap r{{"id", e.id}, {"empid", e.id}};
            for (const schema::Column& c : rights->columns)
                if (c.name != QLatin1String("empid"))
                    r.insert(c.name, e.rights_value);
            rows.append({QStringLiteral("t_employee_front_rights"), r});
        }
    }
    // The other modules' rows follow; the menu and client rows take the point id for their links
    // to the point.
    rows.append(menu_rows(a.point_id));
    rows.append(client_rows(a.point_id));
    rows.append(payment_type_rows());
    rows.append(printer_rows());
    rows.append(hall_rows());
    return rows;
}

QString insert_rows(QSqlDatabase& db, const QList<Row>& rows)
{
    // One query object is re-prepared for each statement. The first failure returns at once and
    // leaves the earlier rows written.
    QSqlQuery q(db);
    for (const Row& row : rows) {
        const schema::Table* table = schema::find_table(row.table);
        // Table and column names are checked against the schema before any SQL runs for that row,
        // so only schema names reach the statement text.
        if (!table)
            return QStringLiteral("unknown table ") + row.table;
        QStringList columns;
        QStringList marks;
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            if (!table->has_column(it.key()))
                return QStringLiteral("unknown column %1.%2").arg(row.table, it.key());
            columns << it.key();
            marks << QStringLiteral("?");
        }
        // Deleting by id first turns the insert into a replacement, so writing the same rows twice
        // leaves one copy. A row without an id binds NULL, which matches nothing, so only the
        // INSERT applies.
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE id=?").arg(table->name));
        q.addBindValue(row.values.value(QStringLiteral("id")));
        if (!q.exec())
            return row.table + QStringLiteral(": ") + q.lastError().text();
        // Columns and bound values come from two walks over the same QVariantMap in key order, so
        // each value meets its own column.
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table->name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
            q.addBindValue(it.value());
        if (!q.exec())
            return row.table + QStringLiteral(": ") + q.lastError().text();
    }
    // An empty string means every row was written.
    return {};
}

// These rows stay out of reference_rows(); they reach a workstation through
// fill_local_reference_data() or workstation_scripts().
QList<Row> workstation_rows() { return stop_list_rows(account().point_id) + hall_map_rows(); }

QList<DataScript> workstation_scripts()
{
    QList<DataScript> out;
    for (const Row& row : workstation_rows()) {
        QStringList columns;
        QStringList values;
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            // The id is left out so that the workstation numbers the row itself.
            if (it.key() == QLatin1String("id"))
                continue;
            columns << it.key();
            values << sql_number(it.value());
        }
        // Example: table 101's placement becomes INSERT OR IGNORE INTO t_object_design
        // (object_h,object_shape,object_w,objectid,status,x,y) VALUES (100,0,100,101,0,10,125).
        // The columns come in QMap key order.
        const QString sqlite = QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                   .arg(row.table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        // Joining with a backtick-comma-backtick inside the outer pair quotes each name
        // separately, for example `object_h`,`object_shape`.
        const QString mysql = QStringLiteral("INSERT IGNORE INTO `%1` (`%2`) VALUES (%3)")
                                  .arg(row.table, columns.join(QStringLiteral("`,`")), values.join(QLatin1Char(',')));
        out.append({sqlite, mysql});
    }
    return out;
}

QString fill_local_reference_data(QSqlDatabase& db, const QString& base_type)
{
    // The base type is only validated; the same rows are written for every accepted type.
    if (schema::normalized_base_type(base_type).isEmpty())
        return QStringLiteral("unknown base type: ") + base_type;
    // If the driver cannot open a transaction, the rows are written without one, and rows written
    // before an error stay.
    const bool in_transaction = db.transaction();
    // Workstation rows go in here with their ids, unlike the scripts, which leave ids to the
    // workstation.
    const QString error = insert_rows(db, reference_rows() + workstation_rows());
    if (in_transaction) {
        if (error.isEmpty())
            db.commit();
        else
            db.rollback();
    }
    return error;
}

// Covers the account, each workplace with its full login and plain password, then employee codes,
// action passwords, client cards, payment types and certificate instances.
QString description()
{
    const Account& a = account();
    QStringList lines;
    lines << QStringLiteral("Аккаунт %1 (id %2), торговая точка \"%3\" (id %4)")
                 .arg(a.name)
                 .arg(a.id)
                 .arg(a.point_name)
                 .arg(a.point_id);
    for (const Workplace& w : a.workplaces)
        lines << QStringLiteral("  рабочее место \"%1\" (wpid %2): логин %3, пароль %4")
                     .arg(w.name)
                     .arg(w.id)
                     .arg(full_login(w), w.password);
    for (const Employee& e : a.employees)
        lines << QStringLiteral("  код %1: %2 — %3").arg(e.code, e.name, e.role);
    // An empty action password is shown as one that is not asked for, rather than as a blank.
    for (auto it = a.action_passwords.cbegin(); it != a.action_passwords.cend(); ++it)
        lines << QStringLiteral("  пароль действия %1: %2")
                     .arg(it.key(), it.value().isEmpty() ? QStringLiteral("(пустой — не спрашивается)") : it.value());
    for (const DemoClient& c : demo_clients())
        lines << QStringLiteral("  карта клиента %1: %2 — %3").arg(c.card, c.name, c.scheme);
    // Reads id and name back from the built rows and marks the row whose id equals
    // deposit_pay_type.
    for (const Row& type : payment_type_rows())
        lines << QStringLiteral("  вид оплаты %1: %2%3")
                     .arg(type.values.value(QStringLiteral("id")).toInt())
                     .arg(type.values.value(QStringLiteral("name")).toString(),
                          type.values.value(QStringLiteral("id")).toInt() == deposit_pay_type
                              ? QStringLiteral(" (с депозита клиента)")
                              : QString());
    // Any state other than "new" is described as sold and accepted with card 7700003, the card of
    // client 44.
    for (const DemoCertificate& c : demo_certificates())
        lines << QStringLiteral("  сертификат (тип %1), штрих-код %2: %3")
                     .arg(c.certificate_id)
                     .arg(c.barcode,
                          c.state == QLatin1String("new") ? QStringLiteral("для продажи (\"Подарочный сертификат 10000\")")
                                                          : QStringLiteral("продан, принимается по карте 7700003"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace demo
