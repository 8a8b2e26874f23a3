#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The open order of a sales window: the header, the lines and the combo components, and the
// recalculation that keeps every line's service, discount and sale sum and the header's totals
// consistent. Pure computation: whatever needs the database (per-item percentages) or a local
// setting (round_sale) comes in through order_recalc_options.

struct pay_type_sum {
    int id_pay = 0;        // payment type
    double sum_pay = 0;    // paid with this type
    double cash_pay = 0;   // the part of it handed over in cash
};
using arr_pay_type = QList<pay_type_sum>;

struct order_header_struct {
    int id = 0;
    int parent_id = 0;
    int change_id = 0;
    int employee_id = 0;
    int payment_id = 0;
    int discount_id = 0;
    int type_price_id = 0;
    int use_position_discount = 0;
    int use_sum_discount = 0;
    double sum_value = 0;
    int use_certificates = 0;
    int certificate_id = 0;
    double certificate_sum = 0;
    int t_certificate_id = 0;
    int client_id = 0;
    int object_id = 0;
    int guest_count = 0;
    int printed = 0;
    int closed = 0;
    int service_percent = 0;
    int discount_percent = 0;
    double service_sum = 0;
    double discount_sum = 0;
    double total_sum = 0;
    double sum_from_client = 0;
    int idap = 0;
    int wpid = 0;
    QString note;
    int gift_count = 0;
    arr_pay_type payTypes;
};

// One component of a combo line.
struct complex_array {
    int pos_id = 0;
    int item_id = 0;
    int parent_id = 0;
    int division_id = 0;
    int printed = 0;
    QString item_name;
    QString prot_item_name;
    double count = 0;
    double price = 0;
    double sum = 0;
    int new_service = 0;
    int service_percent = 0;
    double service_sum = 0;
    int new_discount = 0;
    int discount_percent = 0;
    double discount_sum = 0;
    double sale_sum = 0;
    int status = 0;
    int weight = 0;
    QString note;
    int complex = 0;
    int group_id = 0;
    int measure_id = 0;
};
using complex_array_type = QList<complex_array>;

struct order_table_struct {
    int pos_id = 0;
    int item_id = 0;
    int parent_id = 0;
    int parent_itemid_combo = 0;
    int division_id = 0;
    int printed = 0;
    QString item_name;
    QString prot_item_name;
    double count = 0;
    double price = 0;
    double sum = 0;
    int new_service = 0;
    int service_percent = 0;
    double service_sum = 0;
    int new_discount = 0;
    int discount_percent = 0;
    double discount_sum = 0;
    double sale_sum = 0;
    int status = 0;
    int temp = 0;
    int temp_status = 0;
    int weight = 0;
    QString note;
    int complex = 0;
    int certificate_id = 0;
    complex_array_type complex_array;
    int source_return_table_pos_id = 0;
    int gift_level_id = 0;
    double remain_count = 0;
    int isservice = 0;
    int tarif_id = 0;
    int object_id = 0;
    int measure_id = 0;
    int coocked = 0;
};
using order_table_type = QList<order_table_struct>;

// Service and discount percentages that a discount scheme sets for one item (or its group).
struct item_discount_percents {
    int service_percent = 0;
    int discount_percent = 0;
};

// (item id, discount scheme id) -> the scheme's percentages for that item, or none.
using item_discount_lookup = std::function<std::optional<item_discount_percents>(int item_id, int discount_id)>;

struct order_recalc_options {
    bool round_sale = false;              // local setting round_sale = 1: whole-number totals
    item_discount_lookup item_percents;   // used in per-item mode; empty = no per-item rows
};

// Recalculates every line, the header totals and the combo components in place.
void recalc_order(order_header_struct& header, order_table_type& table, const order_recalc_options& options = {});

// The per-line steps of recalc_order. ratio, remainder and table_sum come from the fixed-sum
// discount split; they are ignored unless header.use_sum_discount is 1.
void calc_order_row(order_table_struct& row, const order_header_struct& header, int index, double ratio,
                    int row_count, double remainder, double table_sum, const order_recalc_options& options = {});
// Recalculates a combo line's components: in fixed-sum mode the line's own discount_sum is spread
// over them; otherwise they take the line's percentages (a hand-set component percent lasts for
// one recalculation only).
void calc_complex_rows(const order_header_struct& header, order_table_struct& line,
                       const order_recalc_options& options = {});
void calc_complex_row(complex_array& component, const order_header_struct& header, const order_table_struct& line,
                      int index, double components_sum, double remainder, int component_count, double ratio,
                      const order_recalc_options& options = {});

// round(x × 10) integer-divided by 10, truncated toward zero: 12.96 -> 13, 12.94 -> 12.
double to_whole_units(double x);

// Σ of the lines' sum as they stand.
double get_order_table_sum(const order_table_type& table);
// Σ of the components' count × price.
double get_complex_sum(const complex_array_type& components);

// The share of a fixed discount each line gets: Trunc(discount / base × 10000) / 10000, 0 when base is 0.
double sum_discount_ratio(double discount, double base);
// What is left of a fixed discount for the last line once the others took their whole-unit shares.
double sum_discount_remainder(const order_table_type& table, double sum_value, double ratio);
double complex_discount_remainder(const complex_array_type& components, double sum_value, double ratio);

// What a new order header takes from the workplace, the shift and the logged-in employee.
struct new_order_settings {
    int interface_code = 0;        // open interface, an InterfaceCode value (kept as int: unknown codes stay)
    int change_id = 0;             // current shift
    int employee_id = 0;           // employee logged in
    int cash_client_id = 0;        // the workplace's default "cash" client
    int service_percent = 0;       // the workplace's service percent
    int use_service_percent = 0;   // fast food: 1 = charge that service percent too
    int sell_price_id = 0;         // the workplace's price type
    int idap = 0;
    int wpid = 0;
};

// Starts a new order in header. The service percent is left as it was in the interfaces that do
// not set one.
void init_order_header(order_header_struct& header, const new_order_settings& settings);

// The fields of a menu row that a new line is built from.
struct order_line_source {
    int pos_id = 0;
    int item_id = 0;
    QString name;
    double price = 0;
    int division_id = 0;
    int weight = 0;
    int complex = 0;
    int isservice = 0;
    int has_specification = 0;   // the item is sold in units chosen at sale
};

// A new line from a menu row: combos and items sold in units take the given price, other items
// the menu price (or a price type chosen at sale, passed as chosen_price). The stock comes in as
// remain_count. Not yet recalculated.
order_table_struct make_order_line(const order_line_source& source, const complex_array_type& components,
                                   const QString& measure_name, int measure_id, int certificate_id, double price,
                                   double count, std::optional<double> chosen_price = std::nullopt,
                                   double remain_count = 0);

// The new line a repeat of a saved or deferred line appends.
order_table_struct repeat_of_line(const order_table_struct& line, double count);
