#pragma once

#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>

// The hall map without its window: halls, the tables placed on a hall with their orders, the
// links between open orders and tables, and the designer's edits (placing, moving, sizing and
// removing tables). Statements run on the main connection; each edit that writes more than one
// row is one transaction. Functions return an empty text on success, else the error (which the
// window shows under its own heading).

struct hall_location {
    int id = 0;
    QString name;
};
using hall_locations = QList<hall_location>;

QString read_locations(hall_locations& rows);

// One table placed on the map as drawn.
struct placed_object {
    int object_id = 0;
    QString name;
    int x = 0;
    int y = 0;
    int height = 0;  // 0: the designer's default size
    int width = 0;
    int shape = 0;   // corner rounding
    int status = 0;  // 1: an order sits on it
    // One line per waiter with orders on it, each ending in a line break: the logged-in waiter's
    // "(№ 12,13)" first, then "(Ахметов)" for each other waiter.
    QString orders_text;
};
using placed_objects = QList<placed_object>;

struct hall_map_query {
    bool use_location = false;  // halls off: every placed table on one map
    int location_id = 0;
    qint64 change_id = 0;       // the current shift
    int employee_id = 0;        // the logged-in employee
};

// The placed tables of the hall, ordered by id. Two statements whatever the number of tables.
QString read_hall_map(const hall_map_query& query, placed_objects& rows);

// What the sales window takes from a chosen table.
struct chosen_object {
    int id = 0;
    QString name = QStringLiteral("Нет");
    int service_percent = 0;
};
// The object's name and service percent; with object_id 0 (no table), "Нет", 0 and 0.
QString read_chosen_object(int object_id, chosen_object& result);

// Link maintenance between orders and tables.
enum class link_action {
    remove_all = -1,   // every link of the table
    remove = 0,        // the link of this order and table
    add = 1,           // the order sits on this table (and on no other)
};
// Adding also removes the order's links to other tables, in the same transaction, so an order
// moved to another table leaves its old one. False when a statement failed (the error is logged).
bool link_order_to_object(int object_id, int order_id, link_action action);
// Removes every link of the order (paid, deleted or moved off all tables). False on a failure.
bool unlink_order(int order_id);

int get_order_count_on_object(int object_id);  // -1 when the query failed
bool object_has_order(int object_id);
bool check_obj_in_design(int object_id);

// The orders on a table, whoever took them, with the guest count for the pick-list.
struct object_order {
    int order_id = 0;
    QString idout;
    int guests = 0;
    int employee_id = 0;
};
using object_orders = QList<object_order>;
QString read_object_orders(int object_id, qint64 change_id, object_orders& rows);

// Designer edits. "Разместить столы": places the tables not yet on the map, five to a row, under
// the lowest table of each hall. message is set instead of placing when there is nothing to place
// from ("Помещения отсутствуют...", "Объекты отсутствуют...").
QString auto_place_objects(bool use_location, QString& message);

struct object_placement {
    int object_id = 0;
    QString name;
    int x = 0;
    int y = 0;
    int height = 0;
    int width = 0;
    int shape = 0;
    int pos_port = 0;  // power-relay channel
};
// The objects of the hall not on the map yet (id, name and relay channel), which the designer
// lists for placing by hand; every hall's when halls are off.
QString read_unplaced_objects(bool use_location, int location_id, QList<object_placement>& rows);
// Where a table placed by hand goes: at the left edge, under the lowest table of the map (a table
// of size 0 counts as default_height high), so it lies on none.
QPoint free_place(const placed_objects& rows, int default_height);
// Places one table by hand. message is "Стол \"<name>\"" when the table is on the map already.
QString add_object_to_map(const object_placement& p, QString& message);
// The table settings dialog's save: size, shape, position and relay channel.
QString update_object_params(const object_placement& p);
// End of a drag; a table pulled past the top or left edge stays at 0.
QString move_object(int object_id, int x, int y);
// The designer's size boxes applied to the chosen table.
QString set_object_height(int object_id, int height);
QString set_object_width(int object_id, int width);
QString read_object_placement(int object_id, object_placement& p);

// Removes a table from the map with its links in one transaction. A table with an order on it
// stays: message "Стол занят и не может быть удален...".
QString remove_object_from_map(int object_id, QString& message);
// Frees a busy table: status 0 and no order links, in one transaction.
QString free_object(int object_id);
