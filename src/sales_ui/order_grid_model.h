#pragma once

#include "sales/order_model.h"

#include <QAbstractTableModel>
#include <QFont>

// The order grid of the sales window as a table model over the order's lines: number, name,
// quantity, price, sum, "*" for a line not yet saved, and discount / service. The lines belong to
// the sales order; it tells the model what changed, so the grid redraws only what it must.
class OrderGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { col_no, col_name, col_count, col_price, col_sum, col_status, col_discount, column_count };

    explicit OrderGridModel(const order_table_type& lines, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of one cell as the cashier sees it.
    QString cell_text(int row, int column) const;
    // Cell font size (local setting sales_quantity_size, 10 when unset); large amounts get 7.
    void set_font_size(int points);

    // The order wraps each change of its lines in these, as views expect.
    void begin_append();           // one line is about to be added at the end
    void end_append();
    void begin_remove(int row);
    void end_remove();
    void begin_reset();            // another order, or the lines are rebuilt
    void end_reset();
    void lines_recalculated();     // sums of the existing lines may have changed

private:
    const order_table_type& lines_;
    QFont font_;
    QFont small_font_;
};

// A number written in general notation: 2 -> "2", 0.45 -> "0.45", 1234.5 -> "1234.5".
QString general_number(double value);
