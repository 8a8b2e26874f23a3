/*
 * Computes the money of an order: each line's sum, discount, service and sale sum, the header
 * totals, and the same split across the components of a combo line. recalc_order drives it. It
 * first sets every line's sum, then either spreads a fixed-sum discount over the lines in
 * proportion or applies percentages line by line, then adds up the totals, and last splits each
 * combo line's own discount over its components. In a fixed-sum split every row but the last takes
 * a whole-unit share, and the last takes the remainder. Whatever the last row cannot hold goes
 * back to the rows before it. make_order_line and repeat_of_line build new lines.
 */
#include "sales/order_model.h"

#include "core/interface_code.h"
#include "core/money.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a fixed-sum discount share between 0 and the line's own sum (either sign: refusal lines
// have negative sums), so that no line is ever sold below zero.
double clamp_to_sum(double discount, double sum)
{
    // Examples: sum 50 and discount 70 give 50. A refusal with sum -50 and discount -70 gives -50.
    // A discount of 20 on sum -50 gives 0.
    return std::clamp(discount, std::min(0.0, sum), std::max(0.0, sum));
}

double whole_unit_share(double sum, double ratio)
{
    // The share is the row's sum times the ratio, cut to whole units and then held within the
    // row's own sum.
    return clamp_to_sum(to_whole_units(sum * ratio), sum);
}

template <typename Rows>
double remainder_of(const Rows& rows, double sum_value, double ratio)
{
    double taken = 0;
    // The loop stops before the last row, whose share is what remains. For rows of 100, 100 and
    // 100 with a discount of 50, if the first two take 16 each, the last is left 50 − 32 = 18.
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        taken += whole_unit_share(rows[i].sum, ratio);
    return sum_value - taken;
}

// The last row of a fixed-sum split takes the remainder to the cent (the others take whole
// units), so the lines add up to exactly the discount granted; when its own sum is too small for it the
// rest goes to the rows before it (from the end), so the split still adds up to the discount.
template <typename Rows, typename Finish>
void pass_on_shortfall(Rows& rows, double remainder, Finish finish)
{
    if (rows.isEmpty())
        return;
    // This is what the last row should have taken minus what its clamp let it take. A remainder of
    // 18 on a last row of sum 10 leaves 8 to pass back. The 0.005 bound stops rounding dust from
    // moving.
    double wanted = round_money(remainder) - rows.last().discount_sum;
    for (qsizetype i = rows.size() - 2; i >= 0 && wanted > 0.005; --i) {
        auto& row = rows[i];
        // Room is what a row can still absorb before its discount equals its sum. Rows that are
        // already full are skipped.
        const double room = row.sum - row.discount_sum;
        if (room <= 0)
            continue;
        const double take = std::min(room, wanted);
        row.discount_sum = round_money(row.discount_sum + take);
        wanted = round_money(wanted - take);
        // The row's discount changed, so its sale sum is worked out again.
        finish(row);
    }
}

template <typename Row>
void apply_percent_modes(Row& row, item_discount_percents defaults)
{
    // A percentage marked as set by hand (1) is kept; any other mark takes the default. The sums
    // always follow the percentage that is in force.
    if (row.new_service != 1)
        row.service_percent = defaults.service_percent;
    row.service_sum = row.service_percent * row.sum / 100.0;
    if (row.new_discount != 1)
        row.discount_percent = defaults.discount_percent;
    row.discount_sum = row.discount_percent * row.sum / 100.0;
}

void finish_line(order_table_struct& row)
{
    // Only a line's sale sum is rounded here. A component's parts are rounded in calc_complex_row
    // before its sale sum is formed.
    row.sale_sum = round_money(row.sum - row.discount_sum + row.service_sum);
}

void finish_component(complex_array& c)
{
    c.sale_sum = c.sum - c.discount_sum + c.service_sum;
}

}  // namespace

double to_whole_units(double x)
{
    return static_cast<double>(round_scaled(x, 1) / 10);
}

double get_order_table_sum(const order_table_type& table)
{
    double total = 0;
    for (const auto& row : table)
        total += row.sum;
    return total;
}

double get_complex_sum(const complex_array_type& components)
{
    double total = 0;
    // Uses count times price rather than c.sum, so the result holds even before the components'
    // sums are set.
    for (const auto& c : components)
        total += c.count * c.price;
    return total;
}

double sum_discount_ratio(double discount, double base)
{
    // A zero base gives ratio 0, so every share is 0 and the remainder is the whole discount.
    if (base == 0)
        return 0;
    // Through the decimal rounding first, so that 1/3 × 10000 = 3333.33... and 0.3 × 10000 =
    // 2999.9999999999995 both cut where a person would cut them.
    const double scaled = static_cast<double>(round_scaled(discount / base * 10000.0, 6)) / 1e6;
    // Truncated, not rounded, to four decimals: 50 over 300 gives 0.1666.
    return std::trunc(scaled) / 10000.0;
}

