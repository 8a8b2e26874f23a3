/*
 * Sets up a test that keeps printing into the file system: each printer setting of the workplace
 * names a "pdf:printed/..." folder, and the helpers read back the PDFs found there, the printed
 * marks of order lines, and the journal entries. SetUp runs the base schema setup first and stops
 * if that setup was skipped or failed. It then links the templates in, sets the point and the
 * printers on the shared app_state, workplace_config and TDM_PRINT singleton, and inserts the
 * order. TearDown clears the plain printer on the singleton before the base teardown runs.
 */
#pragma once

// A local database on SQLite or MariaDB holding one small cafe order (order 100, shown as №17):
// soup and pilaf for the kitchen, a drink for the bar, a business lunch whose soup goes to the
// kitchen and whose compote to the bar, and bread of a division without a printer. Every printer
// setting points at a "pdf:" folder of the test, so each printed document is a file to read.
#include "support/pdf_text.h"
#include "support/db_test_support.h"

#include "core/app_state.h"
#include "data/db_base.h"
#include "data/action_journal.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "print/tdm_print.h"

#include <QDir>
#include <QSqlQuery>
#include <QFile>
#include <QTemporaryDir>

class PrintTest : public LocalSchemaTest {
public:
    // This is d_order.id; tickets show the order's idout, 17.
    static constexpr int order_id = 100;
    // The same id serves as the workplace's point, the order's idautomated_point and two of the
    // three r_client_sum rows.
    static constexpr int point_id = 12;

    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The templates' folder appears as "reports" inside the test folder.
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir_.file(QStringLiteral("reports"))));
        app_state.idap = point_id;
        app_state.workplace_name = QStringLiteral("Касса 1");
        app_state.interface_code = 2;
        workplace_config.default_printer = printer("pre");
        workplace_config.default_printer_final = printer("final");
        workplace_config.default_printer_sub = printer("sub");
        // The default system printer is set only after create(), and the loyalty text is cleared,
        // so no earlier test's values remain on the singleton.
        TDM_PRINT::instance().create();
        TDM_PRINT::instance().default_system_printer = printer("system");
        TDM_PRINT::instance().loyalty_text.clear();
        fill_order();
    }

    void TearDown() override
    {
        // Clearing the plain printer keeps one test's printer from reaching the next test through
        // the singleton.
        TDM_PRINT::instance().set_plain_printer(nullptr);
        LocalSchemaTest::TearDown();
    }

    // Returns the error text, which is empty on success; the tests rely on this by comparing with
    // "".
    QString exec(const QString& sql, const QVariantList& values = {}) { return db_test::exec(db(), sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return db_test::scalar(db(), sql, values); }

    // Printers are folders in the program folder, as the back office's printer list may name them.
    QString printer(const QString& name) const { return QStringLiteral("pdf:printed/") + name; }
    QString folder(const QString& name) const { return dir_.file(QStringLiteral("printed/") + name); }
    QStringList files(const QString& name) const { return pdf_text::pdf_files(folder(name)); }
    // Squeezed text of the only document in the folder; a failure when there is not exactly one.
    QString only_document(const QString& name) const
    {
        const QStringList f = files(name);
        EXPECT_EQ(f.size(), 1) << name.toStdString() << ": " << f.join(' ').toStdString();
        // The file taken is the last in the list.
        return f.isEmpty() ? QString() : pdf_text::squeezed(pdf_text::of_file(f.last()));
    }
    // Journal lines of one type, quotes already removed by the journal.
    QStringList journal(int type) const
    {
        QSqlQuery q(TDM_BASE::instance().dbLogs());
        q.prepare(QStringLiteral("SELECT front_descr FROM z_logs WHERE type=? ORDER BY id"));
        q.addBindValue(type);
        q.exec();
        QStringList out;
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }

    // Sum and salesum are qty*price: quantity 2 at 250 gives 500. printed defaults to 0, meaning
    // not yet printed.
    int add_line(int item, double qty, double price, int division, int parent = 0, const QString& note = {}, int printed = 0)
    {
        EXPECT_EQ(exec("INSERT INTO t_order (orderid,itemid,quantity,price,sum,salesum,printerid,parentid,note,printed,dt) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                       {order_id, item, qty, price, qty * price, qty * price, division, parent, note, printed,
                        QStringLiteral("2026-12-14 12:40:00")}),
                  "");
        // The largest id is taken as the new line's id.
        return scalar("SELECT MAX(id) FROM t_order").toInt();
    }

    // The tests use 0 for not printed, 1 for printed and -1 for a correction line.
    int printed_mark(int line_id) { return scalar("SELECT printed FROM t_order WHERE id=?", {line_id}).toInt(); }

    // Line ids, filled in by fill_order.
    int borsch_ = 0, pilaf_ = 0, mors_ = 0, lunch_ = 0, soup_ = 0, compote_ = 0, bread_ = 0;

