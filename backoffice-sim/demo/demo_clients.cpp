/*
 * Builds the demo cafe's regular clients and everything that ties them to discounts. That covers
 * their s_clients rows and balances, a wholesale price type with two prices, and six s_discount
 * schemes with their item, client and point links. It also builds the payment types and the gift
 * certificate instances. demo_clients() is the single list that both client_rows() and
 * description() read, so each client's card and discount_id are written once. Each discount_id
 * must name a scheme built in client_rows(). Nothing here touches a database: reference_rows()
 * collects these rows, and insert_rows() writes them.
 */
#include "demo/demo_clients.h"

#include <tuple>

namespace demo {
namespace {

// Ids 1 and 2 of s_prices_types are the retail and purchase types written with the menu, so the
// wholesale type takes 3 to stay clear of them.
constexpr int wholesale_price_type = 3;
// Id of the "Напитки" folder in the menu; scheme 4's per-item row names this folder rather than
// each drink.
constexpr int drinks_folder = 5;
constexpr int certificate_10000 = 1;  // sold as the item "Подарочный сертификат 10000"
// Matches the s_certificates row written in client_rows(); certificate_10000 instead refers to the
// row written with the menu, which is tied to item 173.
constexpr int certificate_5000 = 2;
// Clients 47 and 48 both use this scheme, and it is also the highest scheme id that client_rows()
// links to the point.
constexpr int deposit_scheme = 6;

// One scheme of s_discount: the columns that differ from "off".
Row scheme(int id, const QString& name, QVariantMap values)
{
    // Inserted after the caller's columns, so id and name win over any same keys in values.
    // Columns not given are absent from the row, and insert_rows() leaves them out of its INSERT.
    values.insert(QStringLiteral("id"), id);
    values.insert(QStringLiteral("name"), name);
    return {QStringLiteral("s_discount"), values};
}

}  // namespace

const QList<DemoClient>& demo_clients()
{
    // Built once on first call; the list order sets the t_discount_clients ids, so client 42 gets
    // link 1 and client 48 gets link 7.
    static const QList<DemoClient> clients = {
        {42, QStringLiteral("Айгерим Сапарова"), QStringLiteral("7700001"),
         QStringLiteral("10 % везде, в зале с сервисом рабочего места; 120 баллов; депозит 5000"), 1},
        {43, QStringLiteral("ТОО «Береке»"), QStringLiteral("7700002"),
         QStringLiteral("оптовые цены (Чай чёрный 250, Пирожок с картошкой 200), без скидки"), 2},
        {44, QStringLiteral("Марат Ахметов"), QStringLiteral("7700003"),
         QStringLiteral("сертификат на 5000 (проданный, штрих-код 9900000050001): фиксированная скидка в зале и фаст-фуде"), 3},
        {45, QStringLiteral("Кофейный клуб"), QStringLiteral("7700004"),
         QStringLiteral("скидка по позициям: 20 % на напитки"), 4},
        {46, QStringLiteral("Сотрудник кафе"), QStringLiteral("7700005"),
         QStringLiteral("фиксированная скидка 1000 в зале и фаст-фуде, без сервиса"), 5},
        {47, QStringLiteral("Ерлан Досов"), QStringLiteral("7700006"),
         QStringLiteral("оплата с депозита без скидки; депозит 532.80"), deposit_scheme},
        {48, QStringLiteral("Салтанат Ким"), QStringLiteral("7700007"),
         QStringLiteral("оплата с депозита без скидки; депозит пуст (0)"), deposit_scheme},
    };
    return clients;
}

QList<Row> payment_type_rows()
{
    // Ids as the demo point names them: cashid 1, slipid 2, cumulativeTypePay 3.
    const QStringList names{QStringLiteral("Наличные"), QStringLiteral("Банковская карта"), QStringLiteral("Депозит"),
                            QStringLiteral("Kaspi QR")};
    QList<Row> rows;
    // Ids follow list order from 1: cash 1, card 2, deposit 3 (deposit_pay_type), QR 4. Inserting
    // a name earlier shifts every later id away from the point's cashid, slipid and
    // cumulativeTypePay.
    for (int i = 0; i < names.size(); ++i)
        rows.append({QStringLiteral("s_types_of_payment"), {{"id", i + 1}, {"name", names.at(i)}}});
    return rows;
}

const QList<DemoCertificate>& demo_certificates()
{
    // The one sold instance has type certificate_5000, the type that client 44's scheme 3 names;
    // the three new ones have the type sold as item 173.
    static const QList<DemoCertificate> certificates = {
        {1, certificate_10000, QStringLiteral("9900000010001"), QStringLiteral("new")},
        {2, certificate_10000, QStringLiteral("9900000010002"), QStringLiteral("new")},
        {3, certificate_10000, QStringLiteral("9900000010003"), QStringLiteral("new")},
        {4, certificate_5000, QStringLiteral("9900000050001"), QStringLiteral("sold")},
    };
    return certificates;
}

QList<Row> client_rows(int point_id)
{
    QList<Row> rows;
    for (const DemoClient& c : demo_clients())
        rows.append({QStringLiteral("s_clients"),
                     {{"id", c.id},
                      {"name", c.name},
                      {"shtrih", c.card},
                      {"parentid", 0},
                      {"isgroup", 0},
                      {"mark_deleted", 0},
                      {"address", QStringLiteral("")},
                      {"phone", QStringLiteral("")},
                      {"search_client_name", c.name.toUpper()},
                      {"search_client_phone", QStringLiteral("")},
                      {"search_client_address", QStringLiteral("")}}});
    // Only clients 42, 47 and 48 get a balance row. Client 47 holds a fractional deposit and
    // client 48 an empty one, so both cases exist in the demo.
    rows.append({QStringLiteral("d_balance"), {{"id", 1}, {"clientid", 42}, {"points", 120}, {"deposit", 5000}}});
    rows.append({QStringLiteral("d_balance"), {{"id", 2}, {"clientid", 47}, {"points", 0}, {"deposit", 532.80}}});
    rows.append({QStringLiteral("d_balance"), {{"id", 3}, {"clientid", 48}, {"points", 0}, {"deposit", 0}}});

    rows.append({QStringLiteral("s_prices_types"), {{"id", wholesale_price_type}, {"name", QStringLiteral("Оптовая")}}});
    rows.append({QStringLiteral("s_prices_types_link"), {{"id", 1}, {"clientid", 43}, {"pricetypeid", wholesale_price_type}}});
    // Client 43's wholesale prices: item 143 at 250 against its menu price of 300, and item 154 at
    // 200 against 250.
    for (const auto& [id, item, price] : {std::tuple{901, 143, 250}, std::tuple{902, 154, 200}})
        rows.append({QStringLiteral("r_prices_types"),
                     {{"id", id}, {"itemid", item}, {"pricetypeid", wholesale_price_type}, {"price", price},
                      {"dt", QStringLiteral("2024-01-01 00:00:00")}}});
    // No item sells this certificate (itemid 0), so it appears only as an already sold instance.
    rows.append({QStringLiteral("s_certificates"),
                 {{"id", certificate_5000}, {"itemid", 0}, {"name", QStringLiteral("Сертификат 5000")}, {"sum", 5000}}});

    rows.append(scheme(1, QStringLiteral("Постоянный гость 10%"),
                       {{"percentvalue", 10}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1},
                        {"useserviceincafe", 1}, {"servicepercent", -1}, {"useCumulativeSystemInFastFood", 1},
                        {"useCumulativeSystemInCafe", 1}}));
    rows.append(scheme(2, QStringLiteral("Оптовый покупатель"), {{"useserviceincafe", 1}, {"servicepercent", -1}}));
    rows.append(scheme(3, QStringLiteral("Сертификат 5000"),
                       {{"usecertificates", 1}, {"certificateid", certificate_5000}, {"usediscountsincafe", 1},
                        {"usediscountsinfastfood", 1}}));
    rows.append(scheme(4, QStringLiteral("Кофейный клуб"),
                       {{"usePositionDiscount", 1}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1}}));
    rows.append(scheme(5, QStringLiteral("Сотрудникам 1000"),
                       {{"usesumdiscount", 1}, {"sumvalue", 1000}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1}}));
    rows.append(scheme(deposit_scheme, QStringLiteral("Депозит"),
                       {{"useCumulativeSystemInFastFood", 1}, {"useCumulativeSystemInCafe", 1}}));
    // The only per-item rule, belonging to scheme 4; its itemid names the drinks folder, not a
    // single drink.
    rows.append({QStringLiteral("t_discount_items"),
                 {{"id", 1}, {"discountid", 4}, {"itemid", drinks_folder}, {"servicepercent", 0}, {"discountpercent", 20}}});
    int link = 1;
    for (const DemoClient& c : demo_clients())
        rows.append({QStringLiteral("t_discount_clients"), {{"id", link++}, {"discountid", c.discount_id}, {"clientid", c.id}}});
    // Links schemes 1 to deposit_scheme to the point, one row each, reusing the scheme id as the
    // row id. This covers every scheme only while scheme ids run from 1 to deposit_scheme without
    // gaps; a scheme numbered higher gets no link.
    for (int discount_id = 1; discount_id <= deposit_scheme; ++discount_id)
        rows.append({QStringLiteral("t_discount_ap"), {{"id", discount_id}, {"discountid", discount_id}, {"apid", point_id}}});
    return rows;
}

}  // namespace demo
