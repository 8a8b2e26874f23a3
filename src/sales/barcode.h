#pragma once

#include "core/prompts.h"
#include "sales/menu.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The barcode field of the sales window: item barcodes, item codes typed by hand, and the labels
// printed by shop scales. A scale label is an EAN-13 whose first two digits are the workplace's
// prefix for weighed (prefix_w) or counted (prefix_c) goods, digits 3-7 the item code (or PLU
// number) and 8-12 the weight in grams or the number of pieces.

// Check digit of an EAN-13 from its first 12 digits; -1 when those are not 12 digits.
int ean13_check_digit(const QString& first12);

// True when the text holds one of \ / ! @ # $ % ^ & * (a misread or a keyboard slip).
bool has_barcode_special_chars(const QString& text);

enum class scale_label_kind { none, piece, weight };
struct scale_label {
    scale_label_kind kind = scale_label_kind::none;  // none: an ordinary barcode
    QString item_code;   // digits 3-7 without leading zeros
    double quantity = 0; // kilograms (three decimals) or pieces
    QString error;       // a label that cannot be used: why, in Russian
};
// Reads a 13-character text that starts with one of the prefixes. A label with a wrong check
// digit or non-digits is refused (error set, kind kept) so that a misread weight never sells.
scale_label parse_scale_label(const QString& text, const QString& prefix_w, const QString& prefix_c);

enum class lookup_kind { barcode, code };

// One item the field found.
struct found_item {
    int pos_id = 0;
    int item_id = 0;
    int isgroup = 0;
    QString name;
    double price = 0;
    int division_id = 0;
    int weight = 0;
    int complex = 0;
    double rq = 0;         // stock read with the item
    int is_stop_list = 0;  // 1 = on the stop list
};

// Result of a lookup before anything is asked or added.
struct barcode_lookup {
    QString code;                     // what was looked up (the item code of a scale label)
    scale_label label;                // kind none for barcodes and codes
    QList<found_item> rows;
    QString error;                    // refusal to show; rows empty
};
// Finds the items of a barcode, scale label or item code (kind code). Refusals: special
// characters, a broken scale label, nothing found ("\"<code>\" - товар НЕ найден!").
barcode_lookup find_by_barcode(const menu_context& ctx, const QString& text, lookup_kind kind);

// Everything add_found_item needs besides the database.
struct found_item_rules {
    int askCount = 0;
    int choose_price_type_front = 0;
    int type_price_id = 0;          // the order's price type
    int warn_about_remains = 0;
    int not_allow_negative_remains_sale = 0;
};
found_item_rules current_found_item_rules(int order_type_price_id);  // from workplace_config

// Picks one entry of a list shown to the cashier: the index, or -1 when cancelled. The sales
// window shows its pick-list dialog; tests answer directly.
using row_chooser = std::function<int(const QStringList& names, const QList<double>& prices)>;

// What a scan asks the cashier. The sales window shows its dialogs; tests answer directly. A
// question left empty is cancelled.
struct found_item_questions {
    // The text typed on the keypad for the quantity (a fraction allowed when weighed); "0" when
    // cancelled.
    std::function<QString(bool weighed)> quantity;
    // True when the cashier answers "Да" (selling beyond the stock).
    std::function<bool(const QString& question)> yes_no;
    // One of several items of a barcode, or one of the item's price types.
    row_chooser choose;
};

// The line a scan gives, or why not.
struct [[nodiscard]] found_line {
    std::optional<order_table_struct> line;  // nullopt when refused or cancelled
    QString error;                           // the refusal to show; empty when cancelled
    int sound = sound_none;                  // the MessageSound it is shown with
};

// The line a found row gives: asks the quantity when needed (keypad), checks the stop list and the
// stock, picks the price (price types). The line is not recalculated. A combo comes back at once
// as a line with complex 1 and no components: it is to be put together in the combo window.
found_line add_found_item(const menu_context& ctx, const found_item& row, const scale_label& label,
                          const found_item_rules& rules, const found_item_questions& ask);

// The whole barcode field: lookup, choice among several items, add_found_item.
found_line item_bar_code(const menu_context& ctx, const QString& text, lookup_kind kind, const found_item_rules& rules,
                         const found_item_questions& ask);