private:
    void fill_order()
    {
        ASSERT_EQ(exec("INSERT INTO s_automated_point (id,name,cashid,slipid,nameForPrint,infostring) VALUES (?,?,?,?,?,?)",
                       {point_id, QStringLiteral("Пристань"), 1, 2, QStringLiteral("Кафе «Пристань»"),
                        QStringLiteral("Wi-Fi: pristan")}),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_clients (id,name,address,phone,info) VALUES (7,?,?,?,?)",
                       {QStringLiteral("ООО \"Ромашка\" [VIP]"), QStringLiteral("ул. Абая, 10"),
                        QStringLiteral("+7 701 000 00 00"), QStringLiteral("Домофон 12")}),
                  "");
        ASSERT_EQ(exec("INSERT INTO r_client_sum (id,clientid,idap,summa) VALUES (1,7,?,1000),(2,7,?,200),(3,7,99,5000)",
                       {point_id, point_id}),
                  "");
        ASSERT_EQ(exec("INSERT INTO s_objects (id,name) VALUES (3,'Стол 5')"), "");
        ASSERT_EQ(exec("INSERT INTO s_employee (id,name) VALUES (5,'Иванова Анна')"), "");
        ASSERT_EQ(exec("INSERT INTO s_types_of_payment (id,name) VALUES (1,'Наличные'),(2,'Карта')"), "");
        // Printer 1 is a test folder; printer 2 is a "\\server\bar" name that is installed under
        // neither that name nor "bar".
        ASSERT_EQ(exec("INSERT INTO s_printers (id,sysname,name) VALUES (1,?,'Кухня'),(2,?,'Бар')",
                       {printer("kitchen"), QStringLiteral("\\\\server\\bar")}),
                  "");
        // Division 3 has printerid 0, so the bread line has no printer and keeps its 0 mark.
        ASSERT_EQ(exec("INSERT INTO s_subdivision (id,name,printerid) VALUES (1,'Кухня',1),(2,'Бар',2),(3,'Склад',0)"), "");
        ASSERT_EQ(exec("INSERT INTO s_items (id,name,price,complex) VALUES (1,'Борщ',250,0),(2,'Плов',300,0),"
                       "(3,'Морс',80,0),(4,'Бизнес-ланч',450,1),(5,'Суп дня',0,0),(6,'Компот',0,0),(7,'Хлеб',20,0)"),
                  "");
        // Client 7, table 3 and employee 5 are the rows inserted above, and the guest count is 4.
        ASSERT_EQ(exec("INSERT INTO d_order (id,idout,clientid,objectid,employeeid,paymentid,idautomated_point,"
                       "discountpercent,servicepercent,servicesum,discountsum,totalsum,sumfromclient,guestcount,"
                       "creationdt,barcode,note) VALUES (?,17,7,3,5,1,?,10,5,75.5,151,1434.5,1500,4,?,?,?)",
                       {order_id, point_id, QStringLiteral("2026-12-14 12:30:00"), QStringLiteral("200000000017"),
                        QStringLiteral("к окну")}),
                  "");
        borsch_ = add_line(1, 2, 250, 1);
        pilaf_ = add_line(2, 1, 300, 1, 0, QStringLiteral("без лука"));
        mors_ = add_line(3, 3, 80, 2);
        lunch_ = add_line(4, 1, 450, 1);
        // The lunch line is flagged as a combo; the soup and compote below name it as parent and
        // cost 0, and they go to the kitchen and the bar respectively.
        EXPECT_EQ(exec("UPDATE t_order SET complex=1 WHERE id=?", {lunch_}), "");
        soup_ = add_line(5, 1, 0, 1, lunch_);
        compote_ = add_line(6, 1, 0, 2, lunch_);
        bread_ = add_line(7, 1, 20, 3);
    }

};
