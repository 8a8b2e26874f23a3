// The demo kitchen's printer set at start (backoffice-sim --kitchen-printer).
#include "sim_store.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// The demo data leaves printer 1 marked edited, so the test deletes that mark first; after that,
// only a real change of sysname may bring the mark back.
TEST(SimPrinters, APrinterIsRenamedAndMarkedEditedOnlyWhenItsNameChanges)
{
    SimStore store;
    ASSERT_EQ(store.open(QStringLiteral(":memory:")), "");
    ASSERT_EQ(store.fill_demo(), "");
    QSqlQuery q(store.db());
    // Reads as true when sim_row_edit holds a row for printer 1 of s_printers, the mark that makes
    // workstations download the printer again.
    const auto edited = [&] {
        return q.exec(QStringLiteral("SELECT 1 FROM sim_row_edit WHERE tbl='s_printers' AND id=1")) && q.next();
    };
    // Gives an empty string when printer 1 has no row.
    const auto sysname = [&] {
        return q.exec(QStringLiteral("SELECT sysname FROM s_printers WHERE id=1")) && q.next() ? q.value(0).toString()
                                                                                                 : QString();
    };
    ASSERT_TRUE(edited());
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM sim_row_edit WHERE tbl='s_printers' AND id=1")));

    ASSERT_EQ(store.set_printer_sysname(1, sysname()), "");
    EXPECT_FALSE(edited()) << "the same name again is no edit: nothing to download";
    ASSERT_EQ(store.set_printer_sysname(1, QStringLiteral("escpos:127.0.0.1:9100")), "");
    EXPECT_EQ(sysname(), "escpos:127.0.0.1:9100");
    EXPECT_TRUE(edited()) << "the workstations download the new name";
    // Id 99 is not in the demo set, so an error text comes back instead of an empty string.
    EXPECT_EQ(store.set_printer_sysname(99, QStringLiteral("escpos:127.0.0.1:9100")), "no such printer");
}
