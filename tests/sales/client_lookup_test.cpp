/*
 * Tests find_client, client_points and select_client_for_order against a local schema, once on
 * SQLite and once on MySQL. SetUp seeds the clients, balances, price types, one certificate and
 * discount schemes, then sets the shared point to 7. Schemes reach a client through
 * t_discount_clients, by the client's own id, by its group's id, or by -1 for everybody. They
 * reach a point through t_discount_ap. TearDown clears any installed client selector, because the
 * selector is process-wide state that one test changes.
 */
#include "sales/client_lookup.h"

#include "support/db_test_support.h"

#include "core/app_state.h"
#include "data/db_base.h"

namespace {

// Schemes 19, 20 and 22 are linked to this point in t_discount_ap. Only scheme 21 is linked to
// other_point.
constexpr int point = 7;
constexpr int other_point = 8;

}  // namespace

// Clients with cards, a group, points, price types and the schemes of two trading points.
class ClientLookupTest : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // A skipped engine or a failed base setup leaves no schema, so the inserts would fail on
        // their own.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO s_clients (id,name,shtrih,parentid,isgroup,mark_deleted) VALUES "
                                "(600,'Постоянные',NULL,0,1,0),(501,'Иван','C-501',600,0,0),"
                                "(502,'Пётр','C-502',0,0,1),(503,'Анна','DUP',0,0,0),(504,'Алия','DUP',0,0,0),"
                                "(505,'Мария','C-505',0,0,0)"),
                 QStringLiteral("INSERT INTO d_balance (id,clientid,points,deposit) VALUES (1,501,10,0),(2,501,5.5,100),"
                                "(3,505,0,0)"),
                 QStringLiteral("INSERT INTO s_prices_types_link (id,clientid,pricetypeid) VALUES (1,505,3),(2,505,4)"),
                 QStringLiteral("INSERT INTO s_certificates (id,itemid,name,sum) VALUES (5,0,'Сертификат',500)"),
                 QStringLiteral("INSERT INTO s_discount (id,name,percentvalue,usediscountsincafe,usecertificates,"
                                "certificateid,useCumulativeDiscount) VALUES (19,'Накопительная',30,1,0,0,1),"
                                "(20,'Постоянным',10,1,0,0,0),(21,'Марии',50,1,0,0,0),(22,'Сертификат',0,1,1,5,0)"),
                 QStringLiteral("INSERT INTO t_discount_clients (id,discountid,clientid) VALUES (1,19,-1),(2,20,600),"
                                "(3,21,505),(4,22,-1)"),
                 QStringLiteral("INSERT INTO t_discount_ap (id,discountid,apid) VALUES (1,19,7),(2,20,7),(3,21,8),(4,22,7)"),
             })
            ASSERT_EQ(db_test::exec(db(), sql), QString()) << sql.toStdString();
        // The selector test passes 0 as its last argument and still expects scheme 20, which
        // exists only at point 7, so it relies on this shared point.
        app_state.idap = point;
    }
    void TearDown() override
    {
        // The selector installed at the end of the selector test would otherwise stay in force for
        // every later test.
        set_client_selector({});
        LocalSchemaTest::TearDown();
    }
};

