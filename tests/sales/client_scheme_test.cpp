/*
 * Tests the pure order-header rules of the client scheme without a database. apply_client_scheme
 * takes a header, a client, a scheme, a workplace and an interface code, and returns a new header.
 * The cases treat codes 3, 5 and 11 with the table-service flags, 4 and 6 with the fast-food
 * flags, and 2 as the cashier. The builders below make each scheme differ in only the flags a case
 * needs. The remaining tests cover recalc_order spreading a certificate, the gift button and the
 * keypad parsers.
 */
#include "sales/client_scheme.h"

#include <gtest/gtest.h>

namespace {

// This is the service percent expected whenever a scheme defers to the workplace or there is no
// scheme.
constexpr int workplace_service = 5;

// use_service_percent matters only where no scheme applies in fast food: workplace(0) gives
// service 0 there and workplace(1) gives 5.
scheme_workplace workplace(int use_service_percent = 0, int with_gifts = 0)
{
    scheme_workplace w;
    w.service_percent = workplace_service;
    w.use_service_percent = use_service_percent;
    // Price type 2 is what a client without its own price type ends up with (see the second test).
    w.sell_price_id = 2;
    w.with_gifts = with_gifts;
    return w;
}

// 10 % with the workplace's service, both for table service only.
discount_struct cafe_ten()
{
    discount_struct d;
    d.discount_id = 7;
    d.percentvalue = 10;
    d.usediscountsincafe = 1;
    d.useserviceincafe = 1;
    // -1 means no service of its own: the waiter case with this scheme gets the workplace's 5.
    d.servicepercent = -1;
    return d;
}

// 15 % and 12 % service, fast food only.
discount_struct fast_food_fifteen(int servicepercent = 12)
{
    discount_struct d;
    d.discount_id = 8;
    d.percentvalue = 15;
    d.usediscountsinfastfood = 1;
    d.useserviceinfastfood = 1;
    // A fast-food scheme with -1 also falls back to the workplace's 5, even when
    // use_service_percent is off.
    d.servicepercent = servicepercent;
    return d;
}

// A certificate of 500 accepted for the order, in both modes.
discount_struct certificate_500(int in_fast_food = 1)
{
    discount_struct d;
    d.discount_id = 9;
    d.usecertificates = 1;
    d.certificateid = 31;
    d.certificate_sum = 500;
    d.usediscountsincafe = 1;
    // Passing 0 leaves the certificate out of fast food, so interface 4 gets no sum.
    d.usediscountsinfastfood = in_fast_food;
    return d;
}

// A fixed 300 off with service 0: the waiter case expects a service of 0, not the workplace's 5,
// although useserviceincafe is on.
discount_struct fixed_300()
{
    discount_struct d;
    d.discount_id = 10;
    d.usesumdiscount = 1;
    d.sumvalue = 300;
    d.usediscountsincafe = 1;
    d.useserviceincafe = 1;
    d.servicepercent = 0;
    return d;
}

// use_gifts gives a gift count of 1 only in fast food at a workplace with gifts. Adding
// use_balance gives the button instead of the count.
discount_struct gifts(int use_gifts, int use_balance)
{
    discount_struct d;
    d.discount_id = 11;
    d.use_gifts_in_fastfood = use_gifts;
    d.use_balance_in_fastfood = use_balance;
    return d;
}

// A price type of 0 means the client has none of its own.
client_struct client(int id, int price_type = 0)
{
    client_struct c;
    c.client_id = id;
    c.price_type_id = price_type;
    return c;
}

// Every field here is set to a value the cases must overwrite, so a rule that forgets to replace a
// field shows up as a stale 41, 33, 44, 99 or 1.
order_header_struct some_order()
{
    order_header_struct h;
    h.client_id = 41;
    h.discount_percent = 33;  // typed earlier: a new client replaces it
    h.service_percent = 44;
    h.sum_value = 99;
    h.type_price_id = 2;
    h.gift_count = 1;
    return h;
}

}  // namespace

