#pragma once

#include "sales/order_model.h"

#include <QString>

#include <optional>

// The client of an order and its discount scheme, and what binding them does to the order's
// header: discount, service, fixed sum or certificate, price type, gifts. Pure: the lookup of
// clients is in sales/client_lookup.h, the sales window asks the questions.

// The chosen client.
struct client_struct {
    int client_id = 0;     // s_clients.id; 0 means no client
    QString client_name;   // "(" + points + ") " in front when the client has bonus points
    int isgroup = 0;
    int parent_id = 0;     // client group
    int price_type_id = 0; // chosen price type; 0 means the item card price
    QString adress;
    QString phone;
};

// The chosen discount scheme (s_discount); flags are 0/1.
struct discount_struct {
    int discount_id = 0;   // 0 means no scheme
    QString name;
    int percentvalue = 0;
    int usediscountsincafe = 0;
    int usediscountsinfastfood = 0;
    int useserviceincafe = 0;
    int servicepercent = 0;  // -1: the workplace's service percent
    int useserviceinfastfood = 0;
    int usePositionDiscount = 0;
    int usecertificates = 0;
    int certificateid = 0;   // after the choice: the certificate accepted for this order
    int useCumulativeDiscount = 0;
    double sumForCumulativeDiscount = 0;
    int usesumdiscount = 0;
    double sumvalue = 0;
    double certificate_sum = 0;  // nominal of that certificate
    int use_gifts_in_cafe = 0;
    int use_gifts_in_fastfood = 0;
    int use_balance_in_fastfood = 0;
    int use_balance_in_cafe = 0;
};

// What the workplace adds to a scheme.
struct scheme_workplace {
    int service_percent = 0;
    int use_service_percent = 0;  // fast food: 1 = charge the service percent too
    int sell_price_id = 0;
    int with_gifts = 0;
};

// The price type the order takes with this client: the client's own, else the workplace's.
int client_price_type(const client_struct& client, const scheme_workplace& workplace);

// The header with the client and scheme bound, for the open interface. Manual line percentages,
// prices and sums are left to the caller (reset, re-price, recalc_order).
order_header_struct apply_client_scheme(const order_header_struct& header, const client_struct& client,
                                        const discount_struct& discount, const scheme_workplace& workplace,
                                        int interface_code);

// Whether the gift button is offered with this scheme in this interface (the client's deposit may
// be spent on gifts in fast food).
bool offers_gift_button(const discount_struct& discount, const scheme_workplace& workplace, int interface_code);
// "Подарок", or "Подарок(" + points + ")" when the client has points.
QString gift_button_caption(double points);

// Percent typed on the keypad for an order, a line's discount or service.
struct percent_entry {
    std::optional<int> value;  // the whole number typed
    bool in_range = false;     // 0..100
};
percent_entry parse_percent(const QString& text);
// "abc" is not a whole number: the message for it.
QString not_a_whole_number_text(const QString& text);

// A price typed on the keypad: "," or "." as the decimal point; none when it is not a number or
// negative.
std::optional<double> parse_price(const QString& text);