// Case 1: the points are 10 + 5.5 = 15.5 and go in front of the name. Client 505 has a balance of
// 0 and gets no prefix. Its price types 3 and 4 give the first one, 3. At point 7, client 501 gets
// its group 600's scheme 20 and not the everybody scheme 19. Client 505 gets the everybody
// certificate scheme 22 and not scheme 21, which belongs to point 8.
TEST_P(ClientLookupTest, AClientIsFoundByIdOrCardWithItsPointsPriceTypeAndScheme)
{
    const struct {
        const char* name;
        int id;
        const char* code;
        int idap;
        int client_id;
        const char* client_name;
        int price_type;
        int discount_id;
        double certificate_sum;
    } cases[] = {
        {"card of a group member: the group's scheme, points in the name", 0, "C-501", point, 501, "(15.5) Иван", 0, 20, 0},
        {"by id: the first price type; the scheme for everybody is a certificate", 505, "", point, 505, "Мария", 3, 22, 500},
        {"at the other point only the client's own scheme", 505, "", other_point, 505, "Мария", 3, 21, 0},
        {"a group client with no scheme at the other point", 501, "", other_point, 501, "(15.5) Иван", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const client_found f = find_client(db(), c.id, c.code, c.idap);
        ASSERT_TRUE(f.found) << f.error.toStdString();
        EXPECT_EQ(f.client.client_id, c.client_id);
        EXPECT_EQ(f.client.client_name, c.client_name);
        EXPECT_EQ(f.client.price_type_id, c.price_type);
        EXPECT_EQ(f.discount.discount_id, c.discount_id);
        EXPECT_DOUBLE_EQ(f.discount.certificate_sum, c.certificate_sum);
        // Only scheme 22 carries a certificate, so certificateid must be 5 exactly when a positive
        // certificate sum is expected.
        EXPECT_EQ(f.discount.certificateid, c.certificate_sum > 0 ? 5 : 0);
    }
    // The scheme's own columns from row 20 of s_discount come through with it, and so does the
    // client's parent group.
    const client_found group_member = find_client(db(), 501, {}, point);
    EXPECT_EQ(group_member.discount.percentvalue, 10);
    EXPECT_EQ(group_member.discount.usediscountsincafe, 1);
    EXPECT_EQ(group_member.client.parent_id, 600);
}

// Client 502 has a card but mark_deleted = 1, so it reads as unknown. "DUP" belongs to both 503
// and 504 and is refused rather than picking one. An unknown id gets a message without a card
// code.
TEST_P(ClientLookupTest, CardsThatNameNobodyOrSeveralClientsAreRefusedWithTheReason)
{
    const struct {
        int id;
        const char* code;
        const char* error;
    } cases[] = {
        {0, "C-502", "Клиент с кодом карты \"C-502\" не найден!"},  // deleted
        {0, "nope", "Клиент с кодом карты \"nope\" не найден!"},
        {0, "DUP", "Код карты \"DUP\" есть у нескольких клиентов! Выберите клиента в списке клиентов."},
        {999, "", "Клиент не найден!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const client_found f = find_client(db(), c.id, c.code, point);
        EXPECT_FALSE(f.found);
        EXPECT_EQ(f.error, c.error);
    }
    // 501's two balance rows add up to 10 + 5.5. A client with no balance rows gives 0.
    EXPECT_EQ(client_points(db(), 501, nullptr), 15.5);
    EXPECT_EQ(client_points(db(), 999, nullptr), 0.0);
}

TEST_P(ClientLookupTest, TheDefaultChoiceTellsWhatItCannotDoAndAnInstalledOneReplacesIt)
{
    client_struct client;
    discount_struct discount;
    // With no card code the default choice cannot show a list: it records a message and returns
    // false.
    EXPECT_FALSE(select_client_for_order(client, discount, {}, 0));
    EXPECT_EQ(prompts_.messages(),
              QStringList{"Список клиентов на этом рабочем месте пока недоступен. Клиента можно выбрать по коду карты."});
    // With a card code it runs the same lookup, and a failure shows the lookup's own error text.
    EXPECT_FALSE(select_client_for_order(client, discount, "nope", 0));
    EXPECT_EQ(prompts_.messages().last(), "Клиент с кодом карты \"nope\" не найден!");
    ASSERT_TRUE(select_client_for_order(client, discount, "C-501", 0));
    EXPECT_EQ(client.client_id, 501);
    EXPECT_EQ(discount.discount_id, 20);

    // An installed selector takes over whole: whatever it sets in the client is returned
    // unchanged, with no database lookup involved.
    set_client_selector([](client_struct& c, discount_struct&, const QString&, int) {
        c.client_id = 42;
        return true;
    });
    ASSERT_TRUE(select_client_for_order(client, discount, {}, 0));
    EXPECT_EQ(client.client_id, 42);
}

// Each test runs once per engine, and EngineName names the instances.
INSTANTIATE_TEST_SUITE_P(Engines, ClientLookupTest, ::testing::Values("sqlite", "mysql"), EngineName());
