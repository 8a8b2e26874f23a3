/*
 * Works out what binding a client and discount scheme does to an order header, and parses keypad
 * percents and prices. mode_of folds interface codes into table service, fast food and the rest;
 * apply_client_scheme copies the scheme into a new header, then lets that mode switch its percent,
 * fixed sum, service and gift parts on or off. offers_gift_button uses the same mode, so both
 * agree on what counts as fast food.
 */
#include "sales/client_scheme.h"

#include "core/interface_code.h"

#include <cmath>

namespace {

enum class scheme_mode { table_service, fast_food, other };

// Salon counts as fast food, hall admin and tariffs as table service; any other code gets no
// scheme effects.
scheme_mode mode_of(int interface_code)
{
    switch (interface_code_of(interface_code)) {
    case InterfaceCode::waiter:
    case InterfaceCode::hall_admin:
    case InterfaceCode::tariffs:
        return scheme_mode::table_service;
    case InterfaceCode::fast_food:
    case InterfaceCode::salon:
        return scheme_mode::fast_food;
    default:
        return scheme_mode::other;
    }
}

}  // namespace

int client_price_type(const client_struct& client, const scheme_workplace& workplace)
{
    return client.price_type_id != 0 ? client.price_type_id : workplace.sell_price_id;
}

order_header_struct apply_client_scheme(const order_header_struct& header, const client_struct& client,
                                        const discount_struct& discount, const scheme_workplace& workplace,
                                        int interface_code)
{
    order_header_struct h = header;
    h.client_id = client.client_id;
    // Reset so a percent from a previous client never survives a scheme that grants none.
    h.discount_percent = 0;
    h.discount_id = discount.discount_id;
    h.service_percent = workplace.service_percent;
    h.type_price_id = client_price_type(client, workplace);
    h.use_position_discount = discount.usePositionDiscount;
    h.use_sum_discount = discount.usesumdiscount;
    h.sum_value = discount.sumvalue;
    h.use_certificates = discount.usecertificates;
    h.t_certificate_id = discount.certificateid;
    h.certificate_sum = discount.certificate_sum;
    // A certificate is spent as a fixed discount of its nominal.
    if (discount.usecertificates == 1 && discount.usesumdiscount == 0) {
        h.sum_value = discount.certificate_sum;
        h.use_sum_discount = 1;
    }
    // Only the fast-food code is tested here, and the result matters only on the early return
    // below, since with a scheme in a known mode the service step overwrites it.
    if (is(interface_code, InterfaceCode::fast_food) && workplace.use_service_percent != 1)
        h.service_percent = 0;
    // A gift after payment comes only with a scheme that says so; another client does not inherit it.
    h.gift_count = 0;
    const scheme_mode mode = mode_of(interface_code);
    // With no scheme or another interface the header keeps the workplace service and a zero
    // percent.
    if (discount.discount_id <= 0 || mode == scheme_mode::other)
        return h;

    const bool cafe = mode == scheme_mode::table_service;
    if ((cafe ? discount.usediscountsincafe : discount.usediscountsinfastfood) == 1) {
        h.discount_percent = discount.percentvalue;
    } else {
        // Neither a fixed sum nor a certificate applies here. Fixed-sum mode goes too: left on with
        // nothing to spread it would silently cancel every discount typed on a line.
        h.sum_value = 0;
        h.use_sum_discount = 0;
    }
    if ((cafe ? discount.useserviceincafe : discount.useserviceinfastfood) == 1)
        h.service_percent = discount.servicepercent == -1 ? workplace.service_percent : discount.servicepercent;
    else
        h.service_percent = 0;
    // A gift after payment comes only in fast-food mode and only when the scheme does not spend
    // the deposit instead, the case offers_gift_button covers.
    if (!cafe && discount.use_gifts_in_fastfood == 1 && discount.use_balance_in_fastfood == 0 && workplace.with_gifts == 1)
        h.gift_count = 1;
    return h;
}

bool offers_gift_button(const discount_struct& discount, const scheme_workplace& workplace, int interface_code)
{
    return discount.discount_id > 0 && mode_of(interface_code) == scheme_mode::fast_food
        && discount.use_balance_in_fastfood == 1 && workplace.with_gifts == 1;
}

QString gift_button_caption(double points)
{
    return points > 0 ? QStringLiteral("Подарок(") + QString::number(points) + QLatin1Char(')') : QStringLiteral("Подарок");
}

percent_entry parse_percent(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return {};
    // Example: "150" keeps value 150 with in_range false, so the caller can still quote the
    // number; "12.5" or "abc" give no value.
    return {value, value >= 0 && value <= 100};
}

QString not_a_whole_number_text(const QString& text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\" не является целым числом!");
}

std::optional<double> parse_price(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Infinite and NaN readings are rejected as well; "12,5" gives 12.5, "-1" gives none.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}
