// Uploads through a back office that stores documents but loses the answers, fails with error
// statuses, answers garbage or slowly: once it heals, every document is there exactly once and
// every local row carries the id it got.
#include "upload_fixture.h"

#include <QSet>
#include <QSqlQuery>
#include <QTimer>

using namespace upload_test;

namespace {

struct Kind {
    QString name;        // document kind on the back office
    QString table;       // local table
    QString column;      // where the back-office id is kept
    bool logs = false;   // in the logs database
};

const QList<Kind> kinds = {
    {"d_changes", "d_changes", "idlink"},
    {"d_order", "d_order", "idlink"},
    {"d_order_online", "d_order", "idlink_online"},
    {"z_strange_actions", "z_strange_actions", "idlink"},
    {"z_logs", "z_logs", "idlink", true},
    {"z_manage_msg", "z_manage_msg", "idlink"},
};

}  // namespace

class UploadFaults : public UploadTest {
protected:
    // Plain HTTP: hundreds of round trips, each of which would otherwise open its own TLS session.
    bool tls() const override { return false; }

    void add_documents()
    {
        add_shift(1, 0, "смена");
        for (int id = 100; id < 200; ++id)
            add_order(id, 1, 1, 2, id % 3 == 0 ? 0 : 1);
        for (int id = 200; id < 220; ++id)
            add_order(id, 1, 0, 3);
        for (int i = 1; i <= 30; ++i)
            exec_ok("INSERT INTO z_strange_actions (id,descr,orderid,itemid,dt,order_value,action,change_id,empid) "
                    "VALUES (?,'Удаление',100,31,'2026-12-14 10:00:00',150,3,1,4)",
                    {i});
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(db_test::exec(TDM_BASE::instance().dbLogs(),
                                    "INSERT INTO z_logs (id,dt,userid,type,front_descr) VALUES (?,'2026-12-14 10:00:00',4,1,?)",
                                    {i, QStringLiteral("Оплата заказа %1").arg(i)}),
                      QString());
        for (int i = 1; i <= 5; ++i)
            exec_ok("INSERT INTO z_manage_msg (id,workplace_id,change_id,title_msg,msg,dt) VALUES (?,?,1,'Скидка','10%',"
                    "'2026-12-14 11:00:00')",
                    {i, wpid});
    }

    // Local id -> back-office id of the rows of one kind that carry one.
    QHash<QString, qint64> local_links(const Kind& k)
    {
        QSqlDatabase d = k.logs ? TDM_BASE::instance().dbLogs() : db();
        QString sql = "SELECT id," + k.column + " FROM " + k.table + " WHERE " + k.column + " IS NOT NULL";
        if (k.name == "d_order")
            sql += " AND closed=1";
        if (k.name == "d_order_online")
            sql += " AND closed<>1";
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QHash<QString, qint64> out;
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toLongLong());
        return out;
    }

    qint64 rows_of(const Kind& k)
    {
        QSqlDatabase d = k.logs ? TDM_BASE::instance().dbLogs() : db();
        QString sql = "SELECT COUNT(*) FROM " + k.table;
        if (k.name == "d_order")
            sql += " WHERE closed=1";
        if (k.name == "d_order_online")
            sql += " WHERE closed<>1";
        return db_test::scalar(d, sql).toLongLong();
    }
};

TEST_P(UploadFaults, EveryDocumentEndsUpOnTheBackOfficeExactlyOnce)
{
    add_documents();
    if (HasFatalFailure())
        return;

    // Stored, but the answer never comes back.
    ASSERT_TRUE(sim.set_drop(doc_path));
    upload();
    EXPECT_EQ(documents("d_order").size(), 100);
    EXPECT_TRUE(local_links(kinds.at(1)).isEmpty());
    for (const Kind& k : kinds)
        for (const QJsonValue& v : documents(k.name))
            EXPECT_EQ(v.toObject().value("received").toInt(), 1)
                << k.name.toStdString() << " " << v.toObject().value("local_id").toString().toStdString()
                << ": one post, one arrival";

    // Refused with an error status, then answered with garbage after storing.
    ASSERT_TRUE(sim.clear_faults());
    ASSERT_TRUE(sim.set_error_status(500, doc_path));
    upload();
    ASSERT_TRUE(sim.clear_faults());
    ASSERT_TRUE(sim.set_malformed(doc_path));
    upload();
    EXPECT_TRUE(local_links(kinds.at(1)).isEmpty());

    // A slow line that keeps losing answers now and then while the run goes on.
    ASSERT_TRUE(sim.clear_faults());
    ASSERT_TRUE(sim.set_latency(5, doc_path));
    bool dropping = false;
    int flips = 0;
    QTimer flapping;
    flapping.setInterval(40);
    QObject::connect(&flapping, &QTimer::timeout, [&] {
        dropping = !dropping;
        ++flips;
        sim.set_drop(doc_path, dropping);
    });
    flapping.start();
    upload();
    flapping.stop();
    EXPECT_GT(flips, 2);

    // The line heals.
    ASSERT_TRUE(sim.clear_faults());
    upload();
    upload();

    int resent = 0;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name.toStdString());
        const QJsonArray stored = documents(k.name);
        const QHash<QString, qint64> links = local_links(k);
        EXPECT_EQ(stored.size(), rows_of(k));
        EXPECT_EQ(links.size(), rows_of(k));
        QSet<QString> seen;
        for (const QJsonValue& v : stored) {
            const QJsonObject d = v.toObject();
            const QString local = d.value("local_id").toString();
            EXPECT_FALSE(seen.contains(local)) << local.toStdString();
            seen.insert(local);
            EXPECT_EQ(links.value(local), d.value("id").toInteger()) << local.toStdString();
            resent += d.value("received").toInt() > 1;
        }
    }
    EXPECT_GT(resent, 100);  // the faults did strike: documents arrived more than once
}

INSTANTIATE_TEST_SUITE_P(Engines, UploadFaults, ::testing::Values("sqlite", "mysql"), EngineName());
