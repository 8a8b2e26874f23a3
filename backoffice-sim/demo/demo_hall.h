#pragma once

#include "demo/demo_data.h"

#include <QList>

// The demo cafe's floor: two halls, "Основной зал" with seven tables and "Веранда" with five,
// already placed on the hall map the way "Разместить столы" places them.
namespace demo {

inline constexpr int main_hall = 1;
inline constexpr int veranda = 2;

// Rows of s_location and s_objects.
QList<Row> hall_rows();
// The placements on the hall map (t_object_design, a table of the workstation's own).
QList<Row> hall_map_rows();

}  // namespace demo
