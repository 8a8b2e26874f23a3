/*
 * Shows up to three fields of a record_set in a read-only, single-selection grid and hands back
 * the index of the row the cashier picks. The constructor fills every cell once from the data. It
 * hides the columns that have no field, and all but the first for price types. It preselects
 * data.current. size_columns runs again on every show and resize, because the column widths come
 * from the viewport width. choose_record skips the dialog for a lone discount scheme or note;
 * otherwise it runs the dialog modally and writes the chosen row back into data.current.
 */
#include "sales_ui/choose_record_dialog.h"

#include "ui/touch_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor odd_row(228, 228, 228);
const QColor selected_row(28, 152, 204);

// Doubles and floats always show two decimals, so 12.5 becomes "12.50"; every other type goes
// through QVariant::toString.
QString cell_text(const QVariant& v)
{
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::asprintf("%.2f", v.toDouble());
    return v.toString();
}

}  // namespace

TFM_MULTIPLE_CHOOSE_DISC_ITEM::TFM_MULTIPLE_CHOOSE_DISC_ITEM(const record_set& data, const record_columns& columns,
                                                             QWidget* parent)
    : QDialog(parent), columns_(columns)
{
    setObjectName(QStringLiteral("TFM_MULTIPLE_CHOOSE_DISC_ITEM"));
    setWindowTitle(QString());
    auto* v = new QVBoxLayout(this);

    // fields and headers line up with grid columns 0 to 2; an empty field leaves its whole column
    // blank.
    const QStringList fields{columns.first_field, columns.second_field, columns.third_field};
    const QStringList headers{columns.first_header, columns.second_header, columns.third_header};
    // Three columns are always created; the ones not needed are hidden below rather than left out.
    grid_ = new QTableWidget(int(data.rows.size()), 3, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels(headers);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(true);
    // Without a horizontal scrollbar, size_columns must fit the columns into the viewport width.
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setFont(touch_font(16));
    grid_->horizontalHeader()->setFont(touch_font(14, true));
    // The chosen row stands out in the accent colour with the highlight's text colour.
    grid_->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: %1; color: palette(highlighted-text); }")
                             .arg(selected_row.name()));
    for (int r = 0; r < data.rows.size(); ++r)
        for (int c = 0; c < 3; ++c) {
            // An empty field name gives an empty cell without reading the data at all.
            auto* item = new QTableWidgetItem(fields.at(c).isEmpty() ? QString() : cell_text(data.value(r, fields.at(c))));
            item->setTextAlignment(Qt::AlignCenter);
            // Record numbers count from 1: the first, third ... rows are grey.
            item->setBackground(r % 2 == 0 ? odd_row : QColor(Qt::white));
            grid_->setItem(r, c, item);
        }
    // When the first field is price_type_name, only the first column shows, whatever the second
    // and third fields hold.
    grid_->setColumnHidden(1, columns.second_field.isEmpty() || columns.first_field == QLatin1String("price_type_name"));
    grid_->setColumnHidden(2, columns.third_field.isEmpty() || columns.first_field == QLatin1String("price_type_name"));
    // data.current is clamped into range: 7 with 5 rows selects row 4, and -1 selects row 0. With
    // no rows nothing is selected, so only "Отмена" can close the dialog.
    if (!data.rows.isEmpty())
        grid_->selectRow(std::clamp(data.current, 0, int(data.rows.size()) - 1));
    v->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(QStringLiteral("Принять"), this);
    accept->setObjectName(QStringLiteral("btn_accept"));
    set_touch_role(accept, "primary");
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    set_touch_role(cancel, "danger");
    for (QPushButton* b : {accept, cancel}) {
        b->setFont(touch_font(16, true));
        b->setMinimumHeight(64);
        // Auto-default is off so Enter never presses a button; keyPressEvent handles Enter itself.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // Acceptance needs a selected row, so this button never ends the dialog Accepted with -1.
    connect(accept, &QPushButton::clicked, this, [this] {
        if (current_row() >= 0)
            QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The height starts at 200 and grows 56 per row, capped at 720: 3 rows give 368, and 10 rows
    // give 760, cut to 720.
    resize(640, std::min(720, 200 + 56 * int(data.rows.size())));
}

// Selection is single-row, so the first range's top row is the selected row.
int TFM_MULTIPLE_CHOOSE_DISC_ITEM::current_row() const
{
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

// Worked widths for a 600 px viewport: three fields give 200, 200 and 180; two fields give
// min(160, 200) = 160 to the second column and 440 to the first.
void TFM_MULTIPLE_CHOOSE_DISC_ITEM::size_columns()
{
    const int width = grid_->viewport()->width();
    if (columns_.first_field == QLatin1String("price_type_name")) {
        grid_->setColumnWidth(0, width - 40);
    } else if (!columns_.third_field.isEmpty()) {
        const int third = int(std::lround(width / 3.0));
        grid_->setColumnWidth(0, third);
        grid_->setColumnWidth(1, third);
        grid_->setColumnWidth(2, third - 20);
    } else if (!columns_.second_field.isEmpty()) {
        const int second = std::min(160, width / 3);
        grid_->setColumnWidth(0, width - second);
        grid_->setColumnWidth(1, second);
    } else {
        grid_->setColumnWidth(0, width);
    }
    // Row heights are recomputed only after the widths are set, because wrapped text needs more
    // lines in a narrower column.
    grid_->resizeRowsToContents();
    for (int r = 0; r < grid_->rowCount(); ++r)
        grid_->setRowHeight(r, std::max(grid_->rowHeight(r), 52));  // a finger's height at least
}

// The viewport width is only meaningful once the dialog is shown, so the first sizing happens here
// and not in the constructor.
void TFM_MULTIPLE_CHOOSE_DISC_ITEM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    size_columns();
}

void TFM_MULTIPLE_CHOOSE_DISC_ITEM::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    size_columns();
}

// Return and Enter accept only with a row selected; any other key, or Enter with nothing selected,
// gets QDialog's default handling.
void TFM_MULTIPLE_CHOOSE_DISC_ITEM::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current_row() >= 0) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The shortcut applies to exactly one row when the first field is discount_name or the first
// header is "Примечание"; it sets current to 0 without showing anything.
bool choose_record(record_set& data, const record_columns& columns, QWidget* parent)
{
    if (data.rows.size() == 1
        && (columns.first_field == QLatin1String("discount_name") || columns.first_header == QStringLiteral("Примечание"))) {
        data.current = 0;
        return true;
    }
    TFM_MULTIPLE_CHOOSE_DISC_ITEM dialog(data, columns, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // current_row is read before the dialog is destroyed at the end of this scope.
    data.current = dialog.current_row();
    return data.current >= 0;
}
