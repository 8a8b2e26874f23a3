/*
 * Small builders shared by the order-editing dialogs: a read-only table with single-row selection,
 * its filling from order lines, plus labels, buttons and a quantity prompt. fill_order_list keeps
 * the selected row across refills, so a dialog that reloads its lists keeps the cashier's place.
 */
#include "sales_ui/order_change_lists.h"

#include "core/formats.h"
#include "core/prompts.h"
#include "ui/touch_style.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

QTableWidget* make_order_list(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* list = new QTableWidget(0, int(headers.size()), parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalHeaderLabels(headers);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->setStyleSheet(QStringLiteral(
        "QTableWidget { background: white; alternate-background-color: rgb(228,228,228);"
        " gridline-color: rgb(192,192,192); selection-background-color: rgb(28,152,204); selection-color: white; }"));
    // The name takes what the numbers leave: half a touch screen shows every column.
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 1 is the name column; stretching it needs at least two columns.
    if (headers.size() > 1)
        list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setWordWrap(true);
    return list;
}

void fill_order_list(QTableWidget* list, const order_table_type& lines)
{
    // The selection is read before setRowCount changes the rows, and restored only if that index
    // still exists. For example, row 4 stays unselected once the list has shrunk to 3 rows.
    const int selected = selected_row(list);
    list->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const order_table_struct& l = lines.at(i);
        const QStringList cells = {QString::number(i + 1), l.item_name, general_number(l.price), general_number(l.count),
                                   general_number(l.sale_sum)};
        // Cells beyond the list's column count are dropped, so a list with fewer than five headers
        // still fills.
        for (int c = 0; c < cells.size() && c < list->columnCount(); ++c)
            list->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    if (selected >= 0 && selected < list->rowCount())
        list->selectRow(selected);
}

int selected_row(const QTableWidget* list)
{
    const QList<QTableWidgetItem*> items = list->selectedItems();
    // With whole-row selection, the row of the first selected item is the selected row.
    return items.isEmpty() ? -1 : items.first()->row();
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default and focus, a tapped button never becomes the dialog's Enter target.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    set_touch_min_size(b, 140, 56);
    return b;
}

double typed_quantity(const QString& caption, bool weighed)
{
    QString typed = ask_keyboard_input(QStringLiteral("0"), false, caption, weighed);
    // A decimal comma is accepted, so "1,5" becomes 1.5. Anything that does not parse gives 0,
    // which the callers refuse as a quantity.
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    return ok ? value : 0;
}