double sum_discount_remainder(const order_table_type& table, double sum_value, double ratio)
{
    return remainder_of(table, sum_value, ratio);
}

double complex_discount_remainder(const complex_array_type& components, double sum_value, double ratio)
{
    return remainder_of(components, sum_value, ratio);
}

void calc_order_row(order_table_struct& row, const order_header_struct& header, int index, double ratio,
                    int row_count, double remainder, double table_sum, const order_recalc_options& options)
{
    // The sum is set again here so that the function also gives a correct result when called on
    // its own.
    row.sum = round_money(row.count * row.price);
    if (header.use_sum_discount == 1) {
        if (table_sum < header.sum_value)
            row.discount_sum = row.sum;  // the fixed discount covers the whole order
        else
            row.discount_sum = index == row_count - 1 ? clamp_to_sum(round_money(remainder), row.sum)
                                                      : whole_unit_share(row.sum, ratio);
        // In a fixed-sum order, service is the header's percentage of each line; percentages per
        // item do not apply.
        row.service_sum = header.service_percent * row.sum / 100.0;
    } else {
        item_discount_percents defaults{header.service_percent, header.discount_percent};
        if (header.use_position_discount == 1 && options.item_percents) {
            // An empty answer from item_percents keeps the header's percentages.
            if (const auto found = options.item_percents(row.item_id, header.discount_id))
                defaults = *found;
        }
        apply_percent_modes(row, defaults);
    }
    // Rounding after both branches keeps line totals in money units.
    row.service_sum = round_money(row.service_sum);
    row.discount_sum = round_money(row.discount_sum);
    finish_line(row);
}

void calc_complex_row(complex_array& component, const order_header_struct& header, const order_table_struct& line,
                      int index, double components_sum, double remainder, int component_count, double ratio,
                      const order_recalc_options& options)
{
    auto& c = component;
    c.sum = c.count * c.price;
    // With round_sale, component parts are rounded to whole units instead of cents.
    const auto round_part = [&](double x) { return options.round_sale ? round_whole(x) : round_money(x); };
    if (header.use_sum_discount == 1) {
        // The combo's components share the line's discount the same way lines share the order's
        // discount.
        if (components_sum < line.discount_sum)
            c.discount_sum = c.sum;
        else
            c.discount_sum = index == component_count - 1 ? round_money(remainder) : to_whole_units(c.sum * ratio);
        c.service_sum = header.service_percent * c.sum / 100.0;
        c.service_sum = round_part(c.service_sum);
        // The clamp comes after rounding, so rounding up cannot push a discount past the sum.
        c.discount_sum = clamp_to_sum(round_part(c.discount_sum), c.sum);
    } else {
        // The line already holds the percentages in force for the combo's item (scheme row,
        // header, or set by hand on the combo line).
        apply_percent_modes(c, item_discount_percents{line.service_percent, line.discount_percent});
        // Clearing the marks makes each later recalculation take the line's percentages again.
        c.new_service = 0;
        c.new_discount = 0;
        c.service_sum = round_part(c.service_sum);
        c.discount_sum = round_part(c.discount_sum);
    }
    finish_component(c);
}

void calc_complex_rows(const order_header_struct& header, order_table_struct& line, const order_recalc_options& options)
{
    auto& components = line.complex_array;
    // remainder_of reads c.sum, so it must reflect the current quantities before the split.
    for (auto& c : components)  // the split below works on the current quantities
        c.sum = c.count * c.price;
    const double components_sum = get_complex_sum(components);
    double ratio = 1;
    double remainder = 0;
    const bool split = header.use_sum_discount == 1;
    if (split) {
        ratio = sum_discount_ratio(line.discount_sum, components_sum);
        remainder = complex_discount_remainder(components, line.discount_sum, ratio);
    }
    const int n = static_cast<int>(components.size());
    for (int i = 0; i < n; ++i)
        calc_complex_row(components[i], header, line, i, components_sum, remainder, n, ratio, options);
    // Passing back happens only in the proportional case. When every component is covered in full,
    // there is no shortfall to pass.
    if (split && components_sum >= line.discount_sum)
        pass_on_shortfall(components, remainder, finish_component);
}

