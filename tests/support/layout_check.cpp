/*
 * Walks the widget tree of a shown window and collects its visible controls, each with its
 * rectangle in window coordinates and the room its enclosing panels leave it. Each control is then
 * checked three ways: whether it has an empty or out-of-room rectangle, whether its text needs
 * more space than its style gives it, and whether it overlaps another control. The room shrinks as
 * collect goes down, by intersecting each panel's rectangle with its parent's room. A scroll area
 * switches the room to its viewport and marks what lies inside as scrolled, which loosens the
 * bounds check and leaves those controls out of the overlap check.
 */
#include "support/layout_check.h"

#include "ui/touch_style.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

// Rounding of fractional font metrics; a caption one pixel over still reads whole.
constexpr int slack = 1;

// One record per control that collect finds; layout_faults reads only these.
struct Control {
    QWidget* widget;
    QRect rect;       // in the window's coordinates
    QRect room;       // the part of the window its panels leave it
    bool scrolled;    // inside a scrolled view: may lie below the fold
    bool overlay;     // lies over other controls on purpose
};

// A nameless control is told apart by the nearest named panel that holds it.
QString name_of(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QString kind = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return p->objectName() + QLatin1Char('/') + kind;
    return kind;
}

QString text_of(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString size_text(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// A label needs text or a pixmap to count. All other kinds in the list count whatever they hold.
bool is_control(const QWidget* w)
{
    // An empty label shows nothing: nothing of it can be cut or covered.
    if (const auto* l = qobject_cast<const QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull())
        return false;
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QProgressBar*>(w)
           || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// Controls that draw their own insides (a grid's header and scroll bars, a combo box's field, a
// tab bar's scroll arrows) are looked at from outside only. A scroll area that holds a panel of
// ordinary controls is looked into.
bool is_compound(const QWidget* w)
{
    // QScrollArea is itself a QAbstractScrollArea, so it has to be excluded before the general
    // test below.
    if (qobject_cast<const QScrollArea*>(w))
        return false;
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The text as drawn: "&" marks a shortcut and is not shown, "&&" is one "&".
QString shown(QString text)
{
    // Each "&&" is parked as character 1 while the single "&" marks are removed, then turned back
    // into "&". For example, "Save && &Quit" becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

QSize text_size(const QFontMetrics& fm, const QString& text)
{
    return fm.size(Qt::TextExpandTabs, text);
}

// Windows and hidden widgets are skipped along with everything under them, because there is no
// recursion into them. Compound controls are recorded but not entered.
void collect(QWidget* parent, QWidget* window, const QRect& room, bool scrolled, bool overlay, QList<Control>& out)
{
    for (QObject* object : parent->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        const bool lies_over = overlay || w->property(touch_overlay_property).toBool();
        if (is_control(w))
            out.append({w, rect, room, scrolled, lies_over});
        if (is_compound(w))
            continue;
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // Inside a scroll area the room becomes its viewport, clipped to the current room, and
            // every control below it is marked scrolled.
            const QRect view(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
            if (area->widget() && !area->widget()->isHidden())
                collect(area->widget(), window, view & room, true, lies_over, out);
            continue;
        }
        // A plain panel passes on its own rectangle clipped to the room. For example, a child that
        // sticks out past its panel's right edge is then reported.
        collect(w, window, rect & room, scrolled, lies_over, out);
    }
}

// The room is the style's contents rectangle for this button. An icon adds its width plus 4 px,
// and the height is whichever is taller, text or icon. For example, 120 px of text with a 24 px
// icon in a 140 px room needs 148, which is more than 141, so it is a fault. An eliding button
// skips only the width test.
QString check_button(QPushButton* b)
{
    const QString text = shown(b->text());
    if (text.isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(b);
    // The style gets the raw text with its "&" marks, while the measurement uses the text as
    // shown.
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    option.features = b->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    QSize need = text_size(b->fontMetrics(), text);
    if (!b->icon().isNull())
        need = QSize(need.width() + b->iconSize().width() + 4, std::max(need.height(), b->iconSize().height()));
    const bool elides = b->property(touch_elides_property).toBool();
    if ((!elides && need.width() > room.width() + slack) || need.height() > room.height() + slack)
        return QStringLiteral("caption \"%1\" needs %2, the button leaves it %3").arg(text, size_text(need), size_text(room.size()));
    return {};
}

QString check_box(QAbstractButton* b, QStyle::SubElement contents)
{
    const QString text = shown(b->text());
    if (text.isEmpty())
        return {};
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const QRect room = b->style()->subElementRect(contents, &option, b);
    const QSize need = text_size(b->fontMetrics(), text);
    if (need.width() > room.width() + slack || need.height() > room.height() + slack)
        return QStringLiteral("caption \"%1\" needs %2, the control leaves it %3").arg(text, size_text(need), size_text(room.size()));
    return {};
}

QString check_label(QLabel* l)
{
    if (l->text().isEmpty())
        return {};
    // The label's margin is taken off all four sides of its contents rectangle.
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // AutoText is treated as rich whenever Qt::mightBeRichText says so, the same test QLabel
    // applies.
    const bool rich = l->textFormat() == Qt::RichText
                      || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    QSize need;
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        // Fixing the width makes the document wrap, so the measured height is what a wrapped label
        // needs. Unwrapped rich text keeps its natural width.
        if (l->wordWrap())
            doc.setTextWidth(room.width());
        need = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    } else if (l->wordWrap()) {
        // The tall rectangle leaves only the width to limit the wrapping, so the height that comes
        // back is the full wrapped height.
        const QRect wrapped = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                             Qt::TextWordWrap | Qt::TextExpandTabs, l->text());
        need = wrapped.size();
    } else {
        need = text_size(l->fontMetrics(), shown(l->text()));
    }
    // An eliding label still has its height checked.
    if (l->property(touch_elides_property).toBool())
        need.setWidth(0);
    if (need.width() > room.width() + slack || need.height() > room.height() + slack) {
        // The text in the message is cut to 40 characters plus "…" so that one fault stays one
        // short line.
        QString text = l->text().simplified();
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("…");
        return QStringLiteral("text \"%1\" needs %2, the label leaves it %3").arg(text, size_text(need), size_text(room.size()));
    }
    return {};
}

QString check_line_edit(QLineEdit* e)
{
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->rect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect frame = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QMargins margins = e->textMargins();
    // The room is the style's contents rectangle, less the field's text margins, less 2 px on each
    // side.
    const QRect room = frame.marginsRemoved(margins).adjusted(2, 0, -2, 0);  // the field's own side margin
    // What the field shows without being typed into: its hint, or a value it only displays.
    const QString text = e->text().isEmpty() ? e->placeholderText() : (e->isReadOnly() ? e->displayText() : QString());
    const QSize need(text.isEmpty() ? 0 : e->fontMetrics().horizontalAdvance(text), e->fontMetrics().height());
    if (need.width() > room.width() + slack || need.height() > room.height() + slack)
        return QStringLiteral("text \"%1\" needs %2, the field leaves it %3").arg(text, size_text(need), size_text(room.size()));
    return {};
}

QString check_combo_box(QComboBox* c)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    option.frame = c->hasFrame();
    option.currentText = c->currentText();
    option.subControls = QStyle::SC_All;
    // The edit-field sub-control leaves out the drop-down arrow, so the current text is measured
    // against what is left.
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
    const QSize need = text_size(c->fontMetrics(), c->currentText());
    if (need.width() > room.width() + slack || need.height() > room.height() + slack)
        return QStringLiteral("choice \"%1\" needs %2, the box leaves it %3").arg(c->currentText(), size_text(need), size_text(room.size()));
    return {};
}

QString check_tab_bar(QTabBar* t)
{
    // Each tab must lie inside the bar. Width is compared only when the bar does not elide, and
    // the first fault found ends the check.
    for (int i = 0; i < t->count(); ++i) {
        const QRect tab = t->tabRect(i);
        if (!t->rect().contains(tab))
            return QStringLiteral("tab \"%1\" %2 lies outside its bar").arg(t->tabText(i), text_of(tab));
        if (t->elideMode() != Qt::ElideNone)
            continue;
        const int need = t->fontMetrics().horizontalAdvance(shown(t->tabText(i)));
        if (need > tab.width() + slack)
            return QStringLiteral("tab \"%1\" needs %2 px, has %3").arg(t->tabText(i)).arg(need).arg(tab.width());
    }
    return {};
}

// Only these kinds of widget get a text check. Other buttons, progress bars and scrolled views get
// an empty result and are checked only for position and overlap.
QString check_text(QWidget* w)
{
    if (auto* b = qobject_cast<QPushButton*>(w))
        return check_button(b);
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return check_box(b, QStyle::SE_CheckBoxContents);
    if (auto* b = qobject_cast<QRadioButton*>(w))
        return check_box(b, QStyle::SE_RadioButtonContents);
    if (auto* l = qobject_cast<QLabel*>(w))
        return check_label(l);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return check_line_edit(e);
    if (auto* c = qobject_cast<QComboBox*>(w))
        return check_combo_box(c);
    if (auto* t = qobject_cast<QTabBar*>(w))
        return check_tab_bar(t);
    return {};
}

// For example, a control at y 900 in a scrolled view whose room ends at y 600 passes, but one that
// goes past the view's right edge does not.
bool within(const Control& c)
{
    if (!c.scrolled)
        return c.room.contains(c.rect);
    // Below the fold is fine in a scrolled view; beyond its sides is not.
    return c.rect.left() >= c.room.left() && c.rect.right() <= c.room.right();
}

}  // namespace

QStringList layout_faults(QWidget* window)
{
    QList<Control> controls;
    collect(window, window, window->rect(), false, false, controls);
    QStringList faults;
    for (const Control& c : controls) {
        // An empty rectangle is reported instead of a bounds check, and the text check still runs
        // for it.
        if (c.rect.isEmpty())
            faults << name_of(c.widget) + QStringLiteral(" has no room: ") + text_of(c.rect);
        else if (!within(c))
            faults << name_of(c.widget) + QStringLiteral(" ") + text_of(c.rect) + QStringLiteral(" lies outside ")
                          + text_of(c.room);
        if (const QString fault = check_text(c.widget); !fault.isEmpty())
            faults << name_of(c.widget) + QStringLiteral(": ") + fault;
    }
    // Every pair is looked at once, with j after i. Scrolled and overlay controls are skipped, as
    // are pairs where one widget holds the other, such as a label inside its panel. QRect::right()
    // is left+width-1, so two buttons placed edge to edge at x 0 width 100 and x 100 do not count
    // as overlapping.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const Control& a = controls.at(i);
        if (a.scrolled || a.overlay)
            continue;
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const Control& b = controls.at(j);
            if (b.scrolled || b.overlay || a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            if (a.rect.intersects(b.rect))
                faults << name_of(a.widget) + QStringLiteral(" ") + text_of(a.rect) + QStringLiteral(" overlaps ")
                              + name_of(b.widget) + QStringLiteral(" ") + text_of(b.rect);
        }
    }
    return faults;
}
