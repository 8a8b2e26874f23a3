/*
 * Edits one table's height, width, relay port and corner shape on a touch screen, working on a
 * copy of the placement that the caller reads back through placement() once the dialog closes. The
 * three number boxes are read-only. A tap on one is caught by eventFilter, which opens the keypad
 * through type_into, checks the entry with typed_number and writes it into the copy. Every size or
 * shape change then goes through choose_shape, which recomputes the corner radius from the current
 * sides and redraws the preview with show_template, so the radius never lags behind the sides.
 */
#include "hall/object_size_dialog.h"

#include "core/prompts.h"
#include "ui/touch_style.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int default_side = 100;  // a table placed without a size of its own
constexpr int rounded_corner = 20;
// Side of the square preview panel in pixels; show_template scales the table down to fit inside
// it.
constexpr int preview_side = 220;

}  // namespace

std::optional<int> typed_number(const QString& typed, int min, int max, const QString& what)
{
    bool ok = false;
    // trimmed() lets stray spaces from the keypad through. toInt fails on an empty or non-numeric
    // string, which leaves ok false and shows the message below. Both bounds are inclusive: with
    // min 40 and max 2000, "40" and "2000" are both taken.
    const int value = typed.trimmed().toInt(&ok);
    if (ok && value >= min && value <= max)
        return value;
    show_message(QStringLiteral("%1: введите целое число от %2 до %3").arg(what).arg(min).arg(max));
    return std::nullopt;
}

TFM_OBJECT_SIZE::TFM_OBJECT_SIZE(const object_placement& placement, QWidget* parent) : QDialog(parent), p_(placement)
{
    setObjectName(QStringLiteral("TFM_OBJECT_SIZE"));
    setWindowTitle(QStringLiteral("Настройки стола"));
    // A placement without sizes gets 100 by 100, so the preview scale in show_template never
    // divides by zero.
    if (p_.height <= 0)
        p_.height = default_side;
    if (p_.width <= 0)
        p_.width = default_side;
    // The stored radius only picks the kind. A radius of at least half the shorter side means
    // round, a smaller positive one means rounded, and zero or less keeps square. choose_shape at
    // the end then recomputes the radius, so 100 by 100 with radius 10 becomes rounded with radius
    // 20.
    if (p_.shape > 0)
        shape_kind_ = p_.shape * 2 >= std::min(p_.height, p_.width) ? shape_kind::round : shape_kind::rounded;

    auto* root = new QVBoxLayout(this);
    root->setSpacing(12);
    auto* title = new QLabel(p_.name, this);
    title->setObjectName(QStringLiteral("lbl_name"));
    set_touch_role(title, "title");
    root->addWidget(title);

    auto* body = new QHBoxLayout;
    auto* form = new QFormLayout;
    form->setVerticalSpacing(12);
    edt_height_ = number_box("edt_height", p_.height);
    edt_width_ = number_box("edt_width", p_.width);
    edt_port_ = number_box("edt_port", p_.pos_port);
    form->addRow(QStringLiteral("Высота стола:"), edt_height_);
    form->addRow(QStringLiteral("Ширина стола:"), edt_width_);
    form->addRow(QStringLiteral("Порт подключения:"), edt_port_);
    auto* shapes = new QVBoxLayout;
    shapes->addWidget(shape_button("btn_shape_square", QStringLiteral("Прямоугольный"), shape_kind::square));
    shapes->addWidget(shape_button("btn_shape_rounded", QStringLiteral("Скругленный"), shape_kind::rounded));
    shapes->addWidget(shape_button("btn_shape_round", QStringLiteral("Круглый"), shape_kind::round));
    form->addRow(QStringLiteral("Форма стола:"), shapes);
    body->addLayout(form, 1);

    // The preview keeps the table's proportions inside a fixed square.
    pnl_preview_ = new QWidget(this);
    pnl_preview_->setObjectName(QStringLiteral("pnl_preview"));
    pnl_preview_->setFixedSize(preview_side, preview_side);
    btn_template_ = new QPushButton(QStringLiteral("Шаблон"), pnl_preview_);
    btn_template_->setObjectName(QStringLiteral("btn_template"));
    btn_template_->setFocusPolicy(Qt::NoFocus);
    body->addWidget(pnl_preview_, 0, Qt::AlignTop);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    auto* btn_save = new QPushButton(QStringLiteral("Сохранить"), this);
    btn_save->setObjectName(QStringLiteral("btn_save"));
    set_touch_role(btn_save, "primary");
    auto* btn_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    buttons->addStretch(1);
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_cancel);
    root->addLayout(buttons);
    connect(btn_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it needs btn_template_ and the shape buttons to exist; it checks the
    // matching button and draws the first preview.
    choose_shape(shape_kind_);
}

