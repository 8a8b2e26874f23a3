#pragma once

#include "support/db_test_support.h"

#include "sales/menu.h"

// A fast-food workplace of the demo account on one engine: its reference data and goods (the
// demo menu: "Напитки" with "Капучино" 900 and "Кофе американо" 700, "Выпечка" with "Лепёшка" 200
// and its barcode, weighed "Конфеты Рахат" 4500 per kg, "Шашлык из говядины" on the stop list),
// plus "Пакет" sold at 0; an open shift and Анна logged in to the sales interface. Items come
// straight from s_items.
class SalesFixture : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void run(const QString& sql, const QVariantList& values = {});

    // A menu row as the menu gives it, by item id.
    menu_struct menu_row(int item_id) const;
    // Journal lines "text|type" of the logs database.
    QStringList journal() const;
};
