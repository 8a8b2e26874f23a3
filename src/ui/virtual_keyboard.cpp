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

const QString digits = QStringLiteral("1234567890-");

}  // namespace

TFM_VIRTUAL_BOARD::TFM_VIRTUAL_BOARD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_VIRTUAL_BOARD"));
    setWindowTitle(QStringLiteral("Виртуальная клавиатура"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(touch_font(22));
    Edit1->setMinimumHeight(64);
    // Masked characters are "*" whatever the style would pick, as on the keypad. The field reads
    // the mask character only on a style change, so it is polished first.
    Edit1->ensurePolished();
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Edit1->installEventFilter(this);

    ru_key = make_layout(QStringLiteral("ru_key"),
                         {QStringLiteral("ЙЦУКЕНГШЩЗХЪ"), QStringLiteral("ФЫВАПРОЛДЖЭЁ"), QStringLiteral("ЯЧСМИТЬБЮ")},
                         QStringLiteral(".,"));
    en_key = make_layout(QStringLiteral("en_key"),
                         {QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL"), QStringLiteral("ZXCVBNM")},
                         QStringLiteral(".,@"));
    en_key->hide();

    Button1 = new QPushButton(caption_russian, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Panel7 = new QPushButton(QStringLiteral("Принять"), this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setProperty(touch_role_property, QStringLiteral("primary"));
    Panel4 = new QPushButton(QStringLiteral("Закрыть"), this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    for (QPushButton* b : {Button1, Panel7, Panel4}) {
        b->setFont(touch_font(16, b == Panel7));
        set_touch_min_size(b, b == Button1 ? 300 : 200, key_height);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TFM_VIRTUAL_BOARD::swap_language);
    connect(Panel7, &QPushButton::clicked, this, &QDialog::accept);
    connect(Panel4, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(key_spacing * 2);
    bottom->addWidget(Button1, 1);
    bottom->addWidget(Panel4);
    bottom->addWidget(Panel7);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(10);
    main->addWidget(Edit1);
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
        row->addStretch();
        for (QPushButton* k : keys)
            row->addWidget(k);
        row->addStretch();
        rows->addLayout(row);
    };
    auto char_key = [&](QChar ch) {
        auto* k = make_key(pad, QStringLiteral("key_") + ch, QString(ch));
        connect(k, &QPushButton::clicked, this, [this, k] { type_text(k->text()); });
        return k;
    };

    QList<QPushButton*> row;
    for (QChar ch : digits)
        row << char_key(ch);
    auto* backspace = make_key(pad, QStringLiteral("key_backspace"), QStringLiteral("⌫"));
    backspace->setAutoRepeat(true);
    connect(backspace, &QPushButton::clicked, this, [this] {
        Edit1->backspace();
        Edit1->setFocus();
    });
    row << backspace;
    add_row(row);

    for (int i = 0; i < letter_rows.size(); ++i) {
        row.clear();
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
    Edit1->insert(text);
    Edit1->setFocus();
}

bool TFM_VIRTUAL_BOARD::russian_shown() const { return !ru_key->isHidden(); }

void TFM_VIRTUAL_BOARD::swap_language()
{
    const bool to_russian = !russian_shown();
    ru_key->setVisible(to_russian);
    en_key->setVisible(!to_russian);
    Button1->setText(to_russian ? caption_russian : caption_english);
    Edit1->setFocus();
}

void TFM_VIRTUAL_BOARD::toggle_capitals()
{
    capitals_ = !capitals_;
    for (QPushButton* k : std::as_const(letter_keys_))
        k->setText(capitals_ ? k->text().toUpper() : k->text().toLower());
    for (QPushButton* s : std::as_const(shift_keys_))
        s->setChecked(capitals_);
    Edit1->setFocus();
}

void TFM_VIRTUAL_BOARD::set_password_mode(bool password_mode)
{
    Edit1->setEchoMode(password_mode ? QLineEdit::Password : QLineEdit::Normal);
}

QString TFM_VIRTUAL_BOARD::run()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Edit1->setFocus();
    ScreenDimmer dim(this);
    return exec() == QDialog::Accepted ? Edit1->text() : QString();
}

void TFM_VIRTUAL_BOARD::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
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
    if (watched == Edit1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
