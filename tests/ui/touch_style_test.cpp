/*
 * Checks the application-wide font and style sheet, and that touch roles set by set_touch_role
 * change a button's size, colour and text colour, both before and after it is shown. Colours are
 * compared by sampling grabbed images.
 */
#include "ui/touch_style.h"
#include "support/ui_test_support.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QColor centre_colour(QWidget* w)
{
    const QImage img = w->grab().toImage();
    // Samples at a quarter of the height, above the middle row where a centred caption would sit,
    // so the result is background colour.
    return img.pixelColor(img.width() / 2, img.height() / 4);
}

TEST(TouchStyle, ProgramFontAndSheet)
{
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_GE(QApplication::font().pointSize(), 16);
    EXPECT_LE(QApplication::font().pointSize(), 18);
    const QString sheet = qApp->styleSheet();
    // Each role must appear as an attribute selector such as [role="primary"] in the sheet.
    for (const char* role : {"primary", "danger", "key", "title"})
        EXPECT_TRUE(sheet.contains(QStringLiteral("[role=\"%1\"]").arg(QLatin1String(role)))) << role;
}

TEST(TouchStyle, ButtonsAreLargeAndRolesChangeTheirLook)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("Отмена"));
    auto* primary = new QPushButton(QStringLiteral("Оплатить"));
    auto* danger = new QPushButton(QStringLiteral("Удалить"));
    auto* key = new QPushButton(QStringLiteral("7"));
    for (QWidget* w : {plain, primary, danger, key})
        layout->addWidget(w, 0, Qt::AlignLeft);
    set_touch_role(primary, "primary");
    set_touch_role(danger, "danger");
    set_touch_role(key, "key");
    window.show();

    EXPECT_GE(plain->height(), 56);
    EXPECT_GE(key->width(), touch_key_min_width);
    EXPECT_GE(key->height(), touch_key_min_height);
    EXPECT_EQ(key->font().pointSize(), touch_key_font_pt);

    const QColor plain_bg = centre_colour(plain);
    const QColor primary_bg = centre_colour(primary);
    EXPECT_NE(plain_bg, primary_bg);
    EXPECT_GT(primary_bg.blue(), primary_bg.red()) << "primary buttons carry the blue accent";
    // The danger role is told apart by its caption colour, which the test reads from the palette.
    EXPECT_NE(danger->palette().color(QPalette::ButtonText), plain->palette().color(QPalette::ButtonText));

    // A role set after show takes effect at once.
    set_touch_role(plain, "primary");
    // A role changed after show must take effect at once, and the old look must not stay.
    EXPECT_EQ(centre_colour(plain), primary_bg);
}

}  // namespace
