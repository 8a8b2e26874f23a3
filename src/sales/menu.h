#pragma once

#include "sales/order_model.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// The goods offered by the sales window: one level of the menu tree (or a search) as plain rows
// with their prices in force, stop-list marks, stock and certificate flags; paging of the button
// view; the texts of buttons and list rows; prices by time of day and by price type. No window
// here: the sales window draws what these functions return.

// One row of the menu.
struct menu_struct {
    int pos_id = 0;          // s_items.id without a menu, t_menu_items.id with one; 0 for "Все"
    int item_id = 0;         // s_items.id
    int in_stop_list = 0;    // 1 = on the stop list
    QString name;
    double price = 0;        // price in force
    int isgroup = 0;
    int division_id = 0;     // kitchen printer; menu_path_division marks a path row
    int weight = 0;          // 1 = weighed item
    int complex = 0;         // 1 = combo
    int certificate = 0;     // 1 = the item is a gift certificate
    int certificate_id = 0;  // its s_certificates.id
    double remain_count = 0; // stock in the workplace's warehouse
    int isservice = 0;       // 1 = a service: never checked against stock
    int has_specification = 0;  // set once the item turned out to be sold in units with own prices
    int measure_id = 0;
    int typed_price = 0;     // 1 = price is that of a price type, not the item's own
};
using menu_store_type = QList<menu_struct>;

// division_id of the rows that lead back up the tree to the open group.
inline constexpr int menu_path_division = -1;
// A search returns at most this many rows.
inline constexpr int menu_search_limit = 60;

// What the menu reads from the workplace: which menu, which trading point and warehouse, which
// SQL dialect. current_menu_context() fills it from workplace_config and app_state.
struct menu_context {
    QSqlDatabase db;
    QString base_type;            // "sqlite" or "mysql"
    int menu_id = 0;              // 0 = no menu: the rows come straight from s_items
    int idap = 0;                 // trading point (time-of-day prices)
    int warehouseid = 0;          // 0 = no warehouse: every stock reads 0
    bool stock_watched = true;    // false: the workplace does not watch stock (warn_about_remains),
                                  // so the menu does not read it
    int search_by_plu = 0;        // scale labels carry the PLU number instead of the item code
    QString prefix_w = QStringLiteral("22");  // scale label prefixes: weighed / counted items
    QString prefix_c = QStringLiteral("21");
};
menu_context current_menu_context();  // main connection

// Creates the lookup indexes the menu, the barcode field and the stock reads rely on, where the
// database does not have them yet (each connection once per run; the tables come from the back
// office without them). current_menu_context() does it for the main connection.
void ensure_menu_indexes(const menu_context& ctx);

// How the list view's search field reads its text (the button view always searches names).
enum class menu_search_type { name, barcode, plu, item_code, articul };

// Fills rows with one level of the tree (parent 0 = top) or, with a search text, with at most
// menu_search_limit matching rows of the whole tree (the open group is then ignored). Inside a
// group the rows start with "Все", then the path from the top down to the group, then the group's
// subgroups and items, groups first, each by name. Prices are those in force at current_time().
// False (rows empty, the error in the program log) when the database refused the query.
bool menu_sql(const menu_context& ctx, menu_store_type& rows, int parent_id, const QString& search = {},
              menu_search_type search_type = menu_search_type::name);

// The two halves of menu_sql. read_menu_rows: the rows as the goods and menus tables give them,
// with their own prices, not yet marked for the stop list and without stock (the sales window
// keeps these while the goods and menus are unchanged, see menu_levels.h). apply_menu_state: what
// holds at the moment, put on them: time-of-day prices at current_time(), the stop list, stock
// (false, rows emptied and the error logged, when prices or the stop list could not be read).
bool read_menu_rows(const menu_context& ctx, menu_store_type& rows, int parent_id, const QString& search = {},
                    menu_search_type search_type = menu_search_type::name);
bool apply_menu_state(const menu_context& ctx, menu_store_type& rows);

// Base price of one item (with a menu: of one menu position) with the time-of-day price in force;
// 0 when not found or on a database error (logged).
double get_item_price(const menu_context& ctx, int item_id, int pos_id);
// Id of the time-of-day price in force now for the trading point, 0 when none.
int current_time_price_id(const menu_context& ctx);

// Price types. The menu shows the latest dated price of the order's type in force; a scanned item
// takes the earliest dated one in force (get_type_price); without a price of that type an item
// has its base price (rows that showed another type's price go back to it).
void apply_price_type_to_menu(const menu_context& ctx, menu_store_type& rows, int price_type_id);
void apply_price_type_to_order(const menu_context& ctx, order_table_type& lines, int price_type_id);
double get_type_price(const menu_context& ctx, int item_id, int price_type_id, double default_price);

// The prices a cashier may choose from when the workplace lets him pick a price type: the card
// price first ("[Карточка товара]"), then every price type of the item.
struct price_choice {
    QString name;
    double price = 0;
};
QList<price_choice> price_type_choices(const menu_context& ctx, int item_id, double card_price);

// Units an item is sold in, each with its own price (barcode rows without a barcode).
struct item_unit {
    int measure_id = 0;
    QString measure_name;
    double price = 0;  // in force: as the back office set it, kopecks included, scaled like the
                       // item's own price while a time-of-day price holds
};
QList<item_unit> get_item_specifications(const menu_context& ctx, int item_id);

bool is_in_stop_list(const menu_context& ctx, int item_id);

// Paging of the button view: each page shows first_no..last_no inclusive (step_menu + 1 rows);
// paging moves both bounds by step_menu, so a page's last row opens the next page.
struct menu_paging {
    int step_menu = 0;
    int first_no = 0;
    int last_no = 0;
    int now_page = 0;
    int total_page = 0;

    // Starts at the first page for row_count rows and button_count buttons on screen.
    void start(int row_count, int button_count);
    bool page_up();                  // false on the first page
    bool page_down(int row_count);   // false when the last row is already shown
    QString up_caption() const;      // "Вверх ↑ 1 из 3"
    QString down_caption() const;    // "Вниз ↓1 из 3"
};

// How a row is drawn; the window picks colours and fonts for each look.
enum class menu_row_look {
    path_group,    // "Все" and the path rows
    group,
    item,
    stopped_item,
};
struct menu_display_rules {
    int warn_about_remains = 0;
    int warehouseid = 0;
};
menu_row_look row_look(const menu_struct& row);
// Button: caption (stock in front when stock is watched, at most 50 characters), the price badge
// ("В СТОП ЛИСТЕ" for a stopped item), and whether the badge warns of missing stock.
struct menu_button_text {
    QString caption;
    QString badge;          // empty for groups
    bool stock_out = false; // watched stock of a non-service is 0 or less
};
menu_button_text menu_button(const menu_struct& row, const menu_display_rules& rules);
// List view: name, price and (when stock is watched) stock columns.
struct menu_list_row {
    QString name;
    QString price;   // empty for groups
    QString stock;   // "(Склад не выбран)" without a warehouse; empty when not watched or a group
    bool stock_out = false;
};
QStringList menu_list_header(const menu_display_rules& rules);
menu_list_row menu_list_line(const menu_struct& row, const menu_display_rules& rules);

// The order line a menu row gives (see make_order_line in order_model.h).
order_line_source line_source(const menu_struct& row);

// Texts shown when the menu has nothing to show: the caption and the help text of the box.
struct empty_menu_help {
    QString text;
    QString help;
};
empty_menu_help empty_menu_help_text(bool no_menu);
