/*
 * Builds a fixed 800×600 frameless splash with a caption and a step label, centred on the primary
 * screen's free area. show_step swaps the step text and paints it at once, so the window stays
 * current while start-up work holds the event loop.
 */
#include "app/splash_window.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFM_LOGO::TFM_LOGO(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("TFM_LOGO"));
    setFixedSize(800, 600);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(QStringLiteral("Quorelpos"), this);
    picture->setProperty("role", QStringLiteral("logo"));
    picture->setAlignment(Qt::AlignCenter);
    lbl_step_ = new QLabel(QStringLiteral("Привет =)"), this);
    lbl_step_->setObjectName(QStringLiteral("Label1"));
    lbl_step_->setProperty("role", QStringLiteral("title"));
    lbl_step_->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(picture);
    layout->addWidget(lbl_step_);
    layout->addStretch();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFM_LOGO::show_step(const QString& text)
{
    lbl_step_->setText(text);
    show();
    raise();
    repaint();
    // Pending paints and timers run here, but user input is not handled, so clicks and keys wait
    // in the queue instead of acting mid start-up.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
