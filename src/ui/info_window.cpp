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

    Label1 = new QLabel(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(touch_font(20, true));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(Label1);
    resize(457, 215);
}

void TFM_INF_FORM::set_text(const QString& text)
{
    Label1->setText(text);
    // Longer texts get a taller window rather than clipped lines.
    const int needed = Label1->heightForWidth(457 - 40) + 40;
    resize(457, std::max(215, needed));
}

QString TFM_INF_FORM::text() const { return Label1->text(); }
