// The admin API's explicit edits, and a server that starts without any account.
#include "core/password_hash.h"
#include "support/backoffice_sim_fixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Without a session this connection-check endpoint answers "empty"; with one it answers with the
// workplace's identity line.
const QString check_path = QStringLiteral("/front/php_local/answerToCheckConnection.php");

// Each call builds a fresh SimHttpClient, so no cookie from an earlier login in the same test can
// make a later attempt pass. Success is judged only by the reply body carrying "type":"login",
// because a refusal still comes back as an ordinary reply.
bool logs_in(BackofficeSim& sim, const QString& login, const QString& password)
{
    SimHttpClient client(sim.base_url(), sim.ca_file());
    return client.post(QStringLiteral("/login_ajax.php"), {{"login", login}, {"password", password}, {"chk", "0"}})
        .body.contains("\"type\":\"login\"");
}

TEST(SimAdmin, EmployeesAreAddedWithHashedCodesAndRemovedWithTheirLinks)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    // The arguments are a name, the plain employee code, the workplace ids {101, 102} and the
    // interface codes {3, 8}. A positive id means the employee was written; the refused call
    // further down returns 0.
    const int id = sim.add_employee(QStringLiteral("Зоя Новенькая"), QStringLiteral("9090"), {101, 102}, {3, 8});
    ASSERT_GT(id, 0) << sim.error().toStdString();

    const QJsonArray employee = sim.sql(QStringLiteral("SELECT name,password,isuser FROM s_employee WHERE id=%1").arg(id));
    ASSERT_EQ(employee.size(), 1);
    EXPECT_EQ(employee.at(0).toObject().value("name").toString(), QStringLiteral("Зоя Новенькая"));
    // The password column must hold employee_code_hash of "9090", not "9090" itself.
    EXPECT_EQ(employee.at(0).toObject().value("password").toString(), employee_code_hash(QStringLiteral("9090")));
    // The interface links store row ids from s_interfaces, so the join recovers the codes. ORDER
    // BY i.value puts 3 before 8, which is why index 1 is checked against 8.
    const QJsonArray codes = sim.sql(QStringLiteral(
        "SELECT i.value FROM t_employee_interface ei JOIN s_interfaces i ON i.id=ei.rollid WHERE ei.employeeid=%1 ORDER BY i.value").arg(id));
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.at(1).toObject().value("value").toInt(), 8);
    // There is one t_employee_workplace row for each workplace id given, here 101 and 102.
    EXPECT_EQ(sim.sql(QStringLiteral("SELECT id FROM t_employee_workplace WHERE employeeid=%1").arg(id)).size(), 2);

    // An interface code the account does not have is refused and nothing is half-written.
    EXPECT_EQ(sim.add_employee(QStringLiteral("Никто"), QStringLiteral("8080"), {101}, {99}), 0);
    // Looking the employee up by name proves that the refusal came before any row was written, not
    // after a partial insert.
    EXPECT_TRUE(sim.sql(QStringLiteral("SELECT id FROM s_employee WHERE name='Никто'")).isEmpty());

    // Removing the employee also clears both of its link tables, as the two checks below show. A
    // second remove of the same id finds nothing and returns false.
    ASSERT_TRUE(sim.remove_employee(id));
    EXPECT_TRUE(sim.sql(QStringLiteral("SELECT id FROM t_employee_workplace WHERE employeeid=%1").arg(id)).isEmpty());
    EXPECT_TRUE(sim.sql(QStringLiteral("SELECT id FROM t_employee_interface WHERE employeeid=%1").arg(id)).isEmpty());
    EXPECT_FALSE(sim.remove_employee(id));
}

