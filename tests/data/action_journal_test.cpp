// The journal viewer's search over z_logs of the logs database.
#include "data/action_journal.h"
#include "data/db_base.h"
#include "support/db_test_support.h"

// Fills z_logs of the logs database with seven rows around one day and reads them back through
// search_action_journal. The suite runs once for sqlite and once for mysql.
class ActionJournalSearch : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base SetUp skipped or failed fatally there is no usable database to fill, so
        // setup stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        struct Row {
            const char* dt;
            const char* text;
            int userid, type;
        };
        // The first and last rows sit one second before and exactly at the bounds of the searched
        // day. The discount row holds a literal % so that text search can be checked against
        // pattern characters.
        const Row rows[] = {
            {"2026-12-13 23:59:59", "Отказ позиции Чай X 1 в счете №1", 22, 4},
            {"2026-12-14 09:00:00", "Отказ позиции Борщ X 1 в счете №5", 22, 4},
            {"2026-12-14 12:30:00", "Отказ позиции Плов X 2 в счете №7", 11, 4},
            {"2026-12-14 13:00:00", "Разблокировка счета №7", 11, 6},
            {"2026-12-14 14:00:00", "Cкидка 100% на счет №9", 11, 2},
            {"2026-12-14 15:00:00", "Оплата счета №9 на 1000", 0, 7},
            {"2026-12-15 00:00:00", "Отказ позиции Суп X 1 в счете №2", 22, 4},
        };
        for (const Row& r : rows)
            ASSERT_EQ(db_test::exec(logs(), "INSERT INTO z_logs (dt,front_descr,userid,type) VALUES (?,?,?,?)",
                                    {QString::fromLatin1(r.dt), QString::fromUtf8(r.text), r.userid, r.type}),
                      "");
    }
    QSqlDatabase logs() const { return TDM_BASE::instance().dbLogs(); }
    // "H:mm text userid" per row found.
    QStringList found(int type, const QDate& date, int employee, const QString& search)
    {
        QString error;
        QStringList out;
        for (const ActionJournalRow& r : search_action_journal(logs(), type, date, employee, search, error))
            out << r.dt.toString("H:mm ") + r.text + ' ' + QString::number(r.userid);
        EXPECT_EQ(error, "");
        return out;
    }
};

TEST_P(ActionJournalSearch, ByDayTypeEmployeeAndText)
{
    const QDate day(2026, 12, 14);
    struct Case {
        int type;
        QDate date;
        int employee;
        QString search;
        QStringList expected;
    };
    // Results come newest first. Employee 0 applies no employee filter and type -1 no type filter,
    // as the first and third cases show. Text matching ignores case, so пЛОВ finds Плов. A date
    // covers its whole calendar day, so 23:59:59 belongs to the day before.
    const Case cases[] = {
        {4, day, 0, "", {"12:30 Отказ позиции Плов X 2 в счете №7 11", "9:00 Отказ позиции Борщ X 1 в счете №5 22"}},
        {4, day, 22, "", {"9:00 Отказ позиции Борщ X 1 в счете №5 22"}},
        {-1, day, 11, "", {"14:00 Cкидка 100% на счет №9 11", "13:00 Разблокировка счета №7 11", "12:30 Отказ позиции Плов X 2 в счете №7 11"}},
        {-1, day, 0, "пЛОВ", {"12:30 Отказ позиции Плов X 2 в счете №7 11"}},
        // What is typed is found as it is, never read as a pattern.
        {-1, day, 0, "100%", {"14:00 Cкидка 100% на счет №9 11"}},
        {-1, day, 0, "№_", {}},
        {-1, day.addDays(-1), 0, "", {"23:59 Отказ позиции Чай X 1 в счете №1 22"}},
        {6, day.addDays(1), 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.date.toString().toStdString() << ", employee "
                                        << c.employee << ", \"" << c.search.toStdString() << "\"");
        EXPECT_EQ(found(c.type, c.date, c.employee, c.search), c.expected);
    }
}

TEST_P(ActionJournalSearch, FailureGivesTheErrorAndTheStatement)
{
    // With z_logs dropped the query fails. The result is empty, and error ends with the statement
    // built for a type and a date with no employee or text filter.
    ASSERT_EQ(db_test::exec(logs(), "DROP TABLE z_logs"), "");
    QString error;
    EXPECT_TRUE(search_action_journal(logs(), 4, QDate(2026, 12, 14), 0, "", error).isEmpty());
    EXPECT_TRUE(error.contains("z_logs")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("FROM z_logs as z WHERE DATE(z.dt)=? and z.type=? ORDER BY z.dt DESC, z.id DESC"))
        << error.toStdString();
}

TEST(ActionJournalTypes, NamesFollowTheTypeCodes)
{
    const QStringList& names = action_log_type_names();
    // The names list is indexed by type code, so its length is the highest code,
    // log_employee_change, plus one.
    ASSERT_EQ(names.size(), log_employee_change + 1);
    EXPECT_EQ(names[log_refuse], "Отказ");
    EXPECT_EQ(names[log_unlock], "Разблокировка счета");
    EXPECT_EQ(names[log_interface_leave], "Выход из интерфеса");
}

INSTANTIATE_TEST_SUITE_P(Engines, ActionJournalSearch, ::testing::Values("sqlite", "mysql"), EngineName());
