#pragma once

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/shift.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "sales/order_store.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// A saved order of one "Капучино" 900 of the bar in the open shift, as a waiter's workstation
// leaves it: by the employee, printed (its pre-bill out) or not.
inline int store_cappuccino_order(int employee_id, bool printed)
{
    order_header_struct h;
    h.change_id = int(get_change_id());
    h.employee_id = employee_id;
    h.client_id = workplace_config.cash_client_id;
    h.guest_count = 1;
    h.idap = app_state.idap;
    h.wpid = app_state.wpid;
    order_table_struct line;
    line.pos_id = line.item_id = 146;
    line.item_name = line.prot_item_name = "Капучино";
    line.count = 1;
    line.price = 900;
    line.division_id = 2;
    order_table_type lines{line};
    recalc_order(h, lines);
    EXPECT_TRUE(begin_transaction());
    const order_write saved = TDM_WORK_BASE::instance().save_to_base(h, lines);
    EXPECT_EQ(saved.error, QString());
    EXPECT_GT(saved.id, 0);
    EXPECT_TRUE(commit_transaction());
    if (printed) {
        QSqlQuery q(TDM_BASE::instance().dbConnect());
        EXPECT_TRUE(exec_bound(q, QStringLiteral("UPDATE d_order SET printed=1 WHERE id=?"), {saved.id}));
    }
    return saved.id;
}
