#include "demo/demo_menu.h"
#include "demo/demo_printers.h"

#include "core/search_text.h"

namespace demo {
namespace {

// Kitchen division of each good: where its tickets print.
enum Printer { kitchen = kitchen_division, bar = bar_division };

struct Good {
    int id;
    int parent;
    const char* name;
    double price;
    int printer;
    int weight = 0;       // sold by weight (kilograms)
    int isservice = 0;
    const char* barcode = "";
    int complex = 0;      // a combo: sold as picks from its groups
};

// Folders first, then the goods of each folder. Item codes (idout) are the ids, so a scale label
// carries the id in digits 3-7.
const Good folders[] = {
    {1, 0, "Горячие блюда", 0, kitchen}, {2, 1, "Шашлыки", 0, kitchen}, {3, 0, "Салаты", 0, kitchen},
    {4, 0, "Супы", 0, kitchen},          {5, 0, "Напитки", 0, bar},     {6, 0, "Выпечка", 0, kitchen},
    {7, 0, "На развес", 0, bar},         {8, 0, "Комбо", 0, kitchen},
};

const Good goods[] = {
    {101, 2, "Шашлык", 2500, kitchen},
    {102, 2, "Шашлык из баранины", 2800, kitchen},
    {103, 2, "Шашлык куриный", 2000, kitchen},
    {104, 2, "Люля-кебаб", 1900, kitchen},
    {105, 2, "Шашлык из говядины", 2600, kitchen},
    {111, 1, "Лагман", 1800, kitchen},
    {112, 1, "Плов", 1700, kitchen},
    {113, 1, "Манты", 1600, kitchen},
    {114, 1, "Бешбармак", 3200, kitchen},
    {115, 1, "Қуырдақ", 2400, kitchen},
    {116, 1, "Пельмени", 1500, kitchen},
    {121, 3, "Салат Цезарь", 1900, kitchen},
    {122, 3, "Салат Греческий", 1700, kitchen},
    {123, 3, "Ачичук", 900, kitchen},
    {124, 3, "Оливье", 1200, kitchen},
    {125, 3, "Винегрет", 900, kitchen},
    {131, 4, "Борщ", 1300, kitchen},
    {132, 4, "Сорпа", 1400, kitchen},
    {133, 4, "Шурпа", 1500, kitchen},
    {134, 4, "Солянка", 1400, kitchen},
    {141, 5, "Қымыз", 800, bar},
    {142, 5, "Шұбат", 900, bar},
    {143, 5, "Чай чёрный", 300, bar},
    {144, 5, "Чай зелёный", 300, bar},
    {145, 5, "Кофе американо", 700, bar},
    {146, 5, "Капучино", 900, bar},
    {147, 5, "Айран", 500, bar},
    {148, 5, "Кока-кола 0,5", 600, bar, 0, 0, "5449000000996"},
    {149, 5, "Вода минеральная 0,5", 350, bar, 0, 0, "4870001000011"},
    {151, 6, "Бауырсақ", 400, kitchen},
    {152, 6, "Самса", 450, kitchen},
    {153, 6, "Лепёшка", 200, kitchen, 0, 0, "4870001000028"},
    {154, 6, "Пирожок с картошкой", 250, kitchen},
    {161, 7, "Конфеты Рахат", 4500, bar, 1},
    {162, 7, "Курага", 3800, bar, 1},
    {163, 7, "Изюм", 2900, bar, 1},
    {164, 7, "Орехи грецкие", 6000, bar, 1},
    {165, 7, "Чак-чак (упаковка)", 1200, bar},
    {171, 0, "Доставка", 1000, kitchen, 0, 1},
    {172, 0, "Упаковка с собой", 100, kitchen, 0, 1},
    {173, 0, "Подарочный сертификат 10000", 10000, bar},
    {181, 8, "Комбо обед", 750, kitchen, 0, 0, "", 1},
    {182, 8, "Шашлык-сет", 2700, kitchen, 0, 0, "", 1},
};

// The combos' groups: a drink (exactly one, a default given) and sides or a salad (one or two,
// each with a surcharge). The set's grill group offers the beef that is on the stop list.
struct ComboGroup {
    int id;
    int combo;
    const char* name;
    double surcharge;
    int min;
    int max;
    int default_choice;  // 0: none
};
const ComboGroup combo_groups[] = {
    {1, 181, "Напиток", 0, 1, 1, 1},  {2, 181, "Выпечка", 50, 1, 2, 0},
    {3, 182, "Шашлык", 0, 1, 1, 7},   {4, 182, "Напиток", 0, 1, 1, 10}, {5, 182, "Салат", 100, 1, 2, 0},
};
struct ComboChoice {
    int id;
    int group;
    int item;
    double price;
    int printer;
};
const ComboChoice combo_choices[] = {
    {1, 1, 148, 400, bar},      {2, 1, 147, 300, bar},      {3, 1, 143, 200, bar},
    {4, 2, 152, 300, kitchen},  {5, 2, 151, 250, kitchen},  {6, 2, 153, 150, kitchen},
    {7, 3, 101, 2000, kitchen}, {8, 3, 103, 1600, kitchen}, {9, 3, 105, 2100, kitchen},
    {10, 4, 147, 300, bar},     {11, 4, 148, 400, bar},
    {12, 5, 123, 500, kitchen}, {13, 5, 125, 500, kitchen},
};

// Prepared notes: for the soups' group, for one soup, for the drinks' group and for every item.
struct Note {
    int id;
    int item;  // an item, a group, or 0 / -2 for every item
    const char* name;
};
const Note notes[] = {
    {1, 4, "без лука"}, {2, 4, "острый"}, {3, 131, "без сметаны"}, {4, 5, "без льда"},
    {5, 0, "с собой"},  {6, -2, "срочно"},
};

constexpr int menu_id = 1;
constexpr int stopped = 105;   // out of beef today
constexpr int lunch_dish = 111;
constexpr int half_unit_dish = 111;
constexpr int certificate_item = 173;
int menu_pos(int item_id) { return item_id == 0 ? 0 : 1000 + item_id; }

// The kitchen's norm for a dish of the folder, in minutes; the cook screen shows late dishes
// against it. Drinks and goods by weight are not cooked.
int cook_minutes(const Good& g)
{
    switch (g.parent) {
    case 1: return 20;  // hot dishes
    case 2: return 25;  // shashlik
    case 3: return 10;  // salads
    case 4: return 15;  // soups
    case 6: return 12;  // pastry
    case 8: return 20;  // combos
    default: return 0;
    }
}

Row catalogue_row(const Good& g, int isgroup)
{
    const QString name = QString::fromUtf8(g.name);
    return {QStringLiteral("s_items"),
            {{"id", g.id},
             {"parentid", g.parent},
             {"isgroup", isgroup},
             {"name", name},
             {"search_item_name", search_upper(name)},
             {"price", g.price},
             {"i_printer", g.printer},
             {"weight", g.weight},
             {"complex", g.complex},
             {"isservice", g.isservice},
             {"i_useInMenu", 1},
             {"mark_deleted", 0},
             {"articul", QStringLiteral("DC-%1").arg(g.id)},
             {"mainShtrih", QString::fromLatin1(g.barcode)},
             {"plu", g.weight == 1 || g.parent == 7 ? g.id : 0},
             {"idout", QString::number(g.id)},
             {"cook_time", isgroup ? 0 : cook_minutes(g)}}};
}

Row menu_row(const Good& g, int isgroup)
{
    return {QStringLiteral("t_menu_items"),
            {{"id", menu_pos(g.id)},
             {"menuid", menu_id},
             {"parentid", menu_pos(g.parent)},
             {"itemid", g.id},
             {"isgroup", isgroup},
             {"name", QString::fromUtf8(g.name)},
             {"price", g.price},
             {"printer", g.printer}}};
}

}  // namespace

QList<Row> menu_rows(int point_id)
{
    QList<Row> rows;
    rows.append({QStringLiteral("s_menu"), {{"id", menu_id}, {"name", QStringLiteral("Основное меню")}}});
    for (const Good& g : folders) {
        rows.append(catalogue_row(g, 1));
        rows.append(menu_row(g, 1));
    }
    for (const Good& g : goods) {
        rows.append(catalogue_row(g, 0));
        rows.append(menu_row(g, 0));
    }
    for (const ComboGroup& g : combo_groups)
        rows.append({QStringLiteral("s_combo_groups"),
                     {{"id", g.id}, {"itemid", g.combo}, {"name", QString::fromUtf8(g.name)}, {"price", g.surcharge},
                      {"mincount", g.min}, {"maxcount", g.max}, {"defaultitem", g.default_choice}}});
    for (const ComboChoice& c : combo_choices)
        rows.append({QStringLiteral("s_combo_items"),
                     {{"id", c.id}, {"idcombogroup", c.group}, {"itemid", c.item}, {"price", c.price}, {"printer", c.printer}}});
    for (const Note& n : notes)
        rows.append({QStringLiteral("s_note"), {{"id", n.id}, {"name", QString::fromUtf8(n.name)}, {"itemid", n.item}}});
    rows.append({QStringLiteral("s_certificates"),
                 {{"id", 1}, {"itemid", certificate_item}, {"name", QStringLiteral("Сертификат 10000")}, {"sum", 10000}}});

    rows.append({QStringLiteral("s_units_of_measurement"), {{"id", 1}, {"name", QStringLiteral("порция")}}});
    rows.append({QStringLiteral("s_units_of_measurement"), {{"id", 2}, {"name", QStringLiteral("пол порции")}}});
    rows.append({QStringLiteral("s_units_of_measurement"), {{"id", 3}, {"name", QStringLiteral("кг")}}});
    // Lagman comes as a full or a half portion, each with its price.
    rows.append({QStringLiteral("s_shtrih"),
                 {{"id", 1}, {"itemid", half_unit_dish}, {"shtrih", QStringLiteral("")}, {"measureid", 1}, {"price", 1800}}});
    rows.append({QStringLiteral("s_shtrih"),
                 {{"id", 2}, {"itemid", half_unit_dish}, {"shtrih", QStringLiteral("")}, {"measureid", 2}, {"price", 1000}}});
    // A second barcode of the flatbread (the baker's own label).
    rows.append({QStringLiteral("s_shtrih"),
                 {{"id", 3}, {"itemid", 153}, {"shtrih", QStringLiteral("4870001000035")}, {"measureid", 0}, {"price", 0}}});

    rows.append({QStringLiteral("s_prices_types"), {{"id", 1}, {"name", QStringLiteral("Розничная")}}});
    rows.append({QStringLiteral("s_prices_types"), {{"id", 2}, {"name", QStringLiteral("Закупочная")}}});

    // Business lunch: lagman is cheaper on weekdays from 12:00 to 15:00.
    rows.append({QStringLiteral("s_time_price"),
                 {{"id", 1},
                  {"name", QStringLiteral("Бизнес-ланч")},
                  {"datebegin", QStringLiteral("2024-01-01 00:00:00")},
                  {"dateend", QStringLiteral("2030-12-31 23:59:59")},
                  {"timestart", QStringLiteral("12:00:00")},
                  {"timeend", QStringLiteral("15:00:00")},
                  {"one", 1}, {"two", 1}, {"three", 1}, {"four", 1}, {"five", 1}, {"six", 0}, {"seven", 0}}});
    rows.append({QStringLiteral("t_time_price_ap"), {{"id", 1}, {"timepriceid", 1}, {"idautomatedpoint", point_id}}});
    rows.append({QStringLiteral("t_time_price_items"), {{"id", 1}, {"timepriceid", 1}, {"itemid", lunch_dish}, {"price", 1500}}});
    return rows;
}

QList<Row> stop_list_rows(int point_id)
{
    return {{QStringLiteral("d_stop_list"), {{"id", 1}, {"employeeid", 0}, {"apid", point_id}, {"menu_item_id", stopped}}}};
}

}  // namespace demo
