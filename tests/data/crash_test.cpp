/*
 * Kills a helper process in the middle of a large SQLite transaction and checks that the database
 * survives. First, 500 committed batch-1 rows are written. Then the helper is started on the same
 * program folder and killed with SIGKILL once it prints "writing". The reopened database must show
 * no damage prompt, pass integrity_check, and hold all 500 batch-1 rows and no batch-2 row.
 */
#include "support/db_test_support.h"

#include "data/db_base.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

using db_test::exec;
using db_test::scalar;

TEST(CrashDuringTransaction, KilledWriterLeavesAnIntactDatabaseWithoutItsRows)
{
    reset_db_state();
    test_env::ProgramDir dir;
    ScriptedPrompts prompts;
    TDM_BASE& base = TDM_BASE::instance();
    ASSERT_TRUE(base.connectToDB("sqlite"));
    ASSERT_EQ(exec(base.dbConnect(), "CREATE TABLE crash_rows (id integer PRIMARY KEY, batch int, payload text)"), QString());
    ASSERT_TRUE(begin_transaction());
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(exec(base.dbConnect(), "INSERT INTO crash_rows (batch, payload) VALUES (1, ?)", {QString(300, 'a')}), QString());
    ASSERT_TRUE(commit_transaction());
    // The connection closes before the helper starts, so the reopen below goes through connectToDB
    // again on the file the killed helper left.
    base.disconnectDB();

    QProcess writer;
    writer.start(QStringLiteral(QUOREL_CRASH_WRITER), {dir.path()});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QByteArray out;
    // Stops on the marker, when the helper exits, or after 30 s without output; the assertion
    // below then reports the exit code and stderr.
    while (!out.contains("writing") && writer.state() == QProcess::Running && writer.waitForReadyRead(30000))
        out += writer.readAllStandardOutput();
    ASSERT_TRUE(out.contains("writing")) << "writer exit code " << writer.exitCode() << ": "
                                         << writer.readAllStandardError().toStdString();
    QThread::msleep(200);
    ASSERT_EQ(::kill(pid_t(writer.processId()), SIGKILL), 0);
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    // The half-written transaction did reach the disk: the test would prove nothing otherwise.
    EXPECT_GT(QFileInfo(dir.file("quorelpos_DB-wal")).size(), 1024 * 1024);

    ASSERT_TRUE(base.connectToDB("sqlite"));
    EXPECT_TRUE(prompts.shown().empty()) << "nothing looks damaged";
    EXPECT_EQ(scalar(base.dbConnect(), "pragma integrity_check").toString(), "ok");
    EXPECT_EQ(scalar(base.dbConnect(), "SELECT count(*) FROM crash_rows WHERE batch=2").toInt(), 0);
    EXPECT_EQ(scalar(base.dbConnect(), "SELECT count(*) FROM crash_rows WHERE batch=1").toInt(), 500);
    reset_db_state();
}
