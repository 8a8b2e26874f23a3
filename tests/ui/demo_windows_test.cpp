/*
 * Checks that each window from demo_windows() is built and drawn offscreen without entering its
 * modal loop. There must be eight entries, in a fixed order of classes. Each widget must stay
 * hidden, grab to at least 240 by 100 pixels and show more than one colour. No modal widget may be
 * left active afterwards.
 */
#include "tools/demo_windows.h"
#include "support/ui_test_support.h"

#include <QImage>
#include <memory>

namespace {

TEST(DemoWindows, EveryWindowRendersWithoutItsModalLoop)
{
    const std::vector<DemoWindow> all = demo_windows();
    ASSERT_EQ(all.size(), 8u);
    const QStringList classes = {QStringLiteral("TFM_MESSAGE"),       QStringLiteral("TFM_MESSAGE"),
                                 QStringLiteral("TFM_MESSAGE"),       QStringLiteral("TFM_KEY_BOARD"),
                                 QStringLiteral("TFM_KEY_BOARD"),     QStringLiteral("TFM_VIRTUAL_BOARD"),
                                 QStringLiteral("TFM_INF_FORM"),      QStringLiteral("HintPopup")};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name.toStdString());
        std::unique_ptr<QWidget> w(all[i].make());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(QString::fromLatin1(w->metaObject()->className()), classes[int(i)]);
        EXPECT_FALSE(w->isVisible());
        const QImage img = w->grab().toImage();
        EXPECT_GE(img.width(), 240);
        EXPECT_GE(img.height(), 100);
        // Something was drawn: not a single flat colour.
        const QColor corner = img.pixelColor(2, 2);
        bool varied = false;
        // Compares every seventh pixel in each direction with the pixel at (2, 2) and stops at the
        // first one that differs.
        for (int y = 0; y < img.height() && !varied; y += 7)
            for (int x = 0; x < img.width() && !varied; x += 7)
                varied = img.pixelColor(x, y) != corner;
        EXPECT_TRUE(varied);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
