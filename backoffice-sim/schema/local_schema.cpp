/*
 * Holds the single definition of the workstation's local tables and turns it into SQL for SQLite
 * or MySQL. build_tables lists the start-up, login, session and journal tables here and then
 * appends the menu, order and print areas from their own files. local_tables builds that list
 * once, and every other function reads it. The version numbers on tables and columns drive
 * structure_scripts, which emits CREATE TABLE or ALTER TABLE ... ADD COLUMN statements above a
 * given version, sorted by version. create_local_schema ignores versions: it inspects a live
 * database, creates the tables it lacks and adds the columns its tables lack.
 */
#include "schema/local_schema.h"
#include "schema/table_blocks.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace schema {
namespace {

// One block per table. A new table takes its area's next free version (table_blocks.h); a column
// added to an existing table gets .added_in(that version) instead of a new block.
QList<Table> build_tables()
{
    // Append order is the definition order that schema_sql and create_local_schema follow.
    // Versions need not ascend along the list, because the script builders sort by version.
    QList<Table> t;

    // Settings of a trading point as the back office configures it; the workplace configuration
    // reads one row by the point id, the action password checks read its pwd* columns (hashes).
    t.append({QStringLiteral("s_automated_point"), 1, Key::ServerId, {
        text("name", 255),
        flag("useFR"),
        integer("menuid").def("0"),
        integer("cashid").def("0"),
        integer("slipid").def("0"),
        integer("cashclientid").def("0"),
        integer("slipclientid").def("0"),
        integer("servicepercent").def("0"),
        flag("useservicepercent"),
        flag("printsubordinfastfood"),
        flag("printsubord"),
        flag("printorder"),
        flag("printorderpay"),
        flag("zreportonclose"),
        flag("doNotUseMenuDesign"),
        flag("askCount"),
        flag("uselocation"),
        flag("usechoosetable"),
        flag("askguestcount"),
        flag("waitercantakepayment"),
        flag("useCumulativeSystem"),
        flag("useChangePrice"),
        flag("delete_orders"),
        flag("useTableDesign"),
        flag("SearchInMenu"),
        integer("warehouseid").def("0"),
        flag("with_gifts"),
        integer("giftpaytype").def("0"),
        flag("warn_about_remains"),
        flag("blockZeroSale"),
        flag("alwaysUseNote"),
        integer("old_price_id").def("0"),
        datetime("jTimeStart"),
        datetime("jTimeEnd"),
        flag("useURV"),
        integer("idpointurv").def("0"),
        integer("sell_price_id").def("0"),
        flag("rememberAboutDiscount"),
        flag("switchOffCompAfterClose"),
        flag("cash_can_change_order"),
        integer("defaultFolderDuringAddClient").def("0"),
        integer("buy_price_id").def("0"),
        flag("choose_price_type_front"),
        flag("not_allow_negative_remains_sale"),
        flag("allowdividepaytype"),
        integer("cumulativeTypePay").def("0").added_in(93),  // the payment type that pays from the deposit
        text("pwdexit", 255),
        text("pwdChangePrice", 255),
        text("pwdDivide", 255),
        text("pwdreturn", 255),
        text("pwdStopList", 255),
        text("pwdorderunlock", 255),
        text("pwdReportItogoviyReport", 255),
        text("pwdDiscount", 255),
        text("pwdservicepercent", 255),
        text("pwdclient", 255),
        text("pwdDeleteFromOrder", 255),
        text("pwdrefuse", 255),
        text("pwdReportAktReal", 255),
        text("pwdReportRemains", 255),
        text("pwdReportMaterial", 255),
        text("nameForPrint", 255),  // heading of printed bills
        long_text("infostring"),    // closing line of printed bills
    }});

    // The added_in columns reach a workstation whose s_clients was created at version 2 as
    // separate ADD COLUMN statements at 80 to 83.
    t.append({QStringLiteral("s_clients"), 2, Key::ServerId, {
        text("name", 255),
        text("address", 255),
        text("phone", 100),
        long_text("info"),  // printed on pre-bills
        text("search_client_name", 255),
        text("search_client_phone", 100),
        text("search_client_address", 255),
        text("shtrih", 100).added_in(80),   // card barcode
        integer("parentid").def("0").added_in(81),  // client group
        flag("isgroup").added_in(82),
        flag("mark_deleted").added_in(83),
    }});

    // Bonus points and deposit of clients, as the back office counts them; a client's balance is
    // the sum of its rows.
    t.append({QStringLiteral("d_balance"), 84, Key::ServerId, {
        integer("clientid").def("0"),
        real("points").def("0"),
        real("deposit").def("0"),
    }});

    // The price types a client buys at.
    t.append({QStringLiteral("s_prices_types_link"), 85, Key::ServerId, {
        integer("clientid").def("0"),
        integer("pricetypeid").def("0"),
    }});

    // Which clients a discount scheme is for (clientid -1: everybody; a group id: its clients) and
    // at which trading points it applies.
    t.append({QStringLiteral("t_discount_clients"), 86, Key::ServerId, {
        integer("discountid").def("0"),
        integer("clientid").def("0"),
    }});
    t.append({QStringLiteral("t_discount_ap"), 87, Key::ServerId, {
        integer("discountid").def("0"),
        integer("apid").def("0"),
    }});

    // password: salted hash of the personal code; isonline/lastaction: employee session
    // (Unix seconds) on a shared database.
    t.append({QStringLiteral("s_employee"), 3, Key::ServerId, {
        text("name", 255),
        text("password", 255),
        flag("mark_deleted"),
        flag("isuser"),
        flag("isonline"),
        integer("lastaction"),
    }});

    // required() plus def("0") renders as NOT NULL DEFAULT 0, so an insert that omits the column
    // stores 0 rather than failing.
    t.append({QStringLiteral("t_employee_interface"), 4, Key::ServerId, {
        integer("employeeid").required().def("0"),
        integer("rollid").required().def("0"),  // s_interfaces.id
    }});

    t.append({QStringLiteral("t_employee_workplace"), 5, Key::ServerId, {
        integer("employeeid").required().def("0"),
        integer("wpid").required().def("0"),
    }});

    t.append({QStringLiteral("s_interfaces"), 6, Key::ServerId, {
        integer("value").def("0"),  // interface code
        text("name", 255),
    }});

    // A value above 0 grants the right; without a row the action passwords decide.
    t.append({QStringLiteral("t_employee_front_rights"), 7, Key::ServerId, {
        integer("empid").required().def("0"),
        flag("can_add_client"),
        flag("can_change_employee"),
        flag("can_div_order"),
        flag("can_move_items"),
        flag("can_object_design"),
        flag("can_print_label"),
        flag("can_return"),
        flag("can_stop_list"),
        flag("can_unblock_order"),
        flag("can_add_money"),
        flag("can_take_money"),
        flag("view_report_cash"),
        flag("view_total_report"),
        flag("view_x_report"),
        flag("can_change_note"),
        flag("can_discount"),
        flag("can_service"),
        flag("can_view_client"),
        flag("can_delete_row"),
        flag("can_refuse_row"),
        flag("view_akt"),
        flag("view_refuse_report"),
        flag("view_remainder_report"),
        flag("view_material_report"),
        flag("view_return_report"),
        flag("view_salon_report"),
    }});

    // Working-time points.
    t.append({QStringLiteral("s_pointurv"), 8, Key::ServerId, {
        text("name", 255),
        integer("id_location").def("0"),
    }});

    // from_employee/to_employee -3 stands for the account itself.
    t.append({QStringLiteral("chat"), 9, Key::ServerId, {
        integer("from_ap"),
        integer("to_ap"),
        integer("from_employee"),
        integer("to_employee"),
        long_text("msg"),
        datetime("dt"),
        integer("viewed"),
    }});

    // Local copy of the workplace credentials (offline login) and the workplace session.
    t.append({QStringLiteral("t_workplace"), 10, Key::LocalId, {
        integer("workplaceid").required().unique_key(),
        text("login", 255),
        text("password", 255),
        integer("isonline"),
        integer("lastaction"),
        integer("cashid"),
        integer("bankid"),
        integer("typeinoutid"),
    }});

    // Cash shifts; idlink is the back office's id once uploaded.
    t.append({QStringLiteral("d_changes"), 11, Key::LocalId, {
        datetime("dtopen"),
        datetime("dtclosed"),
        integer("employeeid").def("0"),
        integer("idautomated_point").def("0"),
        integer("idworkplace").def("0"),
        integer("closed").def("0"),
        integer("idlink"),
        long_text("note"),
    }});

    // d_order (version 12) is defined with the other order tables in tables_orders.cpp.

    // Journal of sensitive order actions.
    t.append({QStringLiteral("z_strange_actions"), 13, Key::LocalId, {
        long_text("descr"),
        integer("orderid").def("0"),
        integer("itemid").def("0"),
        datetime("dt"),
        real("order_value").def("0"),
        integer("action").def("0"),
        integer("change_id").def("0"),
        integer("empid").def("0"),
        integer("idlink"),
    }});

    // Last time each interface was opened (sent with the usage statistics).
    t.append({QStringLiteral("p_interface_statistic"), 14, Key::LocalId, {
        text("interface_name", 255),
        integer("interface").def("0"),
        datetime("lastaction"),
    }});

    t.append({QStringLiteral("c_key_bindings"), 15, Key::LocalId, {
        text("key_name", 255),
        text("key_value", 50),
        text("key_system", 20),  // virtual key code as decimal text
        text("form", 100),
        text("action", 255),
    }});

    // Stock remains of the workplace's warehouse.
    t.append({QStringLiteral("temp_remains"), 16, Key::LocalId, {
        integer("item_id").def("0"),
        real("quantity").def("0"),
        integer("warehouseid").def("0"),
        integer("parentid").def("0"),
    }});

    // The other areas' blocks follow these in definition order, each with its own version range
    // (table_blocks.h).
    append_menu_tables(t);
    append_order_tables(t);
    append_print_tables(t);
    return t;
}

// Data-changing scripts shipped with the structure (per dialect). A database created from the
// current structure already holds their effect.
struct DataScript {
    // data_script_version reports the highest of these, and data_scripts serves those above a
    // caller's version.
    int version;
    // Chosen by data_scripts for every base type that is not MySQL or MariaDB.
    QString sqlite;
    QString mysql;
};
// A function-local static built on first use. The list is empty, so data_script_version gives 0
// and data_scripts returns nothing for any after_version.
const QList<DataScript>& builtin_data_scripts()
{
    static const QList<DataScript> scripts;
    return scripts;
}

// Any text that normalized_base_type rejects counts as SQLite here, so create_table_sql and the
// script builders emit SQLite text for it. Only create_local_schema refuses an unknown type.
bool is_mysql(const QString& base_type) { return normalized_base_type(base_type) == QLatin1String("mysql"); }

// MySQL names go in backquotes, while SQLite names are emitted bare.
QString quoted_name(const QString& name, bool mysql)
{
    return mysql ? QLatin1Char('`') + name + QLatin1Char('`') : name;
}

// Maps a column type to its dialect's SQL type. Decimal uses length as precision, e.g. length 10
// and scale 2 give decimal(10,2). Text columns on MySQL get the utf8_bin collation, so comparisons
// there are byte-wise and case-sensitive.
QString column_type_sql(const Column& c, bool mysql)
{
    switch (c.type) {
    case ColumnType::Integer: return mysql ? QStringLiteral("int(11)") : QStringLiteral("integer");
    case ColumnType::BigInt: return mysql ? QStringLiteral("bigint(20)") : QStringLiteral("bigint");
    case ColumnType::Double: return QStringLiteral("double");
    case ColumnType::Decimal: return QStringLiteral("decimal(%1,%2)").arg(c.length).arg(c.scale);
    case ColumnType::Text:
        return QStringLiteral("varchar(%1)").arg(c.length) + (mysql ? QStringLiteral(" COLLATE utf8_bin") : QString());
    case ColumnType::LongText: return mysql ? QStringLiteral("text COLLATE utf8_bin") : QStringLiteral("text");
    case ColumnType::DateTime: return QStringLiteral("datetime");
    case ColumnType::Date: return QStringLiteral("date");
    }
    // Reached only for a value outside the enum, giving an empty type.
    return {};
}

// Type, nullability, default and (SQLite) uniqueness of one column, without its name.
QString column_tail_sql(const Column& c, bool mysql)
{
    QString s = column_type_sql(c, mysql);
    if (c.not_null)
        s += QStringLiteral(" NOT NULL");
    // An explicit default wins. A nullable column without one gets DEFAULT NULL, and a NOT NULL
    // column without one gets no default. Example: flag("x") gives "int(11) DEFAULT 0" on MySQL,
    // and integer("workplaceid").required().unique_key() gives "integer NOT NULL UNIQUE" on
    // SQLite.
    if (c.has_default)
        s += QStringLiteral(" DEFAULT ") + c.default_value;
    else if (!c.not_null)
        s += QStringLiteral(" DEFAULT NULL");
    // On MySQL, uniqueness is instead a separate UNIQUE KEY clause in create_table_sql, so an ADD
    // COLUMN built for MySQL carries no unique constraint.
    if (c.unique && !mysql)
        s += QStringLiteral(" UNIQUE");
    return s;
}

// Example: s_clients.shtrih on SQLite gives "ALTER TABLE s_clients ADD COLUMN shtrih varchar(100)
// DEFAULT NULL".
QString add_column_sql(const Table& table, const Column& c, bool mysql)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
        .arg(quoted_name(table.name, mysql), quoted_name(c.name, mysql), column_tail_sql(c, mysql));
}

}  // namespace

