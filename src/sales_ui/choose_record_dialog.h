#pragma once

#include "sales/record_set.h"

#include <QDialog>

class QTableWidget;

// The pick list over rows read elsewhere (prepared notes, price types, units): one to three of
// their columns in a grid, "Принять" and "Отмена". The dialog is given the rows and the columns to
// show; it never reads the database.
class TFM_MULTIPLE_CHOOSE_DISC_ITEM final : public QDialog {
    Q_OBJECT
public:
    TFM_MULTIPLE_CHOOSE_DISC_ITEM(const record_set& data, const record_columns& columns, QWidget* parent = nullptr);

    // The row selected in the grid, -1 when none.
    int current_row() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void size_columns();

    record_columns columns_;
    QTableWidget* grid_ = nullptr;
};

// Lets the cashier pick one row: true with data.current at the chosen row, false when cancelled.
// A single discount scheme or a single prepared note is taken without asking.
bool choose_record(record_set& data, const record_columns& columns, QWidget* parent = nullptr);
