// The local schema definition: its invariants, the tables it creates on SQLite and MariaDB, and
// that the workstation's own queries run on what it creates.
#include "core/password_hash.h"
#include "demo/demo_data.h"
#include "local_db.h"
#include "schema/local_schema.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using schema::Column;
using schema::ColumnType;
using schema::Table;

// Fills only name, type and length; every other field keeps Column's defaults, so since stays 0
// until added_in sets it.
Column make_column(const QString& name, ColumnType type, int length = 0)
{
    Column c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

// Walks every table and column of the definition. Names are compared in lower case, so two names
// that differ only in case count as duplicates. Each structure version may belong to one table or
// one added column only.
TEST(LocalSchema, DefinitionIsConsistent)
{
    const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QSet<int> versions;
    QSet<QString> tables;
    for (const Table& t : schema::local_tables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_TRUE(identifier.match(t.name).hasMatch());
        EXPECT_FALSE(tables.contains(t.name.toLower())) << "table defined twice";
        tables.insert(t.name.toLower());
        EXPECT_GT(t.since, 0);
        EXPECT_FALSE(versions.contains(t.since)) << "structure version used twice: " << t.since;
        versions.insert(t.since);
        // Seeded with id because each table gets that column implicitly, so a defined column named
        // id counts as a duplicate.
        QSet<QString> names{QStringLiteral("id")};
        for (const Column& c : t.columns) {
            SCOPED_TRACE(c.name.toStdString());
            EXPECT_TRUE(identifier.match(c.name).hasMatch());
            EXPECT_FALSE(names.contains(c.name.toLower())) << "column defined twice";
            names.insert(c.name.toLower());
            if (c.type == ColumnType::Text) {
                EXPECT_GT(c.length, 0);
            }
            // since 0 means the column came with its table; any other value must lie after the
            // table's own version.
            if (c.since != 0) {
                // Served as ALTER TABLE ... ADD, which SQLite allows only for plain columns.
                EXPECT_GT(c.since, t.since);
                EXPECT_FALSE(versions.contains(c.since)) << "structure version used twice: " << c.since;
                versions.insert(c.since);
                EXPECT_FALSE(c.unique);
                // An added NOT NULL column needs a default, because the rows already in the table
                // must get a value when the column is added.
                EXPECT_TRUE(!c.not_null || c.has_default);
            }
        }
    }
    // The schema version is the highest one used by any table or column, so a database at that
    // version has nothing left to apply.
    EXPECT_EQ(schema::schema_version(), *std::max_element(versions.cbegin(), versions.cend()));
    // The workstation makes these itself.
    EXPECT_EQ(schema::find_table(QStringLiteral("c_base")), nullptr);
    EXPECT_EQ(schema::find_table(QStringLiteral("z_logs")), nullptr);
}

TEST(LocalSchema, ServedStatementsFitOnOneLineWithoutSeparators)
{
    for (const char* type : {"sqlite", "mysql"}) {
        // After -1 asks for the whole structure from scratch, in each dialect.
        const QList<schema::Script> all = schema::structure_scripts(QString::fromLatin1(type), -1);
        // One CREATE per table and one ALTER per column added after its table.
        qsizetype expected = 0;
        for (const schema::Table& t : schema::local_tables()) {
            ++expected;
            for (const schema::Column& c : t.columns)
                expected += c.since > t.since ? 1 : 0;
        }
        ASSERT_EQ(all.size(), expected);
        int previous = -1;
        for (const schema::Script& s : all) {
            SCOPED_TRACE(s.sql.toStdString());
            // Scripts must come in strictly rising version order, which the distinct versions
            // checked above make possible.
            EXPECT_GT(s.version, previous);
            previous = s.version;
            // Each script must be one statement on one line, so no semicolon, line feed or
            // carriage return may appear in it.
            EXPECT_FALSE(s.sql.contains(QLatin1Char(';')));
            EXPECT_FALSE(s.sql.contains(QLatin1Char('\n')));
            EXPECT_FALSE(s.sql.contains(QLatin1Char('\r')));
            EXPECT_TRUE(s.sql.startsWith(QLatin1String("CREATE TABLE ")) || s.sql.startsWith(QLatin1String("ALTER TABLE ")));
        }
    }
}

TEST(LocalSchema, StructureScriptsStartAfterTheGivenVersion)
{
    // Every version the definition uses: a table's, or a column's added later. Areas leave gaps.
    QList<int> versions;
    for (const schema::Table& t : schema::local_tables()) {
        versions << t.since;
        for (const schema::Column& c : t.columns)
            if (c.since > t.since)
                versions << c.since;
    }
    // Sorted, the versions let the cases pick a cut-off. If the top three versions were 40, 41 and
    // 45, asking after 40 leaves 41 and 45, which is two scripts. -1 and 0 return everything,
    // since every version is above 0, and nothing lies beyond schema_version.
    std::sort(versions.begin(), versions.end());
    // versions.at(size - 3) below needs at least three entries.
    ASSERT_GE(versions.size(), 3);
    struct Case {
        int after;
        int expected_count;
    } cases[] = {
        {-1, int(versions.size())},
        {0, int(versions.size())},
        {versions.at(versions.size() - 3), 2},
        {schema::schema_version(), 0},
        {schema::schema_version() + 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const QList<schema::Script> s = schema::structure_scripts(QStringLiteral("sqlite"), c.after);
        EXPECT_EQ(s.size(), c.expected_count);
        for (const schema::Script& script : s)
            EXPECT_GT(script.version, c.after);
    }
}

// Both dialects are built from the same t_workplace definition. SQLite gets an inline
// autoincrement key and an inline UNIQUE. MariaDB gets backquoted names, int(11), a binary utf8
// collation on text, a separate UNIQUE KEY and a table charset. The MariaDB side is asked for as
// mariaDB here, while other tests pass mysql.
TEST(LocalSchema, DialectsDifferWhereTheEnginesDo)
{
    const Table* wp = schema::find_table(QStringLiteral("t_workplace"));
    ASSERT_NE(wp, nullptr);
    const QString lite = schema::create_table_sql(*wp, QStringLiteral("sqlite"));
    const QString my = schema::create_table_sql(*wp, QStringLiteral("mariaDB"));
    EXPECT_TRUE(lite.contains(QLatin1String("id integer PRIMARY KEY AUTOINCREMENT NOT NULL"))) << lite.toStdString();
    EXPECT_TRUE(lite.contains(QLatin1String("workplaceid integer NOT NULL UNIQUE"))) << lite.toStdString();
    EXPECT_TRUE(my.contains(QLatin1String("`id` int(11) NOT NULL AUTO_INCREMENT"))) << my.toStdString();
    EXPECT_TRUE(my.contains(QLatin1String("`login` varchar(255) COLLATE utf8_bin DEFAULT NULL"))) << my.toStdString();
    EXPECT_TRUE(my.contains(QLatin1String("UNIQUE KEY `workplaceid` (`workplaceid`)"))) << my.toStdString();
    EXPECT_TRUE(my.endsWith(QLatin1String("DEFAULT CHARSET=utf8 COLLATE=utf8_bin"))) << my.toStdString();
    // This empty result is what makes create_local_schema refuse an unknown base type below.
    EXPECT_EQ(schema::normalized_base_type(QStringLiteral("oracle")), QString());
}

class LocalSchemaOnEngine : public OnEachEngine {};

// Each table's columns, read back from the engine, must be id followed by the defined columns in
// their defined order, compared in lower case.
TEST_P(LocalSchemaOnEngine, CreatesEveryTableWithItsColumnsAndIsRepeatable)
{
    QSqlDatabase d = db_.db();
    ASSERT_EQ(schema::create_local_schema(d, engine()), QString());
    for (const Table& t : schema::local_tables()) {
        SCOPED_TRACE(t.name.toStdString());
        QStringList expected{QStringLiteral("id")};
        for (const Column& c : t.columns)
            expected << c.name;
        QStringList got = db_.columns(t.name);
        EXPECT_EQ(got.join(QLatin1Char(',')).toLower(), expected.join(QLatin1Char(',')).toLower());
    }
    // Again on a complete database: nothing to do, nothing fails.
    EXPECT_EQ(schema::create_local_schema(d, engine()), QString());
    // Unknown base types are refused instead of guessed.
    EXPECT_FALSE(schema::create_local_schema(d, QStringLiteral("oracle")).isEmpty());
}

TEST_P(LocalSchemaOnEngine, KeysDefaultsAndCaseSensitiveText)
{
    QSqlDatabase d = db_.db();
    ASSERT_EQ(schema::create_local_schema(d, engine()), QString());

    // Local ids count by themselves; server ids are given.
    ASSERT_EQ(db_.exec(QStringLiteral("INSERT INTO d_changes (employeeid,closed) VALUES (?,0)"), {21}), QString());
    ASSERT_EQ(db_.exec(QStringLiteral("INSERT INTO d_changes (employeeid,closed) VALUES (?,0)"), {22}), QString());
    // Two inserts without an id get 1 and 2 from the autoincrement key of a fresh table.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT MAX(id) FROM d_changes")).toInt(), 2);
    // idlink was not given and has no default, so it reads NULL.
    EXPECT_TRUE(db_.scalar(QStringLiteral("SELECT idlink FROM d_changes WHERE id=1")).isNull());

    // A point row with only its id: switches read 0, passwords are unset (NULL).
    ASSERT_EQ(db_.exec(QStringLiteral("INSERT INTO s_automated_point (id) VALUES (?)"), {5}), QString());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT useFR FROM s_automated_point WHERE id=5")), QVariant(0));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT sell_price_id FROM s_automated_point WHERE id=5")).toInt(), 0);
    EXPECT_TRUE(db_.scalar(QStringLiteral("SELECT pwdDiscount FROM s_automated_point WHERE id=5")).isNull());

    // One local credentials row per workplace, compared exactly (the offline login relies on it).
    ASSERT_EQ(db_.exec(QStringLiteral("INSERT INTO t_workplace (workplaceid,login,password) VALUES (?,?,?)"),
                       {101, QStringLiteral("kassa.democafe"), QStringLiteral("Secret")}),
              QString());
    // The second insert reuses workplaceid 101, so the UNIQUE column must reject it.
    EXPECT_NE(db_.exec(QStringLiteral("INSERT INTO t_workplace (workplaceid,login,password) VALUES (?,?,?)"),
                       {101, QStringLiteral("other"), QStringLiteral("x")}),
              QString());
    // A password that differs only in case finds no row, so the comparison is case-sensitive on
    // both engines; scalar is invalid when there is no row.
    EXPECT_FALSE(db_.scalar(QStringLiteral("SELECT workplaceid FROM t_workplace WHERE password=?"), {QStringLiteral("secret")}).isValid());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT workplaceid FROM t_workplace WHERE password=?"), {QStringLiteral("Secret")}).toInt(), 101);

    // Text keeps Cyrillic as written.
    ASSERT_EQ(db_.exec(QStringLiteral("INSERT INTO s_clients (id,name) VALUES (?,?)"), {1, QStringLiteral("Ёлка «Щ»")}), QString());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT name FROM s_clients WHERE id=1")).toString(), QStringLiteral("Ёлка «Щ»"));
}

