/*
 * Presents the sales order's lines to Qt views as a seven-column table without owning or copying
 * them. It keeps a reference to the order's list, builds each cell's text on demand in cell_text,
 * and chooses font and alignment in data. The owner must wrap every append, removal or rebuild in
 * the matching begin_/end_ pair, and call lines_recalculated after values of existing lines
 * change; otherwise views read rows that are not there or keep stale text.
 */
#include "sales_ui/order_grid_model.h"

#include "core/money.h"
#include "ui/touch_style.h"

#include <algorithm>

namespace {

// Price or sum cells above this value are drawn in small_font_ so that long numbers fit their
// column.
constexpr double large_amount = 999999;
constexpr int large_amount_font = 7;
// The configured sizes were chosen for desktop monitors; at a till the grid is read from arm's
// length, so it is never drawn smaller than this.
constexpr int min_readable_font = 12;
// small_font_ is built from max(large_amount_font, this), so it is always 10 points, while font_
// is never below 12.
constexpr int min_readable_small_font = 10;

}  // namespace

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3", not
// 0.30000000000000004.
QString general_number(double value) { return QString::number(value, 'g', 15); }

OrderGridModel::OrderGridModel(const order_table_type& lines, QObject* parent)
    : QAbstractTableModel(parent), lines_(lines)
{
    // Builds both fonts before any view asks for them; the 10 requested here becomes max(10, 12) =
    // 12 points.
    set_font_size(10);
}

int OrderGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }
int OrderGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

QString OrderGridModel::cell_text(int row, int column) const
{
    const order_table_struct& l = lines_.at(row);
    switch (column) {
    case col_no:
        return QString::number(row + 1);
    case col_name:
        return l.item_name;
    case col_count:
        return general_number(l.count);
    case col_price:
        return general_number(l.price);
    case col_sum:
        return general_number(l.sum);
    case col_status:
        return l.status == 0 ? QStringLiteral("*") : QString();
    case col_discount:
        return QString::number(l.discount_percent) + QStringLiteral("% : ") + general_number(round_money(l.discount_sum))
             + QLatin1Char('\n') + QString::number(l.service_percent) + QStringLiteral("% : ")
             + general_number(round_money(l.service_sum));
    default:
        return {};
    }
}

QVariant OrderGridModel::data(const QModelIndex& index, int role) const
{
    // The row check keeps lines_.at from being reached with an index past the end of the
    // referenced list.
    if (!index.isValid() || index.row() >= lines_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell_text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return index.column() == col_name ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::FontRole: {
        const order_table_struct& l = lines_.at(index.row());
        // Example: a sum of 1500000 exceeds 999999, so only that cell uses small_font_; the other
        // cells of the row keep font_.
        const bool large = (index.column() == col_price && l.price > large_amount)
                        || (index.column() == col_sum && l.sum > large_amount);
        return large ? small_font_ : font_;
    }
    default:
        return {};
    }
}

QVariant OrderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[column_count] = {"№", "Наименование", "Кол-во", "Цена", "Сумма", "Ст", "Скидка\nСервис"};
    if (orientation != Qt::Horizontal || section < 0 || section >= column_count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(captions[section]);
    return {};
}

void OrderGridModel::set_font_size(int points)
{
    // A zero or negative size falls back to 10, and anything smaller is raised to
    // min_readable_font: 8 becomes 12, 14 stays 14.
    font_ = touch_font(std::max(points > 0 ? points : 10, min_readable_font));
    small_font_ = touch_font(std::max(large_amount_font, min_readable_small_font));
    if (!lines_.isEmpty())
        lines_recalculated();
}

void OrderGridModel::begin_append()
{
    // Called before the line is pushed, so the current size is the index the new row will get.
    const int row = int(lines_.size());
    beginInsertRows({}, row, row);
}

void OrderGridModel::end_append() { endInsertRows(); }

void OrderGridModel::begin_remove(int row) { beginRemoveRows({}, row, row); }
void OrderGridModel::end_remove() { endRemoveRows(); }

void OrderGridModel::begin_reset() { beginResetModel(); }
void OrderGridModel::end_reset() { endResetModel(); }

void OrderGridModel::lines_recalculated()
{
    // The empty guard avoids index(-1, …). One signal covers every cell because a recalculation
    // can change sums in any row.
    if (!lines_.isEmpty())
        emit dataChanged(index(0, 0), index(int(lines_.size()) - 1, column_count - 1));
}
