#pragma once

#include "support/test_env.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

// A fresh, empty local database on one engine: an SQLite file in a temporary folder, or a
// database of its own on the test MariaDB server (dropped again at the end).
class LocalDb {
public:
    LocalDb() = default;
    ~LocalDb();
    LocalDb(const LocalDb&) = delete;
    LocalDb& operator=(const LocalDb&) = delete;

    // engine "sqlite" or "mysql"; for "mysql" the server comes from test_env::mysql_server().
    QString open(const QString& engine);
    QSqlDatabase db() const;
    QString engine() const { return engine_; }

    // Runs one statement with bound values; the error text, empty on success.
    QString exec(const QString& sql, const QVariantList& values = {}) const;
    // First column of the first row; invalid without a row.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // Column names of a table, in table order.
    QStringList columns(const QString& table) const;

private:
    QString engine_;
    QString connection_;
    QString mysql_database_;
    test_env::MysqlServer server_;
    QTemporaryDir dir_;
};

// Engine-parameterised tests: SetUp opens db_ on "sqlite" or "mysql" (skipped, or failed when a
// server is required, without MariaDB).
class OnEachEngine : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    QString engine() const { return QString::fromLatin1(GetParam()); }
    LocalDb db_;
};

struct EngineParamName {
    std::string operator()(const ::testing::TestParamInfo<const char*>& info) const { return info.param; }
};