TEST_P(LocalSchemaOnEngine, AddedColumnReachesOldAndNewDatabases)
{
    // A table as first shipped, and the same table after a later version added a column.
    Table v1{QStringLiteral("x_probe"), 1, schema::Key::ServerId, {make_column(QStringLiteral("name"), ColumnType::Text, 50)}};
    Table v2 = v1;
    v2.columns.append(make_column(QStringLiteral("price"), ColumnType::Double).def(QStringLiteral("0")).added_in(2));

    // An old database gets just the ALTER, which succeeds.
    QSqlDatabase d = db_.db();
    ASSERT_EQ(schema::create_local_schema(d, engine(), {v1}), QString());
    // After version 1, only version 2's ALTER is left.
    const QList<schema::Script> update = schema::structure_scripts({v2}, engine(), 1);
    ASSERT_EQ(update.size(), 1);
    EXPECT_EQ(update.first().version, 2);
    EXPECT_EQ(db_.exec(update.first().sql), QString());
    EXPECT_EQ(db_.columns(QStringLiteral("x_probe")).join(QLatin1Char(',')).toLower(), QStringLiteral("id,name,price"));

    // A new database gets the CREATE with the column, then the ALTER fails as a duplicate, which
    // the workstation counts as applied.
    const QList<schema::Script> fresh = schema::structure_scripts({v2}, engine(), -1);
    // From scratch there are two scripts: the CREATE, which already includes price, then the
    // ALTER.
    ASSERT_EQ(fresh.size(), 2);
    // The table is dropped so the CREATE below meets no existing table.
    ASSERT_EQ(db_.exec(QStringLiteral("DROP TABLE x_probe")), QString());
    EXPECT_EQ(db_.exec(fresh.at(0).sql), QString());
    const QString error = db_.exec(fresh.at(1).sql);
    EXPECT_TRUE(error.contains(QLatin1String("duplicate"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_TRUE(fresh.at(1).sql.contains(QLatin1String("ALTER")));

    // create_local_schema brings an old table up to date as well.
    ASSERT_EQ(db_.exec(QStringLiteral("DROP TABLE x_probe")), QString());
    ASSERT_EQ(schema::create_local_schema(d, engine(), {v1}), QString());
    // The second call finds x_probe without price and adds it, ending with the same columns as the
    // ALTER path.
    ASSERT_EQ(schema::create_local_schema(d, engine(), {v2}), QString());
    EXPECT_EQ(db_.columns(QStringLiteral("x_probe")).join(QLatin1Char(',')).toLower(), QStringLiteral("id,name,price"));
}

TEST_P(LocalSchemaOnEngine, DemoReferenceDataAnswersTheWorkstationsQueries)
{
    QSqlDatabase d = db_.db();
    ASSERT_EQ(schema::create_local_schema(d, engine()), QString());
    ASSERT_EQ(demo::fill_local_reference_data(d, engine()), QString());
    // The employee count must match the demo account's list; it is kept to show that the second
    // fill replaces rows rather than adding them.
    const int employees = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM s_employee")).toInt();
    EXPECT_EQ(employees, int(demo::account().employees.size()));
    // Filling again replaces rows instead of doubling them.
    ASSERT_EQ(demo::fill_local_reference_data(d, engine()), QString());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM s_employee")).toInt(), employees);
    // Total rows equal distinct ids, so the refill left no id in t_employee_workplace twice.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM t_employee_workplace")).toInt(),
              db_.scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM t_employee_workplace")).toInt());

    // The workplace configuration query, as the workstation writes it.
    QSqlQuery q(d);
    // Reads demo point 12. The LEFT JOIN on s_clients supplies the cash client's name, and the
    // CASE returns pwdexit unchanged, so an empty value stays empty; both are checked against the
    // demo account below.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT ap.useFR as use_FR,ap.menuid as menu_id,ap.cashid as cash_id, ap.slipid as slip_id,ap.cashclientid as cash_client_id, "
        "ap.slipclientid as slip_client_id, ap.servicepercent as service_percent, ap.useservicepercent as use_service_percent, "
        "cl.name as cash_client_name,  ap.printsubordinfastfood,ap.printsubord,ap.printorder,ap.printorderpay,ap.zreportonclose,"
        "ap.doNotUseMenuDesign,ap.askCount, (CASE ap.pwdexit WHEN \"\" THEN \"\" ELSE ap.pwdexit END) as pwdexit,"
        "ap.uselocation as use_location,ap.usechoosetable as use_choose_table,ap.askguestcount as ask_guset_count, "
        "ap.waitercantakepayment as waitercantakepayment,ap.useCumulativeSystem as useCumulativeSystem,"
        "ap.useChangePrice as useChangePrice,ap.delete_orders as delete_orders, ap.useTableDesign as useTableDesign,"
        "ap.SearchInMenu as search_in_menu,ap.warehouseid as warehouseid,ap.with_gifts as with_gifts,ap.giftpaytype as giftpaytype,  "
        "ap.warn_about_remains as warn_about_remains,ap.blockZeroSale as block_zero_sale,ap.alwaysUseNote as alwaysUseNote,"
        "ap.old_price_id as old_price_id ,ap.jTimeStart as jTimeStart, ap.jTimeEnd as jTimeEnd, ap.useURV as useURV,"
        "ap.idpointurv as idpointurv,ap.sell_price_id as sell_price_id,  ap.rememberAboutDiscount,"
        "ap.switchOffCompAfterClose as switchOffCompAfterClose,ap.cash_can_change_order,ap.defaultFolderDuringAddClient, "
        "ap.buy_price_id as buy_price_id,ap.choose_price_type_front,ap.not_allow_negative_remains_sale  "
        "FROM s_automated_point as ap  LEFT JOIN s_clients as cl ON cl.id=ap.cashclientid  WHERE ap.id=\"12\"")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("cash_client_name")).toString(), demo::account().cash_client_name);
    EXPECT_EQ(q.value(QStringLiteral("pwdexit")).toString(), QString());
    // The point's URV link must lead to the demo's s_pointurv row, and that row to the demo
    // location.
    EXPECT_EQ(q.value(QStringLiteral("idpointurv")).toInt(), demo::account().pointurv_id);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT id_location FROM s_pointurv WHERE id=?"), {demo::account().pointurv_id}).toInt(),
              demo::account().pointurv_location);

    // Employee codes are found by their hash; another salt would find nobody.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT id FROM s_employee WHERE password=?"), {employee_code_hash(QStringLiteral("1111"))}).toInt(), 21);
    EXPECT_FALSE(db_.scalar(QStringLiteral("SELECT id FROM s_employee WHERE password=?"), {employee_code_hash(QStringLiteral("1112"))}).isValid());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT pwdDiscount FROM s_automated_point WHERE id=12")).toString(),
              action_password_hash(QStringLiteral("4321")));
    EXPECT_TRUE(db_.scalar(QStringLiteral("SELECT pwdrefuse FROM s_automated_point WHERE id=12")).isNull());

    // The employee login's interface query: by code, on workplace 101.
    const auto interfaces = [&](int employee, int wpid) {
        QStringList names;
        QSqlQuery l(d);
        l.prepare(QStringLiteral(
            "SELECT  i.value as interface,i.name as interfacename, i.value as i_value, e.id as employeeid,e.name as emp_name,"
            "e.mark_deleted,e.isuser  FROM s_employee as e   LEFT JOIN t_employee_interface as tei ON tei.employeeid=e.id   "
            "LEFT JOIN s_interfaces as i ON i.id=tei.rollid   LEFT JOIN t_employee_workplace as tew ON tew.employeeid=e.id   "
            "WHERE e.id=? AND i.value>1 AND tew.wpid=? ORDER BY i.value"));
        l.addBindValue(employee);
        l.addBindValue(wpid);
        if (l.exec())
            while (l.next())
                names << l.value(QStringLiteral("interfacename")).toString();
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(interfaces(21, 101), QStringLiteral("Кассир,Официант,Режим продаж,Администратор зала"));
    EXPECT_EQ(interfaces(22, 101), QStringLiteral("Кассир"));
    EXPECT_EQ(interfaces(24, 101), QString());  // works on the bar only
    EXPECT_EQ(interfaces(24, 102), QStringLiteral("Режим продаж"));
    EXPECT_EQ(interfaces(25, 101), QString());  // only the code-1 interface

    // Rights: a row of zeros, a row of ones, and no row at all.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT can_discount FROM t_employee_front_rights WHERE empid=?"), {22}).toInt(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT view_salon_report FROM t_employee_front_rights WHERE empid=?"), {21}).toInt(), 1);
    EXPECT_FALSE(db_.scalar(QStringLiteral("SELECT can_discount FROM t_employee_front_rights WHERE empid=?"), {26}).isValid());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT isuser FROM s_employee WHERE id=?"), {23}).toInt(), 0);
}

// Runs every LocalSchemaOnEngine test on SQLite and on MariaDB; EngineParamName makes the engine
// name the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, LocalSchemaOnEngine, ::testing::Values("sqlite", "mysql"), EngineParamName());

}  // namespace
