// The action journal as the owner reaches it: local settings, "Журнал действий", filters, a row in full.
#include "app/journal_window.h"
#include "app/local_settings_window.h"
#include "core/clock.h"
#include "data/db_base.h"
#include "demo/demo_data.h"
#include "support/db_test_support.h"
#include "support/ui_test_support.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// Fixes the clock at 18:00 and writes five journal rows: four on the fixed day, from employees 21
// and 22 with types 4 and 6, and one on the day before.
class JournalWindow : public LocalSchemaTest {
protected:
    void SetUp() override
    {
        LocalSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlDatabase main = db();
        ASSERT_EQ(demo::fill_local_reference_data(main, engine()), QString());
        // The journal's default date is taken from this clock, so the rows written for this day
        // count as today's.
        set_fixed_time(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
        // Each row holds dt, text, user id and type. The first row's reason follows a CRLF, so the
        // grid and the full view can be checked for how line breaks are shown.
        const QVariantList rows[] = {
            {"2026-12-14 09:00:00", "Отказ позиции Борщ X 1 в счете №5\r\nПричина: остыл", 22, 4},
            {"2026-12-14 10:00:00", "Отказ позиции Борщ X 2 в счете №6", 21, 4},
            {"2026-12-14 11:00:00", "Отказ позиции Плов X 1 в счете №6", 22, 4},
            {"2026-12-14 12:00:00", "Разблокировка счета №5", 22, 6},
            {"2026-12-13 12:00:00", "Отказ позиции Борщ X 1 в счете №1", 22, 4},
        };
        // db_test::exec returns an empty string on success.
        for (const QVariantList& r : rows)
            ASSERT_EQ(db_test::exec(TDM_BASE::instance().dbLogs(),
                                    "INSERT INTO z_logs (dt,front_descr,userid,type) VALUES (?,?,?,?)", r),
                      "");
    }
    void TearDown() override
    {
        // Clears the fixed time so later tests see the real clock.
        set_fixed_time(QDateTime());
        LocalSchemaTest::TearDown();
    }
    // ASSERT inside a void helper returns only from the helper, so a missing entry is reported but
    // the test goes on.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    // One line per row joins the time, employee and text columns.
    static QStringList grid_rows(QTableWidget* grid)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 0)->text() + " | " + grid->item(r, 1)->text() + " | " + grid->item(r, 2)->text();
        return out;
    }
};

// On the fixed day, filtering by type, employee 22 and lowercase "борщ" keeps only the 09:00 row.
// The 10:00 row belongs to employee 21, the 11:00 row is Плов, and the 12:00 row is another type,
// so the search ignores case. The grid shows the CRLF as a space; the full view shows it as a
// newline.
TEST_P(JournalWindow, OwnerFindsWhoRefusedWhatAndReadsItInFull)
{
    TFM_LOCAL_SETTINGS settings;
    settings.show();
    ModalWatchdog watchdog;
    QStringList today_refusals_of_boris, every_action_of_the_13th;
    QString shown;
    when_modal<TFM_JOURNAL>([&](TFM_JOURNAL* journal) {
        EXPECT_EQ(named<QDateEdit>(journal, "dt_log_date")->date(), QDate(2026, 12, 14));
        choose(named<QComboBox>(journal, "cmb_log_type"), "Отказ");
        choose(named<QComboBox>(journal, "cmb_log_employee"), "Борис Кассир");
        named<QLineEdit>(journal, "edt_log_search")->setText("борщ");
        QTest::mouseClick(named<QPushButton>(journal, "btn_log_search"), Qt::LeftButton);
        auto* grid = named<QTableWidget>(journal, "grid_log");
        today_refusals_of_boris = grid_rows(grid);

        // The row dialog's handler is armed before the double-click that opens it, nested inside
        // the journal's handler.
        when_modal<TFM_LOG_SHOW>([&](TFM_LOG_SHOW* row) {
            shown = named<QPlainTextEdit>(row, "Memo1")->toPlainText();
            QTest::mouseClick(named<QPushButton>(row, "btn_close"), Qt::LeftButton);
        });
        // The guard keeps an empty grid from dereferencing item(0, 2); the expectations below then
        // fail instead.
        if (grid->rowCount() > 0) {
            const QPoint at = grid->visualItemRect(grid->item(0, 2)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }

        // The previous day, with every filter reset, holds a single row.
        named<QDateEdit>(journal, "dt_log_date")->setDate(QDate(2026, 12, 13));
        choose(named<QComboBox>(journal, "cmb_log_type"), "Все действия");
        choose(named<QComboBox>(journal, "cmb_log_employee"), "Все сотрудники");
        named<QLineEdit>(journal, "edt_log_search")->clear();
        QTest::mouseClick(named<QPushButton>(journal, "btn_log_search"), Qt::LeftButton);
        every_action_of_the_13th = grid_rows(grid);
        QTest::mouseClick(named<QPushButton>(journal, "btn_close"), Qt::LeftButton);
    });
    // The handler above runs while the journal is modal; its results are checked only after the
    // journal closes.
    QTest::mouseClick(named<QPushButton>(&settings, "btn_journal"), Qt::LeftButton);

    EXPECT_EQ(today_refusals_of_boris,
              QStringList{"14.12.2026 9:00:00 | Борис Кассир | Отказ позиции Борщ X 1 в счете №5 Причина: остыл"});
    EXPECT_EQ(shown, "14.12.2026 9:00:00\nОтказ позиции Борщ X 1 в счете №5\nПричина: остыл");
    EXPECT_EQ(every_action_of_the_13th,
              QStringList{"13.12.2026 12:00:00 | Борис Кассир | Отказ позиции Борщ X 1 в счете №1"});
    // The whole flow showed no prompt.
    EXPECT_TRUE(prompts_.messages().isEmpty()) << prompts_.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, JournalWindow, ::testing::Values("sqlite", "mysql"), EngineName());
