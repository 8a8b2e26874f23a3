#include "demo/demo_hall.h"

namespace demo {
namespace {

struct DemoTable {
    int id;
    int hall;
    const char* name;
    int servicepercent;  // -1: the workplace's own percent
};

const DemoTable tables[] = {
    {101, main_hall, "Стол 1", -1}, {102, main_hall, "Стол 2", -1}, {103, main_hall, "Стол 3", -1},
    {104, main_hall, "Стол 4", -1}, {105, main_hall, "Стол 5", -1}, {106, main_hall, "Стол 6", -1},
    {107, main_hall, "Стол 7", -1}, {201, veranda, "Веранда 1", 15}, {202, veranda, "Веранда 2", 15},
    {203, veranda, "Веранда 3", 15}, {204, veranda, "Веранда 4", 15}, {205, veranda, "Беседка", 20},
};

}  // namespace

QList<Row> hall_rows()
{
    QList<Row> rows{
        {QStringLiteral("s_location"), {{"id", main_hall}, {"name", QStringLiteral("Основной зал")}}},
        {QStringLiteral("s_location"), {{"id", veranda}, {"name", QStringLiteral("Веранда")}}},
    };
    for (const DemoTable& t : tables)
        rows.append({QStringLiteral("s_objects"),
                     {{"id", t.id},
                      {"name", QString::fromUtf8(t.name)},
                      {"servicepercent", t.servicepercent},
                      {"locationid", t.hall}}});
    return rows;
}

QList<Row> hall_map_rows()
{
    // Five to a row, 120 pixels apart, the first row 125 from the top (as the automatic placement
    // puts them). Workstation rows are numbers only: the map takes the names from s_objects.
    QList<Row> rows;
    int in_hall = 0;
    int hall = 0;
    for (const DemoTable& t : tables) {
        in_hall = t.hall == hall ? in_hall + 1 : 0;
        hall = t.hall;
        rows.append({QStringLiteral("t_object_design"),
                     {{"id", t.id},
                      {"objectid", t.id},
                      {"x", 10 + 120 * (in_hall % 5)},
                      {"y", 125 + 120 * (in_hall / 5)},
                      {"status", 0},
                      {"object_h", 100},
                      {"object_w", 100},
                      {"object_shape", t.id == 205 ? 50 : 0}}});
    }
    return rows;
}

}  // namespace demo
