#pragma once

#include "support/db_test_support.h"

// The main database on one engine with every local table of the shared schema definition, and no
// device drivers.
class WorkplaceDbTest : public LocalSchemaTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs one statement and fails the test when it fails.
    void run(const QString& sql, const QVariantList& values = {});
};
