/*
 * Provides a modal touch keypad prompt for numbers or passwords, with the pure rules it follows.
 * prepare resets the reused dialog for one prompt and shows one of two identical 4x4 pads, run
 * centres and executes it, and ask does both. Every character, whether from a hardware key or from
 * an on-screen key sent as a synthetic key event, passes through eventFilter, which uses
 * keypad_action to insert it, drop it or replace the field with a scale reading. refresh_keys
 * disables the keys that rule would drop, and keypad_result turns the accepted text into the
 * returned value.
 */
#include "ui/keypad_window.h"

#include "ui/prompt_look.h"
#include "ui/scale_weight.h"
#include "ui/touch_style.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString default_caption = QStringLiteral("Клавиатура");
const QString card_marks = QStringLiteral("!#%&;=?@^");

// Layout shared by both keypads. "." is ours: without it a fraction could not be typed on a
// screen with no hardware keyboard.
constexpr int rows = 4;
constexpr int cols = 4;
// '\b' marks the backspace key. Each other entry becomes a key named "key_" plus its character,
// and refresh_keys reads that character back from the name.
const char16_t key_layout[rows][cols] = {
    {u'7', u'8', u'9', u'\b'},
    {u'4', u'5', u'6', u'/'},
    {u'1', u'2', u'3', u'*'},
    {u'0', u'.', u'-', u'+'},
};

constexpr int key_width = 96;
constexpr int key_height = 80;

}  // namespace

KeypadAction keypad_action(QChar ch, const QString& current, bool password_mode, bool fraction_mode)
{
    // The order matters: password mode passes everything before any other rule is checked, so
    // there '*' is an ordinary character, not a scale reading.
    if (password_mode)
        return KeypadAction::pass;
    if (ch >= u'0' && ch <= u'9')
        return KeypadAction::pass;
    if (card_marks.contains(ch))
        return KeypadAction::pass;
    if (fraction_mode) {
        if (ch == u'*')
            return KeypadAction::weight;
        // Only one decimal separator is allowed. With "12," in the field a further '.' or ',' is
        // dropped; with "12" it passes. Outside fraction mode both are dropped.
        if (ch == u',' || ch == u'.')
            return current.contains(u',') || current.contains(u'.') ? KeypadAction::drop : KeypadAction::pass;
    }
    return KeypadAction::drop;
}

QString keypad_result(const QString& typed, const QString& initial, bool password_mode)
{
    if (password_mode)
        return typed;
    // An accepted number prompt with nothing typed returns the initial value: initial "5" and
    // typed "" give "5", while typed "1,5" gives "1.5".
    if (typed.isEmpty())
        return initial;
    QString out = typed;
    out.replace(u',', u'.');
    return out;
}

TFM_KEY_BOARD::TFM_KEY_BOARD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_KEY_BOARD"));
    setWindowTitle(default_caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    // The caption is the question being asked; kiosk window managers often hide title bars, so it
    // is shown inside the window as well.
    caption_label_ = new QLabel(this);
    caption_label_->setObjectName(QStringLiteral("lbl_caption"));
    caption_label_->setAlignment(Qt::AlignCenter);
    caption_label_->setWordWrap(true);
    caption_label_->setFont(touch_font(20, true));
    caption_label_->setProperty(touch_role_property, QStringLiteral("title"));
    caption_label_->hide();

    edt_value_ = new QLineEdit(this);
    edt_value_->setObjectName(QStringLiteral("Edit1"));
    edt_value_->setFont(touch_font(26));
    edt_value_->setMinimumHeight(72);
    edt_value_->setAlignment(Qt::AlignCenter);
    edt_value_->setContextMenuPolicy(Qt::NoContextMenu);
    // Masked characters are "*" whatever the style would pick. The field reads the mask character
    // only on a style change, so it is polished first and the change comes with the sheet.
    edt_value_->ensurePolished();
    edt_value_->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; lineedit-password-character: 42; }"));
    edt_value_->installEventFilter(this);
    // Each edit re-runs refresh_keys, so the separator key turns off as soon as one separator has
    // been typed.
    connect(edt_value_, &QLineEdit::textChanged, this, &TFM_KEY_BOARD::refresh_keys);

    password_pad_ = make_keypad(QStringLiteral("AdvSmoothTouchKeyBoard1"));
    number_pad_ = make_keypad(QStringLiteral("TouchKeyboard1"));

    btn_close_ = new QPushButton(QStringLiteral("Закрыть"), this);
    btn_close_->setObjectName(QStringLiteral("btn_close"));
    btn_accept_ = new QPushButton(QStringLiteral("Принять"), this);
    btn_accept_->setObjectName(QStringLiteral("btn_accept"));
    btn_accept_->setProperty(touch_role_property, QStringLiteral("primary"));
    // Without focus, the buttons leave keyboard focus in the field, where the event filter sees
    // every key, including Enter and Escape.
    for (QPushButton* b : {btn_close_, btn_accept_}) {
        b->setFont(touch_font(18, true));
        set_touch_min_size(b, 150, key_height);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    connect(btn_accept_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(btn_close_);
    actions->addWidget(btn_accept_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(12);
    main->addWidget(caption_label_);
    main->addWidget(edt_value_);
    main->addWidget(password_pad_, 0, Qt::AlignHCenter);
    main->addWidget(number_pad_, 0, Qt::AlignHCenter);
    main->addLayout(actions);

    password_pad_->hide();
    number_pad_->hide();
}

QWidget* TFM_KEY_BOARD::make_keypad(const QString& name)
{
    auto* pad = new QWidget(this);
    pad->setObjectName(name);
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QChar ch(key_layout[r][c]);
            const bool backspace = ch == u'\b';
            auto* key = new QPushButton(backspace ? QStringLiteral("⌫") : QString(ch), pad);
            key->setObjectName(backspace ? QStringLiteral("key_backspace") : QStringLiteral("key_") + ch);
            key->setProperty(touch_role_property, QStringLiteral("key"));
            key->setFont(touch_font(touch_key_font_pt));
            set_touch_min_size(key, key_width, key_height);
            key->setFocusPolicy(Qt::NoFocus);
            key->setAutoDefault(false);
            key->setAutoRepeat(backspace);
            if (backspace)
                connect(key, &QPushButton::clicked, this, &TFM_KEY_BOARD::press_backspace);
            else
                connect(key, &QPushButton::clicked, this, [this, ch] { press_key(ch); });
            grid->addWidget(key, r, c);
        }
    }
    return pad;
}

