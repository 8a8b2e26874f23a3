/*
 * Shows an always-on-top window that does not take focus when shown, with one centred,
 * word-wrapped plain-text label, at least 457x215 in size; set_text changes the text and makes the
 * window taller when the text needs more room.
 */
#include "ui/info_window.h"

#include "ui/touch_style.h"

#include <QLabel>
#include <QVBoxLayout>

TFM_INF_FORM::TFM_INF_FORM(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFM_INF_FORM"));
    setWindowTitle(QStringLiteral("ВНИМАНИЕ!"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);

    lbl_text_ = new QLabel(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."), this);
    lbl_text_->setObjectName(QStringLiteral("Label1"));
    lbl_text_->setAlignment(Qt::AlignCenter);
    lbl_text_->setWordWrap(true);
    lbl_text_->setTextFormat(Qt::PlainText);
    lbl_text_->setFont(touch_font(20, true));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(lbl_text_);
    resize(457, 215);
}

void TFM_INF_FORM::set_text(const QString& text)
{
    lbl_text_->setText(text);
    // Longer texts get a taller window rather than clipped lines.
    const int needed = lbl_text_->heightForWidth(457 - 40) + 40;
    // 457 - 40 is the label's width inside the 20-pixel side margins, and + 40 adds the top and
    // bottom margins back. A label needing 300 pixels gives 457x340; a short one keeps the minimum
    // 215.
    resize(457, std::max(215, needed));
}

QString TFM_INF_FORM::text() const { return lbl_text_->text(); }