// The cashier (2) takes no scheme percent but keeps the workplace's service, and still takes a
// certificate's fixed sum. A certificate or a fixed sum sets use_sum_discount and gives no
// percent.
TEST(ClientScheme, ThePercentagesFollowTheInterfaceAndTheSchemesFlags)
{
    const struct {
        const char* name;
        int interface_code;
        discount_struct scheme;
        scheme_workplace place;
        int discount_percent;
        int service_percent;
        double sum_value;
        int use_sum_discount;
        int gift_count;
    } cases[] = {
        {"waiter, 10 % with the workplace's service", 3, cafe_ten(), workplace(), 10, 5, 0, 0, 0},
        {"hall administrator", 5, cafe_ten(), workplace(), 10, 5, 0, 0, 0},
        {"time tariffs", 11, cafe_ten(), workplace(), 10, 5, 0, 0, 0},
        {"fast food, cafe-only scheme", 4, cafe_ten(), workplace(1), 0, 0, 0, 0, 0},
        {"salon, cafe-only scheme", 6, cafe_ten(), workplace(1), 0, 0, 0, 0, 0},
        {"cashier: others take no scheme percent", 2, cafe_ten(), workplace(), 0, 5, 0, 0, 0},
        {"fast food scheme in fast food", 4, fast_food_fifteen(), workplace(), 15, 12, 0, 0, 0},
        {"fast food scheme, service -1 with use_service_percent off", 4, fast_food_fifteen(-1), workplace(), 15, 5, 0, 0, 0},
        {"salon takes the fast food flags", 6, fast_food_fifteen(), workplace(), 15, 12, 0, 0, 0},
        {"fast food scheme at a waiter", 3, fast_food_fifteen(), workplace(), 0, 0, 0, 0, 0},
        {"no scheme, waiter", 3, discount_struct{}, workplace(), 0, 5, 0, 0, 0},
        {"no scheme, fast food without its service", 4, discount_struct{}, workplace(0), 0, 0, 0, 0, 0},
        {"no scheme, fast food with its service", 4, discount_struct{}, workplace(1), 0, 5, 0, 0, 0},
        {"certificate at a waiter: a fixed sum", 3, certificate_500(), workplace(), 0, 0, 500, 1, 0},
        {"certificate where it does not apply", 4, certificate_500(0), workplace(), 0, 0, 0, 0, 0},
        {"certificate at the cashier: as the scheme gives it", 2, certificate_500(), workplace(), 0, 5, 500, 1, 0},
        {"fixed sum", 3, fixed_300(), workplace(), 0, 0, 300, 1, 0},
        {"gift after payment", 4, gifts(1, 0), workplace(0, 1), 0, 0, 0, 0, 1},
        {"gift after payment, workplace without gifts", 4, gifts(1, 0), workplace(0, 0), 0, 0, 0, 0, 0},
        {"gifts from the deposit: the button, no gift count", 4, gifts(1, 1), workplace(0, 1), 0, 0, 0, 0, 0},
        {"gifts are fast food only", 3, gifts(1, 0), workplace(0, 1), 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh some_order() for each case means every field is checked against the previous
        // order's values, not against the last case.
        const order_header_struct h = apply_client_scheme(some_order(), client(77), c.scheme, c.place, c.interface_code);
        EXPECT_EQ(h.client_id, 77);
        // The scheme id is copied even where the scheme gives nothing, as in the cafe-only scheme
        // at fast food.
        EXPECT_EQ(h.discount_id, c.scheme.discount_id);
        EXPECT_EQ(h.discount_percent, c.discount_percent);
        EXPECT_EQ(h.service_percent, c.service_percent);
        EXPECT_DOUBLE_EQ(h.sum_value, c.sum_value);
        EXPECT_EQ(h.use_sum_discount, c.use_sum_discount);
        EXPECT_EQ(h.gift_count, c.gift_count);
    }
}

TEST(ClientScheme, TheCertificateAndPerItemFieldsAndThePriceTypeComeWithTheClient)
{
    discount_struct per_item = cafe_ten();
    per_item.usePositionDiscount = 1;
    // Client 77's own price type 3 overrides the order's 2.
    order_header_struct h = apply_client_scheme(some_order(), client(77, 3), per_item, workplace(), 3);
    EXPECT_EQ(h.use_position_discount, 1);
    EXPECT_EQ(h.type_price_id, 3);
    EXPECT_EQ(h.use_certificates, 0);

    h = apply_client_scheme(some_order(), client(78, 0), certificate_500(), workplace(), 3);
    EXPECT_EQ(h.type_price_id, 2) << "no price type of its own: the workplace's";
    EXPECT_EQ(h.use_certificates, 1);
    EXPECT_EQ(h.t_certificate_id, 31);
    EXPECT_DOUBLE_EQ(h.certificate_sum, 500);
    EXPECT_EQ(client_price_type(client(1, 4), workplace()), 4);
    EXPECT_EQ(client_price_type(client(1, 0), workplace()), 2);
}

TEST(ClientScheme, ACertificateOf500SpreadsAFixed500OverAWaitersOrderOf1200)
{
    order_header_struct h = apply_client_scheme(order_header_struct{}, client(77), certificate_500(), workplace(), 3);
    order_table_type lines;
    // The lines come to 700 + 2 × 250 = 1200. The item id is only the price, there to tell the
    // lines apart.
    for (const auto& [count, price] : {std::pair{1.0, 700.0}, std::pair{2.0, 250.0}}) {
        order_table_struct l;
        l.item_id = int(price);
        l.count = count;
        l.price = price;
        lines << l;
    }
    // A fixed 500 off 1200 leaves 700. Both lines must carry a share, not just the first.
    recalc_order(h, lines);
    EXPECT_DOUBLE_EQ(lines[0].sum + lines[1].sum, 1200);
    EXPECT_DOUBLE_EQ(h.discount_sum, 500);
    EXPECT_DOUBLE_EQ(h.total_sum, 700);
    EXPECT_GT(lines[0].discount_sum, 0);
    EXPECT_GT(lines[1].discount_sum, 0);
}

// The button needs all three: fast-food mode (4 or 6), a workplace with gifts and a scheme paying
// gifts from the balance. gifts(1, 0) alone gives a gift count instead.
TEST(ClientScheme, TheGiftButtonIsOfferedForDepositGiftsInFastFood)
{
    const struct {
        int interface_code;
        discount_struct scheme;
        int with_gifts;
        bool offered;
    } cases[] = {
        {4, gifts(0, 1), 1, true}, {6, gifts(0, 1), 1, true},  {4, gifts(0, 1), 0, false},
        {3, gifts(0, 1), 1, false}, {4, gifts(1, 0), 1, false}, {4, discount_struct{}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "interface " << c.interface_code << " with_gifts " << c.with_gifts);
        EXPECT_EQ(offers_gift_button(c.scheme, workplace(0, c.with_gifts), c.interface_code), c.offered);
    }
    // A zero amount shows the bare caption. Otherwise the amount is appended in parentheses.
    EXPECT_EQ(gift_button_caption(0), "Подарок");
    EXPECT_EQ(gift_button_caption(12.5), "Подарок(12.5)");
}

// Percents are trimmed whole numbers. Out-of-range values such as 150 and -5 keep their value but
// set in_range false. Fractions, letters and empty text give no value. Prices take a comma or a
// point as the decimal mark and reject negatives, trailing letters, empty text and "inf".
TEST(ClientScheme, PercentsAndPricesAreReadFromTheKeypad)
{
    const struct {
        const char* text;
        std::optional<int> value;
        bool in_range;
    } percents[] = {
        {"15", 15, true}, {" 0 ", 0, true}, {"100", 100, true}, {"150", 150, false},
        {"-5", -5, false}, {"1.5", std::nullopt, false}, {"abc", std::nullopt, false}, {"", std::nullopt, false},
    };
    for (const auto& c : percents) {
        SCOPED_TRACE(c.text);
        const percent_entry e = parse_percent(c.text);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.in_range, c.in_range);
    }
    const struct {
        const char* text;
        std::optional<double> price;
    } prices[] = {
        {"1250", 1250.0}, {"99,5", 99.5}, {"0.25", 0.25}, {"0", 0.0}, {"-10", std::nullopt}, {"12a", std::nullopt},
        {"", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& c : prices) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_price(c.text), c.price);
    }
}
