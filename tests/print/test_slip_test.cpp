// The test slip of "Тест печати": its template follows the workplace's paper width and carries
// the printer and the workplace it was made for.
#include "core/app_state.h"
#include "data/workplace_config.h"
#include "print/print_target.h"
#include "print/test_slip.h"
#include "support/test_env.h"

#include <QFile>

// The slip's page size must follow workplace_config.paper_58, and the slip must carry the printer
// it was made for and the workplace name from app_state.
TEST(TestSlip, FollowsThePaperWidthAndNamesItsPrinter)
{
    test_env::ProgramDir dir;
    // Gives the temporary program directory a "reports" entry linked to the project's reports
    // directory, so the slip is built from the templates shipped with the sources.
    ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_REPORTS_DIR), dir.file(QStringLiteral("reports"))));
    app_state.workplace_name = QStringLiteral("Бар");
    // Each case pairs the paper_58 flag with the page it must give: 80 mm with 48 characters a
    // line, or 58 mm with 32.
    const struct {
        bool paper_58;
        double width_mm;
        int chars;
    } cases[] = {{false, 80, 48}, {true, 58, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width_mm);
        workplace_config.paper_58 = c.paper_58;
        report::Report r;
        QString error;
        ASSERT_TRUE(make_test_slip(r, QStringLiteral("escpos:10.0.0.7"), error)) << error.toStdString();
        EXPECT_EQ(r.page().width_mm, c.width_mm);
        EXPECT_EQ(r.page().chars, c.chars);
        EXPECT_EQ(r.variable(QStringLiteral("printer")), "escpos:10.0.0.7");
        EXPECT_EQ(r.variable(QStringLiteral("workplace")), "Бар");
        EXPECT_TRUE(r.has_object(QStringLiteral("BarCode")));
    }
}

TEST(TestSlip, EmptyPrinterNameMeansTheSystemDefault)
{
    // A name of only spaces falls back to the system default printer; any other name comes back
    // without its surrounding spaces.
    EXPECT_EQ(test_slip_printer(QStringLiteral("  ")), print_target::system_default_printer());
    EXPECT_EQ(test_slip_printer(QStringLiteral(" escpos:10.0.0.7 ")), "escpos:10.0.0.7");
}
