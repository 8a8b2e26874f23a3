#include "demo/demo_clients.h"

#include <tuple>

namespace demo {
namespace {

constexpr int wholesale_price_type = 3;
constexpr int drinks_folder = 5;
constexpr int certificate_5000 = 2;

// One scheme of s_discount: the columns that differ from "off".
Row scheme(int id, const QString& name, QVariantMap values)
{
    values.insert(QStringLiteral("id"), id);
    values.insert(QStringLiteral("name"), name);
    return {QStringLiteral("s_discount"), values};
}

}  // namespace

const QList<DemoClient>& demo_clients()
{
    static const QList<DemoClient> clients = {
        {42, QStringLiteral("Айгерим Сапарова"), QStringLiteral("7700001"),
         QStringLiteral("10 % везде, в зале с сервисом рабочего места; 120 баллов")},
        {43, QStringLiteral("ТОО «Береке»"), QStringLiteral("7700002"),
         QStringLiteral("оптовые цены (Чай чёрный 250, Пирожок с картошкой 200), без скидки")},
        {44, QStringLiteral("Марат Ахметов"), QStringLiteral("7700003"),
         QStringLiteral("сертификат на 5000: фиксированная скидка в зале и фаст-фуде")},
        {45, QStringLiteral("Кофейный клуб"), QStringLiteral("7700004"),
         QStringLiteral("скидка по позициям: 20 % на напитки")},
        {46, QStringLiteral("Сотрудник кафе"), QStringLiteral("7700005"),
         QStringLiteral("фиксированная скидка 1000 в зале и фаст-фуде, без сервиса")},
    };
    return clients;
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
    rows.append({QStringLiteral("d_balance"), {{"id", 1}, {"clientid", 42}, {"points", 120}, {"deposit", 0}}});

    rows.append({QStringLiteral("s_prices_types"), {{"id", wholesale_price_type}, {"name", QStringLiteral("Оптовая")}}});
    rows.append({QStringLiteral("s_prices_types_link"), {{"id", 1}, {"clientid", 43}, {"pricetypeid", wholesale_price_type}}});
    for (const auto& [id, item, price] : {std::tuple{901, 143, 250}, std::tuple{902, 154, 200}})
        rows.append({QStringLiteral("r_prices_types"),
                     {{"id", id}, {"itemid", item}, {"pricetypeid", wholesale_price_type}, {"price", price},
                      {"dt", QStringLiteral("2024-01-01 00:00:00")}}});
    rows.append({QStringLiteral("s_certificates"),
                 {{"id", certificate_5000}, {"itemid", 0}, {"name", QStringLiteral("Сертификат 5000")}, {"sum", 5000}}});

    rows.append(scheme(1, QStringLiteral("Постоянный гость 10%"),
                       {{"percentvalue", 10}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1},
                        {"useserviceincafe", 1}, {"servicepercent", -1}}));
    rows.append(scheme(2, QStringLiteral("Оптовый покупатель"), {{"useserviceincafe", 1}, {"servicepercent", -1}}));
    rows.append(scheme(3, QStringLiteral("Сертификат 5000"),
                       {{"usecertificates", 1}, {"certificateid", certificate_5000}, {"usediscountsincafe", 1},
                        {"usediscountsinfastfood", 1}}));
    rows.append(scheme(4, QStringLiteral("Кофейный клуб"),
                       {{"usePositionDiscount", 1}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1}}));
    rows.append(scheme(5, QStringLiteral("Сотрудникам 1000"),
                       {{"usesumdiscount", 1}, {"sumvalue", 1000}, {"usediscountsincafe", 1}, {"usediscountsinfastfood", 1}}));
    rows.append({QStringLiteral("t_discount_items"),
                 {{"id", 1}, {"discountid", 4}, {"itemid", drinks_folder}, {"servicepercent", 0}, {"discountpercent", 20}}});
    for (int i = 0; i < demo_clients().size(); ++i) {
        const int discount_id = i + 1;
        rows.append({QStringLiteral("t_discount_clients"),
                     {{"id", discount_id}, {"discountid", discount_id}, {"clientid", demo_clients().at(i).id}}});
        rows.append({QStringLiteral("t_discount_ap"), {{"id", discount_id}, {"discountid", discount_id}, {"apid", point_id}}});
    }
    return rows;
}

}  // namespace demo