// Linear, case-insensitive search of the declared columns that returns the first match. The
// implicit id column is not among them, so column("id") is nullptr.
const Column* Table::column(const QString& wanted) const
{
    for (const Column& c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Unlike column(), this also accepts the id column that every table has.
bool Table::has_column(const QString& wanted) const
{
    return wanted.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 || column(wanted) != nullptr;
}

// Trims and lower-cases first, so " MariaDB " maps to "mysql".
QString normalized_base_type(const QString& base_type)
{
    const QString t = base_type.trimmed().toLower();
    if (t == QLatin1String("sqlite"))
        return QStringLiteral("sqlite");
    if (t == QLatin1String("mysql") || t == QLatin1String("mariadb"))
        return QStringLiteral("mysql");
    return {};
}

// Built on the first call and kept for the rest of the process, so the returned reference and the
// Table pointers from find_table stay valid.
const QList<Table>& local_tables()
{
    static const QList<Table> tables = build_tables();
    return tables;
}

// Linear, case-insensitive search that returns the first table with the name.
const Table* find_table(const QString& name)
{
    for (const Table& t : local_tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Takes the maximum over every table's since and every column's since. Columns created with their
// table (0) never raise it, while e.g. cumulativeTypePay lifts the result to at least 93.
int schema_version()
{
    int v = 0;
    for (const Table& t : local_tables()) {
        v = std::max(v, t.since);
        for (const Column& c : t.columns)
            v = std::max(v, c.since);
    }
    return v;
}

// With the empty builtin list, the result is 0.
int data_script_version()
{
    int v = 0;
    for (const DataScript& s : builtin_data_scripts())
        v = std::max(v, s.version);
    return v;
}

// The id column always comes first. A ServerId table stores the id the back office sends, and a
// LocalId table lets the database count it (AUTO_INCREMENT or AUTOINCREMENT). Every declared
// column appears in its current form, added_in columns included.
QString create_table_sql(const Table& table, const QString& base_type)
{
    const bool mysql = is_mysql(base_type);
    QStringList parts;
    if (mysql)
        parts << (table.key == Key::LocalId ? QStringLiteral("`id` int(11) NOT NULL AUTO_INCREMENT")
                                            : QStringLiteral("`id` int(11) NOT NULL"));
    else
        parts << (table.key == Key::LocalId ? QStringLiteral("id integer PRIMARY KEY AUTOINCREMENT NOT NULL")
                                            : QStringLiteral("id integer PRIMARY KEY NOT NULL"));
    for (const Column& c : table.columns)
        parts << quoted_name(c.name, mysql) + QLatin1Char(' ') + column_tail_sql(c, mysql);
    // MySQL declares the primary key, and one key per unique column named after that column, after
    // the column list. SQLite puts both inline.
    if (mysql) {
        parts << QStringLiteral("PRIMARY KEY (`id`)");
        for (const Column& c : table.columns)
            if (c.unique)
                parts << QStringLiteral("UNIQUE KEY `%1` (`%1`)").arg(c.name);
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted_name(table.name, mysql), parts.join(QStringLiteral(", ")));
    // Sets InnoDB with a utf8 binary collation as the table's default, matching the per-column
    // collation.
    if (mysql)
        sql += QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8 COLLATE=utf8_bin");
    return sql;
}

QStringList schema_sql(const QString& base_type)
{
    QStringList out;
    for (const Table& t : local_tables())
        out << create_table_sql(t, base_type);
    return out;
}

// Uses the full definition; the other overload takes any table list.
QList<Script> structure_scripts(const QString& base_type, int after_version)
{
    return structure_scripts(local_tables(), base_type, after_version);
}

// A table newer than after_version yields its CREATE TABLE at the table's version. A column whose
// own version is above both after_version and its table's yields an ADD COLUMN at the column's
// version. Example: with after_version 64, s_clients (since 2) yields four ADD COLUMNs at 80 to
// 83, and s_discount (since 71) yields one CREATE TABLE.
QList<Script> structure_scripts(const QList<Table>& tables, const QString& base_type, int after_version)
{
    const bool mysql = is_mysql(base_type);
    QList<Script> out;
    for (const Table& t : tables) {
        if (t.since > after_version)
            out.append({t.since, create_table_sql(t, base_type)});
        for (const Column& c : t.columns)
            if (c.since > after_version && c.since > t.since)
                out.append({c.since, add_column_sql(t, c, mysql)});
    }
    // The sort is stable and compares versions only. Statements of one version therefore keep
    // definition order, and a workstation can run the list front to back from its current version
    // upward.
    std::stable_sort(out.begin(), out.end(), [](const Script& a, const Script& b) { return a.version < b.version; });
    return out;
}

// Picks each script's text by dialect, giving the SQLite text to anything that is not MySQL.
QList<Script> data_scripts(const QString& base_type, int after_version)
{
    const bool mysql = is_mysql(base_type);
    QList<Script> out;
    for (const DataScript& s : builtin_data_scripts())
        if (s.version > after_version)
            out.append({s.version, mysql ? s.mysql : s.sqlite});
    std::stable_sort(out.begin(), out.end(), [](const Script& a, const Script& b) { return a.version < b.version; });
    return out;
}

QString create_local_schema(QSqlDatabase& db, const QString& base_type)
{
    return create_local_schema(db, base_type, local_tables());
}

// Works from what the database holds rather than from version numbers. It stops at the first
// failing statement and returns the table (and column) with the driver's error. Statements already
// run stay applied.
QString create_local_schema(QSqlDatabase& db, const QString& base_type, const QList<Table>& tables)
{
    const QString type = normalized_base_type(base_type);
    if (type.isEmpty())
        return QStringLiteral("unknown base type: ") + base_type;
    const bool mysql = type == QLatin1String("mysql");
    // Names are compared lower-cased, so a table reported in another case still counts as present.
    QStringList existing;
    for (const QString& name : db.tables())
        existing << name.toLower();
    QSqlQuery q(db);
    for (const Table& t : tables) {
        if (!existing.contains(t.name.toLower())) {
            const QString sql = create_table_sql(t, type);
            if (!q.exec(sql))
                return t.name + QStringLiteral(": ") + q.lastError().text();
            // A table just created already has every declared column, so its column check is
            // skipped.
            continue;
        }
        // A table made by an older structure: add the columns it lacks.
        const QSqlRecord have = db.record(t.name);
        for (const Column& c : t.columns) {
            // A column already present by name is left as it is; its type and default are not
            // compared.
            if (have.indexOf(c.name) >= 0)
                continue;
            if (!q.exec(add_column_sql(t, c, mysql)))
                return t.name + QLatin1Char('.') + c.name + QStringLiteral(": ") + q.lastError().text();
        }
    }
    // An empty text means every table and column of the list is in place.
    return {};
}

}  // namespace schema
