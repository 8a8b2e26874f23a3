/*
 * Builds a modal on-screen text keyboard dialog with two key pads, Russian and English, one of
 * them visible at a time above a row of language, close and accept buttons. Each key inserts its
 * current caption into a single line edit. The shift keys re-case every letter key of both pads,
 * and the language button swaps which pad is hidden. ask makes a fresh dialog, sets password
 * masking and runs it centred on the primary screen with the other windows dimmed, returning the
 * text only when accepted.
 */
#include "ui/virtual_keyboard.h"

#include "ui/prompt_look.h"
#include "ui/touch_style.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString caption_russian = QStringLiteral("Сменить язык: РУССКИЙ");
const QString caption_english = QStringLiteral("Сменить язык: АНГЛИСКИЙ");

constexpr int key_width = 72;
constexpr int key_height = 70;
constexpr int key_spacing = 6;

// Each pad's first row: these eleven characters followed by backspace.
const QString digits = QStringLiteral("1234567890-");

}  // namespace

TFM_VIRTUAL_BOARD::TFM_VIRTUAL_BOARD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_VIRTUAL_BOARD"));
    setWindowTitle(QStringLiteral("Виртуальная клавиатура"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    edt_text_ = new QLineEdit(this);
    edt_text_->setObjectName(QStringLiteral("Edit1"));
    edt_text_->setFont(touch_font(22));
    edt_text_->setMinimumHeight(64);
    // Masked characters are "*" whatever the style would pick, as on the keypad. The field reads
    // the mask character only on a style change, so it is polished first.
    edt_text_->ensurePolished();
    edt_text_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The filter turns Return or Enter in the field into accept and Escape into reject.
    edt_text_->installEventFilter(this);

    ru_key = make_layout(QStringLiteral("ru_key"),
                         {QStringLiteral("ЙЦУКЕНГШЩЗХЪ"), QStringLiteral("ФЫВАПРОЛДЖЭЁ"), QStringLiteral("ЯЧСМИТЬБЮ")},
                         QStringLiteral(".,"));
    en_key = make_layout(QStringLiteral("en_key"),
                         {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")},
                         QStringLiteral(".,@"));
    // Only the Russian pad starts visible, which russian_shown reports.
    en_key->hide();

    btn_language_ = new QPushButton(caption_russian, this);
    btn_language_->setObjectName(QStringLiteral("Button1"));
    btn_accept_ = new QPushButton(QStringLiteral("Принять"), this);
    btn_accept_->setObjectName(QStringLiteral("Panel7"));
    btn_accept_->setProperty(touch_role_property, QStringLiteral("primary"));
    btn_close_ = new QPushButton(QStringLiteral("Закрыть"), this);
    btn_close_->setObjectName(QStringLiteral("Panel4"));
    for (QPushButton* b : {btn_language_, btn_accept_, btn_close_}) {
        b->setFont(touch_font(16, b == btn_accept_));
        set_touch_min_size(b, b == btn_language_ ? 300 : 200, key_height);
        // Buttons never take focus, so the typing caret stays in the field, and are not
        // auto-default, so Enter reaches the field's filter rather than pressing them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    connect(btn_language_, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::swap_language);
    connect(btn_accept_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(key_spacing * 2);
    // Stretch factor 1 lets the language button take the spare width.
    bottom->addWidget(btn_language_, 1);
    bottom->addWidget(btn_close_);
    bottom->addWidget(btn_accept_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(10);
    main->addWidget(edt_text_);
    main->addWidget(ru_key);
    main->addWidget(en_key);
    main->addLayout(bottom);

    toggle_capitals();  // start in small letters; ⇧ switches capitals on and off
    adjustSize();
}

QPushButton* TFM_VIRTUAL_BOARD::make_key(QWidget* parent, const QString& name, const QString& caption, int width_units)
{
    auto* key = new QPushButton(caption, parent);
    key->setObjectName(name);
    key->setProperty(touch_role_property, QStringLiteral("key"));
    key->setFont(touch_font(20));
    // 72 px rather than the usual 80: twelve keys in a row must fit a 1024 px wide screen.
    set_touch_min_size(key, key_width * width_units + key_spacing * (width_units - 1), key_height);
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    return key;
}

QWidget* TFM_VIRTUAL_BOARD::make_layout(const QString& name, const QList<QString>& letter_rows,
                                         const QString& extra_keys)
{
    auto* pad = new QWidget(this);
    pad->setObjectName(name);
    auto* rows = new QVBoxLayout(pad);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(key_spacing);

    auto add_row = [&](const QList<QPushButton*>& keys) {
        auto* row = new QHBoxLayout;
        row->setSpacing(key_spacing);
        // Stretches on both sides centre each row, so shorter rows sit in the middle.
        row->addStretch();
        for (QPushButton* k : keys)
            row->addWidget(k);
        row->addStretch();
        rows->addLayout(row);
    };
    auto char_key = [&](QChar ch) {
        auto* k = make_key(pad, QStringLiteral("key_") + ch, QString(ch));
        // The caption is read at click time, so a letter types in whatever case shift last set.
        connect(k, &QPushButton::clicked, this, [this, k] { type_text(k->text()); });
        return k;
    };

    QList<QPushButton*> row;
    for (QChar ch : digits)
        row << char_key(ch);
    auto* backspace = make_key(pad, QStringLiteral("key_backspace"), QStringLiteral("⌫"));
    // Holding backspace repeats its clicked signal, deleting one character each time.
    backspace->setAutoRepeat(true);
    connect(backspace, &QPushButton::clicked, this, [this] {
        edt_text_->backspace();
        edt_text_->setFocus();
    });
    row << backspace;
    add_row(row);

    for (int i = 0; i < letter_rows.size(); ++i) {
        row.clear();
        // Only the last letter row gets a shift key, at its start; both pads' shift keys go into
        // shift_keys_ so they stay in step.
        if (i == letter_rows.size() - 1) {
            auto* shift = make_key(pad, QStringLiteral("key_shift"), QStringLiteral("⇧"));
            shift->setCheckable(true);
            connect(shift, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::toggle_capitals);
            shift_keys_ << shift;
            row << shift;
        }
        for (QChar ch : letter_rows[i]) {
            QPushButton* k = char_key(ch);
            letter_keys_ << k;
            row << k;
        }
        // The extra punctuation keys close the last row and stay out of letter_keys_, so shift
        // never changes them.
        if (i == letter_rows.size() - 1)
            for (QChar ch : extra_keys)
                row << char_key(ch);
        add_row(row);
    }

    row.clear();
    auto* space = make_key(pad, QStringLiteral("key_space"), QString(), 8);
    connect(space, &QPushButton::clicked, this, [this] { type_text(QStringLiteral(" ")); });
    row << space;
    add_row(row);
    return pad;
}

void TFM_VIRTUAL_BOARD::type_text(const QString& text)
{
    edt_text_->insert(text);
    edt_text_->setFocus();
}

// Tests isHidden rather than isVisible, so the answer is right before the dialog is shown.
bool TFM_VIRTUAL_BOARD::russian_shown() const { return !ru_key->isHidden(); }

void TFM_VIRTUAL_BOARD::swap_language()
{
    const bool to_russian = !russian_shown();
    ru_key->setVisible(to_russian);
    en_key->setVisible(!to_russian);
    btn_language_->setText(to_russian ? caption_russian : caption_english);
    edt_text_->setFocus();
}

void TFM_VIRTUAL_BOARD::toggle_capitals()
{
    // capitals_ starts true, so the constructor's call lands on small letters; each call re-cases
    // every letter key's current caption.
    capitals_ = !capitals_;
    for (QPushButton* k : std::as_const(letter_keys_))
        k->setText(capitals_ ? k->text().toUpper() : k->text().toLower());
    for (QPushButton* s : std::as_const(shift_keys_))
        s->setChecked(capitals_);
    edt_text_->setFocus();
}

void TFM_VIRTUAL_BOARD::set_password_mode(bool password_mode)
{
    edt_text_->setEchoMode(password_mode ? QLineEdit::Password : QLineEdit::Normal);
}

QString TFM_VIRTUAL_BOARD::run()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    edt_text_->setFocus();
    // The shades stay up until exec returns and the dimmer goes out of scope.
    ScreenDimmer dim(this);
    // Closing, Escape or Закрыть give an empty text, as does accepting an empty field.
    return exec() == QDialog::Accepted ? edt_text_->text() : QString();
}

void TFM_VIRTUAL_BOARD::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // The frame goes on after the dialog's own painting so nothing covers it.
    paint_prompt_frame(this);
}

QString TFM_VIRTUAL_BOARD::ask(bool password_mode)
{
    TFM_VIRTUAL_BOARD window;
    window.set_password_mode(password_mode);
    return window.run();
}

bool TFM_VIRTUAL_BOARD::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edt_text_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            // Returning true stops the field from also handling the key.
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