QLineEdit* TFM_OBJECT_SIZE::number_box(const char* name, int value)
{
    auto* box = new QLineEdit(QString::number(value), this);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);  // typed on the keypad that a tap opens
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setMinimumSize(160, 64);
    box->setFont(touch_font(20, true));
    // The dialog filters the box's events, so a tap reaches eventFilter and opens the keypad.
    box->installEventFilter(this);
    return box;
}

QPushButton* TFM_OBJECT_SIZE::shape_button(const char* name, const QString& text, shape_kind kind)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    set_touch_min_size(b, 220, 64);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    // The kind is kept as a property so choose_shape can tell the shape buttons apart from the
    // other child buttons and check the one that matches.
    b->setProperty("shape_kind", int(kind));
    connect(b, &QPushButton::clicked, this, [this, kind] { choose_shape(kind); });
    return b;
}

bool TFM_OBJECT_SIZE::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release on one of the three boxes is taken. It is consumed, so the read-only box does
    // not handle it any further.
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == edt_height_ || watched == edt_width_ || watched == edt_port_)) {
        type_into(static_cast<QLineEdit*>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFM_OBJECT_SIZE::type_into(QLineEdit* box)
{
    QString caption;
    QString what;
    // Both sides use the table limits; only the port, in the else branch, narrows to 0 through
    // max_relay_port.
    int min = min_table_side;
    int max = max_table_side;
    if (box == edt_height_) {
        caption = QStringLiteral("Введите высоту стола");
        what = QStringLiteral("Высота стола");
    } else if (box == edt_width_) {
        caption = QStringLiteral("Введите ширину стола");
        what = QStringLiteral("Ширина стола");
    } else {
        caption = QStringLiteral("Введите порт подключения");
        what = QStringLiteral("Порт подключения");
        min = 0;
        max = max_relay_port;
    }
    const QString typed = ask_keyboard_input(box->text(), false, caption).trimmed();
    if (typed == box->text())
        return;  // cancelled or unchanged
    const std::optional<int> value = typed_number(typed, min, max, what);
    if (!value)
        return;
    // Written back only after typed_number accepts the entry, so a rejected entry leaves both the
    // box and p_ as they were.
    box->setText(QString::number(*value));
    if (box == edt_height_)
        p_.height = *value;
    else if (box == edt_width_)
        p_.width = *value;
    else
        p_.pos_port = *value;
    choose_shape(shape_kind_);  // a round table stays round at its new size
}

void TFM_OBJECT_SIZE::choose_shape(shape_kind kind)
{
    shape_kind_ = kind;
    switch (kind) {
    case shape_kind::square:
        p_.shape = 0;
        break;
    case shape_kind::rounded:
        // The corner is 20 pixels but never more than half the shorter side: 100 by 30 gives
        // min(20, 15) = 15.
        p_.shape = std::min(rounded_corner, std::min(p_.height, p_.width) / 2);
        break;
    case shape_kind::round:
        // Half the shorter side, so 100 by 60 gives 30 and a wide table is drawn with fully
        // rounded ends.
        p_.shape = std::min(p_.height, p_.width) / 2;
        break;
    }
    // Buttons without the property, such as save, cancel and the preview, are skipped. Only the
    // button whose stored kind matches ends up checked.
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("shape_kind").isValid())
            b->setChecked(b->property("shape_kind").toInt() == int(kind));
    show_template();
}

void TFM_OBJECT_SIZE::show_template()
{
    // The longer side is scaled to the preview, and smaller tables are never enlarged. For
    // example, a width of 400 and a height of 100 give a scale of 0.55, so the button is 220 by 55
    // and placed at (0, 82).
    const double scale = std::min(1.0, double(preview_side) / std::max(p_.height, p_.width));
    // At least one pixel each way, so a very thin table still leaves a visible button.
    const int w = std::max(1, int(p_.width * scale));
    const int h = std::max(1, int(p_.height * scale));
    btn_template_->setGeometry((preview_side - w) / 2, (preview_side - h) / 2, w, h);
    // The radius is scaled along with the sides. Minimum sizes and padding are zeroed so the style
    // cannot grow the button past the computed geometry.
    btn_template_->setStyleSheet(
        QStringLiteral("QPushButton { background: #fff8dc; color: black; border: 2px solid #00a000; border-radius: %1px;"
                       " min-width: 0px; min-height: 0px; padding: 0px; }")
            .arg(int(p_.shape * scale)));
}
