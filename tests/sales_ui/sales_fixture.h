#pragma once

#include "support/db_test_support.h"

#include "sales/menu.h"
#include "sales_ui/open_sales_window.h"

#include <QStringList>
#include <functional>

class QPushButton;
class QWidget;
class SalesOrder;
class TFM_SALES;

// A fast-food workplace of the demo account on one engine: its reference data and goods (the
// demo menu: "Напитки" with "Капучино" 900 and "Кофе американо" 700, "Выпечка" with "Лепёшка" 200
// and its barcode, weighed "Конфеты Рахат" 4500 per kg, "Шашлык из говядины" on the stop list),
// plus "Пакет" sold at 0; an open shift and Анна logged in to the sales interface. Items come
// straight from s_items.
class SalesFixture : public LocalSchemaTest {
protected:
    void SetUp() override;
    void run(const QString& sql, const QVariantList& values = {});

    // A menu row as the menu gives it, by item id.
    menu_struct menu_row(int item_id) const;
    // Journal lines "text|type" of the logs database.
    QStringList journal() const;
};

// "name xcount =sum" of every line of the order, for compact comparisons.
QStringList lines_of(const SalesOrder& order);

// Taps on the sales window ------------------------------------------------------------------------

// A finger on a control: it must be there, on screen and enabled, as for the cashier.
void tap(QWidget* w);
// The menu button that shows this caption on the current page; null (and a failure) when none does.
QPushButton* menu_button(TFM_SALES* w, const QString& caption);
void tap_menu(TFM_SALES* w, const QString& caption);
// Taps the name cell of a row of the order grid.
void tap_grid_row(TFM_SALES* w, int row);

// What another screen passes to open_sales_window besides the mode and the order.
struct sales_opening {
    bool* close_interface = nullptr;  // receives the window's close-interface answer
    QString request_note;
    request_items items;
    int request_id = 0;
    int object_id = 0;
};
// Opens the sales window through open_sales_window, sizes it to 1024×768 and runs act on it once it
// is on screen; act must leave the window. The order id open_sales_window answers.
int in_sales_window(int mode, int order_id, const std::function<void(TFM_SALES*)>& act,
                    const sales_opening& opening = {});
