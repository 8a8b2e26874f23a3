#pragma once

#include "data/action_journal.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// The action journal of this workstation, for its owner and support staff: who refused, deleted,
// unlocked or paid what and when, found by day, type, employee and text. Opened from the local
// settings; a double click on a row shows it in full.
class TFM_JOURNAL : public QDialog {
    Q_OBJECT
public:
    explicit TFM_JOURNAL(QWidget* parent = nullptr);

    // Lists the rows that match the filters ("Найти"); a failure is shown with its statement.
    void search();
    // Opens the row of the list in TFM_LOG_SHOW.
    void show_row(int row);

private:
    void fill_employees();

    QComboBox* cmb_log_type_ = nullptr;
    QDateEdit* dt_log_date_ = nullptr;
    QComboBox* cmb_log_employee_ = nullptr;
    QLineEdit* edt_log_search_ = nullptr;
    QTableWidget* grid_log_ = nullptr;
    QHash<int, QString> employee_names_;
    QList<ActionJournalRow> rows_;
};

// One journal row in full: its date and time, a line break and its text, read only.
class TFM_LOG_SHOW : public QDialog {
    Q_OBJECT
public:
    TFM_LOG_SHOW(const ActionJournalRow& row, QWidget* parent = nullptr);

private:
    QPlainTextEdit* edt_row_text_ = nullptr;  // "Memo1"
};