void TFM_KEY_BOARD::prepare(const QString& initial, bool password_mode, const QString& caption, bool fraction_mode)
{
    // The mode is stored before the field is cleared, because clearing can emit textChanged, and
    // refresh_keys reads these flags.
    initial_ = initial;
    password_mode_ = password_mode;
    fraction_mode_ = fraction_mode;
    edt_value_->clear();
    password_pad_->hide();
    number_pad_->hide();
    // The window is reused, so a prompt without a caption must not inherit the previous one.
    setWindowTitle(caption.isEmpty() ? default_caption : caption);
    caption_label_->setText(caption);
    caption_label_->setVisible(!caption.isEmpty());

    if (password_mode) {
        edt_value_->setEchoMode(QLineEdit::Password);
        password_pad_->show();
    } else {
        edt_value_->setEchoMode(QLineEdit::Normal);
        number_pad_->show();
    }
    // Called directly so the keys match the new mode even when clearing changed nothing.
    refresh_keys();
    // Fits the window to the caption and the one visible pad; run uses this size when centring.
    adjustSize();
    edt_value_->setFocus();
}

QString TFM_KEY_BOARD::run()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    edt_value_->setFocus();
    ScreenDimmer dim(this);
    // Any close other than accept returns the initial value and discards what was typed.
    if (exec() != QDialog::Accepted)
        return initial_;
    return keypad_result(edt_value_->text(), initial_, password_mode_);
}

QString TFM_KEY_BOARD::ask(const QString& initial, bool password_mode, const QString& caption, bool fraction_mode)
{
    prepare(initial, password_mode, caption, fraction_mode);
    return run();
}

void TFM_KEY_BOARD::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    paint_prompt_frame(this);
}

// On-screen keys type into the field as a hardware key would, so both obey one rule.
void TFM_KEY_BOARD::press_key(QChar ch)
{
    // The key code is the character's Unicode value, which for these digits and symbols matches
    // Qt's key value. sendEvent passes through the field's event filter, so on-screen keys obey
    // keypad_action exactly as hardware keys do.
    QKeyEvent press(QEvent::KeyPress, ch.unicode(), Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(edt_value_, &press);
    QKeyEvent release(QEvent::KeyRelease, ch.unicode(), Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(edt_value_, &release);
    edt_value_->setFocus();
}

void TFM_KEY_BOARD::press_backspace()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edt_value_, &press);
    edt_value_->setFocus();
}

// Keys the current mode would ignore are greyed out, so a tap that does nothing is not a surprise.
void TFM_KEY_BOARD::refresh_keys()
{
    QWidget* pad = password_mode_ ? password_pad_ : number_pad_;
    const QString text = edt_value_->text();
    for (QPushButton* key : pad->findChildren<QPushButton*>()) {
        const QString name = key->objectName();
        if (name == QLatin1String("key_backspace"))
            continue;
        // For "key_7" this is '7'.
        const QChar ch = name.at(name.size() - 1);
        key->setEnabled(keypad_action(ch, text, password_mode_, fraction_mode_) != KeypadAction::drop);
    }
}

bool TFM_KEY_BOARD::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses on the field are filtered; releases and events for other widgets pass
    // through.
    if (watched != edt_value_ || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);

    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Backspace:
        // Returning false lets the line edit delete as it normally would.
        return false;
    default:
        break;
    }
    // Pasting would bypass the character rule.
    if (!password_mode_ && k->matches(QKeySequence::Paste))
        return true;

    const QString typed = k->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;  // cursor movement and other editing keys

    QString text = edt_value_->text();
    // One event can carry several characters. Each is checked against the text as it would stand
    // after the earlier ones, and one dropped character drops the whole event. For example, in
    // fraction mode with "3" in the field, typing ".," is dropped as a whole.
    for (QChar ch : typed) {
        switch (keypad_action(ch, text, password_mode_, fraction_mode_)) {
        case KeypadAction::weight:
            // The scale reading replaces the whole field rather than being inserted at the cursor.
            edt_value_->setText(read_scale_weight());
            return true;
        case KeypadAction::drop:
            return true;
        case KeypadAction::pass:
            text += ch;
            break;
        }
    }
    // Every character passed, so the line edit inserts the text itself.
    return false;
}