TEST(SimAdmin, PointColumnsAreCheckedAndCanBeCleared)
{
    BackofficeSim sim;
    ASSERT_TRUE(sim.start()) << sim.error().toStdString();
    // The checked row is s_automated_point id 12, so the point columns edited here belong to that
    // row.
    ASSERT_TRUE(sim.set_point_column(QStringLiteral("pwdrefuse"), action_password_hash(QStringLiteral("1111"))));
    ASSERT_TRUE(sim.set_point_column_null(QStringLiteral("pwdDiscount")));
    const QJsonObject row = sim.sql(QStringLiteral("SELECT pwdrefuse,pwdDiscount FROM s_automated_point WHERE id=12")).at(0).toObject();
    EXPECT_EQ(row.value("pwdrefuse").toString(), action_password_hash(QStringLiteral("1111")));
    EXPECT_TRUE(row.value("pwdDiscount").isNull());

    // The column name is checked. An unknown name is refused, and so is a name carrying a whole
    // assignment list; only a bare column name passes.
    EXPECT_FALSE(sim.set_point_column(QStringLiteral("no_such_column"), QStringLiteral("1")));
    EXPECT_FALSE(sim.set_point_column(QStringLiteral("useFR=1,name"), QStringLiteral("x")));
    // A bad statement reports its error instead of rows.
    EXPECT_TRUE(sim.sql(QStringLiteral("SELECT nothing FROM nowhere")).isEmpty());
    // sql() returns an empty array both for a failed statement and for no rows, so error() is what
    // tells the two apart.
    EXPECT_FALSE(sim.error().isEmpty());
}

TEST(SimAdmin, EmptyServerKnowsNoAccountUntilOneIsAdded)
{
    BackofficeSim sim;
    // The "empty" start brings the server up with no account at all, so the demo login below must
    // be refused.
    ASSERT_TRUE(sim.start(QStringLiteral("empty"))) << sim.error().toStdString();
    SimHttpClient client(sim.base_url(), sim.ca_file());
    const SimHttpClient::Reply refused =
        client.post(QStringLiteral("/login_ajax.php"), {{"login", "kassa.democafe"}, {"password", "demo123"}});
    // An unknown account is refused with its own message, which differs from the wrong-password
    // one.
    EXPECT_EQ(QJsonDocument::fromJson(refused.body).object().value("message").toString(), QStringLiteral("Аккаунт не найден"));
    EXPECT_TRUE(sim.sql(QStringLiteral("SELECT id FROM s_employee")).isEmpty());

    ASSERT_EQ(sim.admin_post(QStringLiteral("account"), {{"id", "3"}, {"name", "testbar"}, {"server_version", "1.0"}}).status, 200);
    // The workplace is tied to account "testbar" through its name, and its client login becomes
    // "pos1.testbar", that is, workplace login then account name.
    ASSERT_EQ(sim.admin_post(QStringLiteral("workplace"), {{"id", "31"}, {"account", "testbar"}, {"point", "5"}, {"login", "pos1"},
                                                           {"name", "Стойка"}, {"password", "p"}, {"cash_id", "1"}})
                  .status,
              200);
    // A workplace given no id, point or name, and a login with a dot in it, gets 400. The test
    // does not single out which of these causes the refusal.
    EXPECT_EQ(sim.admin_post(QStringLiteral("workplace"), {{"account", "testbar"}, {"login", "a.b"}, {"password", "p"}}).status, 400);
    // Password comparison is case-sensitive: "P" fails where "p" succeeds.
    EXPECT_FALSE(logs_in(sim, QStringLiteral("pos1.testbar"), QStringLiteral("P")));
    ASSERT_TRUE(logs_in(sim, QStringLiteral("pos1.testbar"), QStringLiteral("p")));

    // Same server, data kept across a restart; the demo data is not added to a store in use.
    ASSERT_TRUE(sim.restart()) << sim.error().toStdString();
    EXPECT_TRUE(logs_in(sim, QStringLiteral("pos1.testbar"), QStringLiteral("p")));
    // The demo account is still missing after the restart, so seeding skips a store that already
    // holds data.
    EXPECT_FALSE(logs_in(sim, QStringLiteral("kassa.democafe"), QStringLiteral("demo123")));
}

}  // namespace