void recalc_order(order_header_struct& header, order_table_type& table, const order_recalc_options& options)
{
    if (table.isEmpty()) {
        // An empty order zeroes the totals and leaves everything else unchanged.
        header.service_sum = 0;
        header.discount_sum = 0;
        header.total_sum = 0;
        return;
    }

    // Every line's sum first: the fixed-sum split must see the quantities as they are now.
    for (auto& row : table)
        row.sum = round_money(row.count * row.price);

    const double table_sum = get_order_table_sum(table);
    double ratio = 1;
    double remainder = 0;
    const bool split = header.use_sum_discount == 1;
    if (split) {
        ratio = sum_discount_ratio(header.sum_value, table_sum);
        remainder = sum_discount_remainder(table, header.sum_value, ratio);
    }

    const int n = static_cast<int>(table.size());
    for (int i = 0; i < n; ++i)
        calc_order_row(table[i], header, i, ratio, n, remainder, table_sum, options);
    // When the order is smaller than the discount, every line already carries its whole sum, so
    // nothing is passed back.
    if (split && table_sum >= header.sum_value)
        pass_on_shortfall(table, remainder, finish_line);

    double service = 0, discount = 0, sale = 0;
    for (const auto& row : table) {
        service += row.service_sum;
        discount += row.discount_sum;
        sale += row.sale_sum;
    }
    const auto round_total = [&](double x) { return options.round_sale ? round_whole(x) : round_money(x); };
    // Totals are added from the rounded lines and then rounded once more, to whole units when
    // round_sale is set.
    header.service_sum = round_total(service);
    header.discount_sum = round_total(discount);
    header.total_sum = round_total(sale);

    // Components come last: they split line.discount_sum and take the line's percentages, which
    // are only settled above.
    for (auto& row : table)
        if (!row.complex_array.isEmpty())
            calc_complex_rows(header, row, options);
}

void init_order_header(order_header_struct& header, const new_order_settings& settings)
{
    // The old percentage is saved before the reset, because interfaces other than waiter, tariffs
    // and fast food keep it.
    const int service_percent = header.service_percent;
    header = order_header_struct{};
    header.change_id = settings.change_id;
    // In the salon the master is chosen later.
    header.employee_id = is(settings.interface_code, InterfaceCode::salon) ? 0 : settings.employee_id;
    header.client_id = settings.cash_client_id;
    header.guest_count = 1;
    switch (interface_code_of(settings.interface_code)) {
    case InterfaceCode::waiter:
    case InterfaceCode::tariffs:
        header.service_percent = settings.service_percent;
        break;
    case InterfaceCode::fast_food:
        // Fast food takes the workplace percentage only when use_service_percent is 1, otherwise
        // 0.
        header.service_percent = settings.use_service_percent == 1 ? settings.service_percent : 0;
        break;
    default:
        header.service_percent = service_percent;
    }
    header.type_price_id = settings.sell_price_id;
    header.idap = settings.idap;
    header.wpid = settings.wpid;
}

order_table_struct make_order_line(const order_line_source& source, const complex_array_type& components,
                                   const QString& measure_name, int measure_id, int certificate_id, double price,
                                   double count, std::optional<double> chosen_price, double remain_count)
{
    order_table_struct row;
    row.pos_id = source.pos_id;
    row.item_id = source.item_id;
    row.division_id = source.division_id;
    row.weight = source.weight;
    row.complex = source.complex;
    row.isservice = source.isservice;
    row.prot_item_name = source.name;
    row.count = count;
    // Combos and items sold in units take the price passed in. For other items, a chosen price of
    // 120 replaces the card price of 100.
    if (source.complex == 1 || source.has_specification == 1)
        row.price = price;
    else
        row.price = chosen_price.value_or(source.price);
    row.sum = round_money(row.count * row.price);
    row.certificate_id = certificate_id;
    row.remain_count = remain_count;
    // A measure id below 1, such as 0 or -1, is stored as 0.
    row.measure_id = measure_id >= 1 ? measure_id : 0;

    if (source.complex == 1 && !components.isEmpty()) {
        QStringList names;
        for (const auto& c : components)
            names << c.item_name;
        // For example, "Lunch" with components Soup and Tea becomes "Lunch (Soup,Tea)".
        row.item_name = source.name + " " + "(" + names.join(",") + ")";
    } else if (!measure_name.isEmpty()) {
        row.item_name = source.name + " (" + measure_name + ")";
    } else {
        row.item_name = source.name;
    }

    if (source.complex == 1) {
        for (qsizetype i = 0; i < components.size(); ++i) {
            complex_array c = components[i];
            // A component's pos_id is its index in the list passed in.
            c.pos_id = static_cast<int>(i);
            c.parent_id = 0;
            // New components start unprinted, with no unit and no percentages set by hand.
            c.printed = 0;
            c.complex = 0;
            c.measure_id = 0;
            c.new_service = 0;
            c.new_discount = 0;
            c.group_id = 0;
            row.complex_array.append(c);
        }
    }
    return row;
}

order_table_struct repeat_of_line(const order_table_struct& line, double count)
{
    // Only the item, its names, price, note and unit are carried over. Sums, percentages, pos_id,
    // certificate and combo components are not copied, and the next recalc_order sets the sums.
    order_table_struct row;
    row.item_id = line.item_id;
    row.division_id = line.division_id;
    row.item_name = line.item_name;
    row.prot_item_name = line.prot_item_name;
    row.price = line.price;
    row.weight = line.weight;
    row.note = line.note;
    row.measure_id = line.measure_id;
    row.count = count;
    row.status = 0;
    row.printed = 0;
    return row;
}
