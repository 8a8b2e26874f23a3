/*
 * Builds a modal note editor for touch screens: a multi-line memo over two on-screen keyboards,
 * Russian and English, with only one shown at a time. Every key inserts its text at the memo's
 * cursor through type_text and hands focus back to the memo, so typing always continues where it
 * left off. The language button swaps which pad is visible. ask_note_text runs the dialog and
 * returns the memo's text only when "Добавить" closes it.
 */
#include "sales_ui/order_note_window.h"

#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The button caption names the layout that is currently shown; swap_language picks one of these
// two strings after each swap.
const QString caption_russian = QStringLiteral("Сменить язык: РУССКИЙ");
const QString caption_english = QStringLiteral("Сменить язык: АНГЛИСКИЙ");

// Keys never take focus, so tapping one leaves the memo's cursor and focus in place. Turning
// auto-default off keeps Enter from pressing a button.
QPushButton* key(QWidget* parent, const QString& name, const QString& caption, int min_width = 64)
{
    auto* k = new QPushButton(caption, parent);
    k->setObjectName(name);
    k->setProperty(touch_role_property, QStringLiteral("key"));
    k->setFont(touch_font(18));
    set_touch_min_size(k, min_width, 58);
    k->setFocusPolicy(Qt::NoFocus);
    k->setAutoDefault(false);
    return k;
}

}  // namespace

TFM_ORDER_NOTE::TFM_ORDER_NOTE(const QString& caption, const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_ORDER_NOTE"));
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lbl_caption"));
    set_touch_role(title, "title");
    root->addWidget(title);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setFont(touch_font(18));
    QString shown = text;
    // Stored text may use CRLF line ends. Converting them to "\n" gives one line break each in the
    // memo, and text() then returns "\n" only.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo_->setPlainText(shown);
    // Puts the cursor at the end, so tapped keys add to the existing text rather than insert
    // before it.
    memo_->moveCursor(QTextCursor::End);
    root->addWidget(memo_, 1);

    // The kitchen reads these in lower case; digits and punctuation sit on both layouts.
    ru_key_ = make_pad(QStringLiteral("ru_key"), {QStringLiteral("1234567890-"), QStringLiteral("йцукенгшщзхъ"),
                                                  QStringLiteral("фывапролджэё"), QStringLiteral("ячсмитьбю.,")});
    en_key_ = make_pad(QStringLiteral("en_key"), {QStringLiteral("1234567890-"), QStringLiteral("qwertyuiop"),
                                                  QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm.,@")});
    // The Russian pad starts visible and the English pad hidden, matching caption_russian on the
    // language button.
    en_key_->hide();
    root->addWidget(ru_key_);
    root->addWidget(en_key_);

    auto* bottom = new QHBoxLayout;
    btn_language_ = key(this, QStringLiteral("btn_language"), caption_russian, 440);
    auto* add = key(this, QStringLiteral("btn_add"), QStringLiteral("Добавить"), 180);
    set_touch_role(add, "primary");
    auto* cancel = key(this, QStringLiteral("btn_cancel"), QStringLiteral("Отмена"), 180);
    set_touch_role(cancel, "danger");
    bottom->addWidget(btn_language_, 1);
    bottom->addWidget(cancel);
    bottom->addWidget(add);
    root->addLayout(bottom);
    connect(btn_language_, &QPushButton::clicked, this, &TFM_ORDER_NOTE::swap_language);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Initial focus in the memo lets a hardware keyboard be used as well.
    memo_->setFocus();
    resize(1000, 700);  // the keyboard's rows and a memo of several lines, inside a 1024×768 screen
}

QWidget* TFM_ORDER_NOTE::make_pad(const QString& name, const QStringList& letter_rows)
{
    auto* pad = new QWidget(this);
    pad->setObjectName(name);
    auto* rows = new QVBoxLayout(pad);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (int r = 0; r < letter_rows.size(); ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch();
        // Each character of a row string becomes one key whose lambda captures that character.
        // Both pads reuse names such as "key_1", but each pad is a separate parent.
        for (QChar ch : letter_rows.at(r)) {
            QPushButton* k = key(pad, QStringLiteral("key_") + ch, QString(ch));
            connect(k, &QPushButton::clicked, this, [this, ch] { type_text(QString(ch)); });
            row->addWidget(k);
        }
        // Only the first row, the digits, gets a backspace, so it appears once per pad.
        if (r == 0) {
            QPushButton* backspace = key(pad, QStringLiteral("key_backspace"), QStringLiteral("⌫"));
            // With auto-repeat, holding the key fires clicked repeatedly and deletes one character
            // per repeat.
            backspace->setAutoRepeat(true);
            connect(backspace, &QPushButton::clicked, this, [this] {
                // The copy returned by textCursor() still edits the memo's document at the memo's
                // cursor position.
                memo_->textCursor().deletePreviousChar();
                memo_->setFocus();
            });
            row->addWidget(backspace);
        }
        row->addStretch();
        rows->addLayout(row);
    }
    auto* last = new QHBoxLayout;
    last->addStretch();
    // The space key has no caption; its 420-pixel minimum width marks it as the space bar.
    QPushButton* space = key(pad, QStringLiteral("key_space"), QString(), 420);
    connect(space, &QPushButton::clicked, this, [this] { type_text(QStringLiteral(" ")); });
    QPushButton* enter = key(pad, QStringLiteral("key_enter"), QStringLiteral("↵"), 120);
    connect(enter, &QPushButton::clicked, this, [this] { type_text(QStringLiteral("\n")); });
    last->addWidget(space);
    last->addWidget(enter);
    last->addStretch();
    rows->addLayout(last);
    return pad;
}

void TFM_ORDER_NOTE::type_text(const QString& text)
{
    memo_->insertPlainText(text);
    memo_->setFocus();
}

QString TFM_ORDER_NOTE::text() const { return memo_->toPlainText(); }

// Uses isHidden rather than isVisible, because isVisible is false for every widget until the
// dialog itself is shown.
bool TFM_ORDER_NOTE::russian_shown() const { return !ru_key_->isHidden(); }

void TFM_ORDER_NOTE::swap_language()
{
    // Flips to whichever pad is now hidden and sets the caption to the layout being shown.
    const bool to_russian = !russian_shown();
    ru_key_->setVisible(to_russian);
    en_key_->setVisible(!to_russian);
    btn_language_->setText(to_russian ? caption_russian : caption_english);
    memo_->setFocus();
}

std::optional<QString> ask_note_text(const QString& caption, const QString& text, QWidget* parent)
{
    TFM_ORDER_NOTE window(caption, text, parent);
    // exec blocks until the dialog closes; the text is read from the stack-local window before it
    // is destroyed.
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.text();
}
