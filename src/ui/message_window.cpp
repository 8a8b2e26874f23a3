#include "ui/message_window.h"

#include "ui/prompt_look.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The original window was 530x250 (530 high with help); ours is a little wider so the large
// touch font still leaves room for a few lines of text.
constexpr int window_width = 620;
constexpr int plain_min_height = 280;
constexpr int help_min_height = 560;
constexpr int margin = 18;
constexpr int spacing = 14;
constexpr int button_height = 70;
constexpr int help_pane_min_height = 200;

QPushButton* make_button(const QString& name, const QString& text, const char* role, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch_font(18, true));
    set_touch_min_size(b, 180, button_height);
    // Keys go to the window itself (it handles Enter and Escape), never to a focused button.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    if (role)
        b->setProperty(touch_role_property, QString::fromLatin1(role));
    b->hide();
    return b;
}

bool is_answer_key(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }

QScreen* screen_for_dialogs()
{
    if (QWidget* w = QApplication::activeWindow())
        if (QScreen* s = w->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

bool play_message_sound(int sound)
{
    switch (sound) {
    case 0:  // error
    case 1:  // information
    case 2:  // warning
    case 4:  // information
    case 5:  // question
    case 6:  // default
        QApplication::beep();
        return true;
    default:
        return false;
    }
}

TFM_MESSAGE::TFM_MESSAGE(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_MESSAGE"));
    setWindowTitle(QStringLiteral("ВНИМАНИЕ!"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    label_msg = new QLabel(this);
    label_msg->setObjectName(QStringLiteral("label_msg"));
    label_msg->setAlignment(Qt::AlignCenter);
    label_msg->setWordWrap(true);
    label_msg->setFont(touch_font(18));
    label_msg->setTextFormat(Qt::PlainText);

    // A message longer than the screen scrolls instead of pushing the buttons off it.
    text_area_ = new QScrollArea(this);
    text_area_->setWidget(label_msg);
    text_area_->setWidgetResizable(true);
    text_area_->setFrameShape(QFrame::NoFrame);
    text_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_area_->setFocusPolicy(Qt::NoFocus);
    text_area_->viewport()->setAutoFillBackground(false);
    label_msg->setAutoFillBackground(false);

    btn_ok = make_button(QStringLiteral("btn_ok"), QStringLiteral("Да"), "primary", this);
    btn_no = make_button(QStringLiteral("btn_no"), QStringLiteral("Нет"), nullptr, this);
    btn_confirm = make_button(QStringLiteral("btn_confirm"), QStringLiteral("Прочитано"), "primary", this);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_confirm, &QPushButton::clicked, this, &QDialog::reject);

    memoHelp = new QTextEdit(this);
    memoHelp->setObjectName(QStringLiteral("memoHelp"));
    memoHelp->setReadOnly(true);
    memoHelp->setAcceptRichText(false);
    memoHelp->setFont(touch_font(13));
    memoHelp->setFocusPolicy(Qt::NoFocus);
    memoHelp->setMinimumHeight(help_pane_min_height);
    memoHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoHelp->hide();

    tmr_close = new QTimer(this);
    tmr_close->setObjectName(QStringLiteral("tmr_close"));
    tmr_close->setSingleShot(true);
    connect(tmr_close, &QTimer::timeout, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch();
    buttons->addWidget(btn_ok);
    buttons->addWidget(btn_no);
    buttons->addWidget(btn_confirm);
    buttons->addStretch();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(margin, margin, margin, margin);
    main->setSpacing(spacing);
    main->addWidget(text_area_, 1);
    main->addLayout(buttons);
    main->addWidget(memoHelp);

    resize(window_width, plain_min_height);
}

QString TFM_MESSAGE::help_site_line() { return QStringLiteral("Инструкция: https://help.quorelpos.kz"); }

QString TFM_MESSAGE::help_support_line()
{
    return QStringLiteral("По всем вопросам можете писать в техническую поддержку из своего личного кабинета.");
}

void TFM_MESSAGE::prepare(const QString& text, const QString& mode, bool auto_close, int close_after_ms)
{
    label_msg->setText(text);
    btn_ok->hide();
    btn_no->hide();
    btn_confirm->hide();
    memoHelp->hide();

    if (mode == QLatin1String("dlg")) {
        btn_ok->show();
        btn_no->show();
    } else if (mode.contains(QLatin1String("HELP"))) {
        btn_confirm->show();
        QString help = mode;
        help.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        memoHelp->setPlainText(help + QStringLiteral("\n\n") + help_site_line() + '\n' + help_support_line());
        memoHelp->show();
    } else {
        btn_confirm->show();
    }

    // A zero interval would close the message before anyone could read it: no timer then.
    auto_close_ = auto_close && close_after_ms > 0;
    close_after_ms_ = close_after_ms;
    tmr_close->stop();
    fit_to_text();
}

void TFM_MESSAGE::fit_to_text()
{
    const bool help = !memoHelp->isHidden();
    const int content_width = window_width - 2 * margin;
    const int label_height = label_msg->heightForWidth(content_width) + 8;
    const int screen_height = [] {
        QScreen* s = screen_for_dialogs();
        return s ? s->availableGeometry().height() : 768;
    }();

    // The help pane shows its whole text where the screen allows; past that it scrolls.
    int help_height = 0;
    if (help) {
        QTextDocument doc;
        doc.setDefaultFont(memoHelp->font());
        doc.setDocumentMargin(memoHelp->document()->documentMargin());
        doc.setPlainText(memoHelp->toPlainText());
        doc.setTextWidth(content_width - 2 * memoHelp->frameWidth() - 24 - 32);  // padding, scroll bar
        help_height = std::clamp(int(doc.size().height()) + 2 * memoHelp->frameWidth() + 16, help_pane_min_height,
                                 screen_height / 2);
        memoHelp->setFixedHeight(help_height);
    }

    int height = 2 * margin + label_height + spacing + button_height;
    if (help)
        height += spacing + help_height;
    height = std::max(height, help ? help_min_height : plain_min_height);
    height = std::min(height, screen_height - 60);
    resize(window_width, height);
}

bool TFM_MESSAGE::run()
{
    ScreenDimmer dim(this);
    return exec() == QDialog::Accepted;
}

void TFM_MESSAGE::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    paint_prompt_frame(this);
}

void TFM_MESSAGE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* s = screen_for_dialogs())
        move(s->availableGeometry().center() - rect().center());
    if (auto_close_)
        tmr_close->start(close_after_ms_);
}

// Enter and Escape answer when they come up. Answered on the press, the window would be gone with
// the key still down: its repeats would reach the window behind, where Enter may pay and Escape
// leave. A key that was already down when the message came (the scanner's Enter that led to it)
// is no answer.
void TFM_MESSAGE::keyPressEvent(QKeyEvent* e)
{
    if (!is_answer_key(e->key())) {
        QDialog::keyPressEvent(e);
        return;
    }
    if (!e->isAutoRepeat())
        pressed_key_ = e->key();
    e->accept();
}

void TFM_MESSAGE::keyReleaseEvent(QKeyEvent* e)
{
    if (!is_answer_key(e->key())) {
        QDialog::keyReleaseEvent(e);
        return;
    }
    e->accept();
    if (e->isAutoRepeat() || e->key() != pressed_key_)
        return;
    pressed_key_ = 0;
    answer_key(e->key());
}

void TFM_MESSAGE::answer_key(int key)
{
    if (key == Qt::Key_Escape) {
        // Escape answers "Нет" where it is offered; elsewhere it simply closes, which is never a "Да".
        if (!btn_no->isHidden())
            btn_no->click();
        else
            reject();
    } else if (!btn_confirm->isHidden()) {
        btn_confirm->click();
    } else if (!btn_ok->isHidden()) {
        btn_ok->click();
    }
}

bool TFM_MESSAGE::ask(const QString& text, const QString& mode, bool auto_close, int sound, int close_after_ms)
{
    play_message_sound(sound);
    TFM_MESSAGE window;
    window.prepare(text, mode, auto_close, close_after_ms);
    return window.run();
}
