// The real program started as separate processes in a program folder of its own.
#include "app/single_instance.h"
#include "app/startup.h"
#include "print/tdm_print.h"
#include "data/local_settings.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A temporary copy of the built program with its own run directory and a reports folder. The whole
// folder is removed when the QTemporaryDir is destroyed.
class ProgramFolder {
public:
    ProgramFolder()
    {
        program = dir.path() + "/quorelpos_front";
        QFile::copy(QStringLiteral(QUOREL_FRONT_BINARY), program);
        // The copy gets the source file's permissions, so it stays executable.
        QFile::setPermissions(program, QFile::permissions(QStringLiteral(QUOREL_FRONT_BINARY)));
        QDir().mkpath(runtime());
        // The XDG base directory specification requires XDG_RUNTIME_DIR to be accessible only by
        // its owner (0700).
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The templates go beside the program, as an installation puts them.
        QDir().mkpath(dir.path() + "/reports");
        const QDir shipped(QStringLiteral(QUOREL_REPORTS_DIR));
        for (const QString& name : shipped.entryList({"*.tpl"}, QDir::Files))
            QFile::copy(shipped.filePath(name), dir.path() + "/reports/" + name);
    }
    QString runtime() const { return dir.path() + "/run"; }

    // Starts the copy with the offscreen Qt platform, so no display is needed, and with its own
    // XDG_RUNTIME_DIR. It waits only until the process has started.
    std::unique_ptr<QProcess> start() const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime());  // the lock lives here, apart from other tests
        p->setProcessEnvironment(env);
        p->start(program, {});
        p->waitForStarted();
        return p;
    }

    QTemporaryDir dir;
    QString program;
};

// Checks the condition every 50 ms and processes events in between. Returns true as soon as the
// condition holds, or false once it still fails after more than ms milliseconds.
bool wait_for(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Opens the file read-only on a connection named "peek" and returns the first column of the first
// row. The result is an empty string if the file cannot be opened, the query fails or no row comes
// back.
QString query_one(const QString& file, const QString& sql)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return value;
}

}  // namespace

// Locks are kept per name inside one runtime directory: a second lock with the same name is
// refused, while a different name is granted.
TEST(SingleInstance, SecondLockInTheSameFolderIsRefused)
{
    QTemporaryDir runtime;
    // A fresh directory, so locks from other tests or from a running program cannot interfere. The
    // variable is unset at the end.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SingleInstance first("same_name");
    SingleInstance second("same_name");
    SingleInstance other("other_name");
    EXPECT_EQ(first.acquire(), SingleInstance::Result::acquired);
    EXPECT_EQ(second.acquire(), SingleInstance::Result::already_running);
    EXPECT_EQ(other.acquire(), SingleInstance::Result::acquired);
    qunsetenv("XDG_RUNTIME_DIR");
}

// The first copy creates the database and the log database. A second copy exits with code 0 and a
// message while the first runs. After the first is killed, a third copy starts despite the lock
// left behind.
TEST(ProgramStart, FirstStartSecondCopyAndRestartAfterAKill)
{
    test_env::clear_local_settings();
    set_local_setting("base_type", "sqlite");  // the children share this test's config folder
    ProgramFolder folder;

    auto first = folder.start();
    const QString db_file = folder.dir.path() + "/quorelpos_DB";
    // Without a stored workplace login the logs database is named "log" until the next start renames it.
    const QString logs_file = folder.dir.path() + "/log";
    // Polls the new database for up to 20 s until c_base holds base_version "-1". On a failure the
    // first copy's stderr is printed.
    ASSERT_TRUE(wait_for([&] { return query_one(db_file, "SELECT key_value FROM c_base WHERE key_name='base_version'") == "-1"; }, 20000))
        << first->readAllStandardError().toStdString();
    EXPECT_TRUE(wait_for([&] { return query_one(logs_file, "SELECT name FROM sqlite_master WHERE name='z_logs'") == "z_logs"; }, 10000));

    auto second = folder.start();
    // The second copy has to end by itself within 15 s.
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError()).contains("Программа уже запущена"));
    EXPECT_EQ(first->state(), QProcess::Running);

    first->kill();  // SIGKILL: the lock file stays behind
    first->waitForFinished();
    auto third = folder.start();
    // Still running after 3 s counts as started: the stale lock did not stop it.
    EXPECT_FALSE(third->waitForFinished(3000)) << third->readAllStandardError().toStdString();
    EXPECT_EQ(third->state(), QProcess::Running);
    third->kill();
    third->waitForFinished();
}

// The names of the shipped *.tpl files, without extension, must equal document_templates once both
// lists are sorted. missing_program_files must also find nothing in the folder above the reports
// folder.
TEST(ProgramFiles, EveryDocumentTemplateIsShippedAndRequired)
{
    const QDir shipped(QStringLiteral(QUOREL_REPORTS_DIR));
    QStringList names;
    for (const QString& file : shipped.entryList({"*.tpl"}, QDir::Files))
        names << QFileInfo(file).completeBaseName();
    QStringList required = document_templates;
    names.sort();
    required.sort();
    EXPECT_EQ(required, names);
    EXPECT_EQ(missing_program_files(shipped.absolutePath() + "/.."), QStringList());
}

// Two templates are removed. missing_program_files lists them as paths relative to the folder. The
// program exits with code 1, prints each missing name followed by CRLF, and creates no database.
TEST(ProgramStart, MissingTemplatesEndTheStartBeforeTheDatabase)
{
    test_env::clear_local_settings();
    set_local_setting("base_type", "sqlite");
    ProgramFolder folder;
    QFile::remove(folder.dir.path() + "/reports/schet.tpl");
    QFile::remove(folder.dir.path() + "/reports/subschet_58.tpl");
    EXPECT_EQ(missing_program_files(folder.dir.path()), (QStringList{"reports/schet.tpl", "reports/subschet_58.tpl"}));

    auto program = folder.start();
    ASSERT_TRUE(program->waitForFinished(15000));
    EXPECT_EQ(program->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_TRUE(said.contains("Нехватает файлов для стабильной работы программы.\r\nreports/schet.tpl\r\n"
                                "reports/subschet_58.tpl\r\n"))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(folder.dir.path() + "/quorelpos_DB")) << "no database before the files are there";
}
