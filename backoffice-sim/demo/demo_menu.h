#pragma once

#include "demo/demo_data.h"

#include <QList>
#include <QString>

// The demo cafe's goods: folders of dishes and drinks, weighed sweets sold by scale labels, a
// service, a gift certificate, barcodes, a unit with its own price, a lunch-time price, one dish
// on the stop list, two combos ("Комбо обед", "Шашлык-сет") and prepared notes for the kitchen;
// the trading point's menu (menu 1) mirrors the catalogue.
namespace demo {

// Rows of s_items, t_menu_items and the price and barcode tables of the demo point.
QList<Row> menu_rows(int point_id);
// The demo point's stop list (d_stop_list, a table of the workstation's own).
QList<Row> stop_list_rows(int point_id);

// A weight label the demo scale prints: 1.250 kg of "Конфеты Рахат" (item code 161).
inline const QString demo_weight_label = QStringLiteral("2200161012500");
// A piece label: 3 packs of "Чак-чак" (item code 165).
inline const QString demo_piece_label = QStringLiteral("2100165000032");

}  // namespace demo
