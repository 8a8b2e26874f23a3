// Tests never undo what they set in app_state and workplace_config: the test programs put both
// back after every test. Checked in a child run of this program, where two probe tests run one
// after the other in one process (ctest runs every test in a process of its own).
#include "core/app_state.h"
#include "data/workplace_config.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const char probe_variable[] = "QUOREL_RUN_STATE_PROBE";

bool in_probe_run() { return qEnvironmentVariable(probe_variable) == QLatin1String("1"); }

}  // namespace

TEST(RunStateProbe, FirstChangesTheRunState)
{
    if (!in_probe_run())
        GTEST_SKIP() << "runs in the child of RunStateGuard.EveryTestStartsFromTheSameState";
    app_state.idap = 12;
    app_state.employee_name = QStringLiteral("Петрова");
    app_state.use_https = false;
    workplace_config.menu_id = 5;
    workplace_config.default_printer = QStringLiteral("pdf:printed/bills");
}

TEST(RunStateProbe, SecondFindsItAsBefore)
{
    if (!in_probe_run())
        GTEST_SKIP() << "runs in the child of RunStateGuard.EveryTestStartsFromTheSameState";
    EXPECT_EQ(app_state.idap, 0);
    EXPECT_EQ(app_state.employee_name, QString());
    EXPECT_TRUE(app_state.use_https);
    EXPECT_EQ(workplace_config.menu_id, 0);
    EXPECT_EQ(workplace_config.default_printer, QString());
}

TEST(RunStateGuard, EveryTestStartsFromTheSameState)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(probe_variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RunStateProbe.*")});
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests."))) << output.toStdString();
}
