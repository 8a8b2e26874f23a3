/*
 * Sets up each upload test with a local schema on the engine under test, a running back-office
 * simulator that the demo workplace has logged in to, and helpers that insert shifts, orders and
 * lines and read back what the simulator stored. SetUp must finish before any helper runs, because
 * the helpers depend on wpid and the session it creates. TearDown drains pending events and drops
 * the session before the schema goes. Tests run uploads through upload(), then compare local link
 * columns with the simulator's stored documents through documents() and document().
 */
#pragma once

// A workstation database on either engine with the local tables, logged in to a development back
// office on loopback, and the rows the upload tests start from.
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "support/backoffice_sim_fixture.h"
#include "support/demo_login.h"
#include "support/db_test_support.h"
#include "sync/tdm_sync.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace upload_test {

// Every document kind is posted to this one path, and the simulator's faults and posts() are both
// keyed on it.
inline const QString doc_path = QStringLiteral("/front/php_local/recieveDoc.php");

class UploadTest : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        // A skipped engine or a failed base setup leaves no usable database, so the simulator and
        // the login are not started.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Starts from an empty program log and no cached session, so log assertions and the login
        // see only this test's work.
        ProgramLog::instance().clear();
        forget_session();
        ASSERT_TRUE(sim.start(QStringLiteral("demo"), tls())) << sim.error().toStdString();
        // The test requires an empty result from the demo login before anything is uploaded.
        ASSERT_EQ(log_in_to_demo(sim, db(), true, false), "");
        // wpid is stamped into the shift, order and message rows the helpers insert, so it must be
        // positive before any test body runs.
        wpid = WorkplaceSession::current_identity().wpid;
        ASSERT_GT(wpid, 0);
    }
    void TearDown() override
    {
        // Lets queued network events finish before the session and the schema are torn down.
        QCoreApplication::processEvents();
        forget_session();
        LocalSchemaTest::TearDown();
    }

    // HTTPS as shipped; a test that needs many round trips may use plain HTTP.
    virtual bool tls() const { return true; }

    // The upload reads both the main and the logs database, and the workplace is whichever one the
    // login in SetUp made current.
    SyncConnections connections() const { return {db(), TDM_BASE::instance().dbLogs(), SyncWorkplace::current()}; }
    void upload() { TDM_SYNC::instance().reverseSync(connections()); }

    // What the back office stored, of one kind, oldest first.
    QJsonArray documents(const QString& kind)
    {
        // Asks the simulator's admin endpoint for one kind. A non-200 status fails the test, and a
        // body that is not a JSON array yields an empty array.
        const SimHttpClient::Reply r = sim.admin_post(QStringLiteral("documents"), {{QStringLiteral("kind"), kind}});
        EXPECT_EQ(r.status, 200) << r.error.toStdString();
        return QJsonDocument::fromJson(r.body).array();
    }
    // The stored document of that kind and local id; empty when there is none.
    QJsonObject document(const QString& kind, qint64 local_id)
    {
        // Local ids are compared as strings because the simulator keeps them as text, and the
        // first match wins.
        for (const QJsonValue& d : documents(kind))
            if (d.toObject().value(QStringLiteral("local_id")).toString() == QString::number(local_id))
                return d.toObject();
        return {};
    }
    int posts() const
    {
        int n = 0;
        // Counts every recorded request on doc_path, whatever it was answered, so a test can check
        // that a second run posts nothing.
        for (const QJsonValue& r : const_cast<BackofficeSim&>(sim).requests())
            n += r.toObject().value(QStringLiteral("path")).toString() == doc_path;
        return n;
    }

    void exec_ok(const QString& sql, const QVariantList& values = {})
    {
        // An SQL error fails the test at once; a caller that must stop afterwards checks
        // HasFatalFailure.
        ASSERT_EQ(db_test::exec(db(), sql, values), QString()) << sql.toStdString();
    }
    void add_shift(qint64 id, int closed, const QString& note = {}, const QVariant& idlink = {})
    {
        // The opening day varies with id % 10, and dtclosed is set only when closed is nonzero.
        // idlink stays null unless one is given, which leaves the shift unknown to the back
        // office.
        exec_ok(QStringLiteral("INSERT INTO d_changes (id,dtopen,dtclosed,employeeid,idautomated_point,idworkplace,"
                               "closed,note,idlink) VALUES (?,?,?,?,?,?,?,?,?)"),
                {id, QStringLiteral("2026-12-%1 08:00:00").arg(10 + id % 10), closed ? QVariant("2026-12-14 23:00:00") : QVariant(),
                 4, app_state.idap, wpid, closed, note, idlink});
    }
    // An order with its lines (ids order_id*100 + 1..), employee 4 unless given.
    void add_order(qint64 id, qint64 shift, int closed, int lines, int paymentid = 1, qint64 parentid = 0,
                   int employee = 4, const QString& note = QStringLiteral("без лука"))
    {
        // The sums scale with the number of lines: 2 lines give servicesum 30, totalsum 330 and
        // sumfromclient 400. The minutes of creationdt are id % 60, zero-padded, and dtclose is
        // set only for closed orders.
        exec_ok(QStringLiteral("INSERT INTO d_order (id,idout,creationdt,parentid,changeid,employeeid,clientid,objectid,"
                               "discountid,servicepercent,discountpercent,discountsum,servicesum,totalsum,printed,closed,"
                               "guestcount,idautomated_point,wpid,dtclose,paymentid,emp_pay,sumfromclient) "
                               "VALUES (?,?,?,?,?,?,0,5,0,10,0,0,?,?,1,?,2,?,?,?,?,?,?)"),
                {id, id % 100, QStringLiteral("2026-12-14 09:%1:00").arg(id % 60, 2, 10, QChar('0')), parentid, shift,
                 employee, 15.0 * lines, 165.0 * lines, closed, app_state.idap, wpid,
                 closed ? QVariant("2026-12-14 10:00:00") : QVariant(), paymentid, employee, 200.0 * lines});
        for (int i = 1; i <= lines; ++i)
            exec_ok(QStringLiteral("INSERT INTO t_order (id,dt,orderid,parentid,itemid,note,printerid,complex,price,sum,"
                                   "quantity,servicesum,discountsum,salesum,printed,measure_id,coocked) "
                                   "VALUES (?,?,?,0,?,?,1,0,150,150,1,15,0,165,1,0,0)"),
                    {id * 100 + i, QStringLiteral("2026-12-14 09:10:00"), id, 30 + i, note});
    }

    QVariant value(const QString& sql, const QVariantList& values = {}) const { return db_test::scalar(db(), sql, values); }
    // Reads one link column of one local row. A null value means the row is still pending.
    QVariant idlink(const QString& table, qint64 id, const QString& column = QStringLiteral("idlink")) const
    {
        return value(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE id=?"), {id});
    }

    BackofficeSim sim;
    int wpid = 0;
};

}  // namespace upload_test
