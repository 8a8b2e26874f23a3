/*
 * Two dialogs over the action journal. TFM_JOURNAL builds the filter widgets (date, action type,
 * employee, text), passes their values to search_action_journal on the logs connection and lists
 * the resulting rows. A double click hands the matching entry of rows_ to TFM_LOG_SHOW, which
 * shows its time and full text. Employee names are read once from s_employee in the constructor
 * and cached in employee_names_ for the list. The grid shows each row flattened to one line while
 * rows_ keeps the original text, so grid row i must stay the same record as rows_[i].
 */
#include "app/journal_window.h"

#include "core/clock.h"
#include "core/prompts.h"
#include "data/db_base.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Item data of the "all" entries in the type and employee combos; search passes them to
// search_action_journal like any real type or id.
constexpr int every_type = -1;
constexpr int everybody = 0;

// The hour has no leading zero, so nine o'clock shows as 9:05:07 rather than 09:05:07.
QString row_time_text(const QDateTime& dt) { return dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss")); }

QPushButton* make_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

TFM_JOURNAL::TFM_JOURNAL(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_JOURNAL"));
    setWindowTitle(QStringLiteral("Журнал действий"));
    resize(1000, 700);

    cmb_log_type_ = new QComboBox(this);
    cmb_log_type_->setObjectName(QStringLiteral("cmb_log_type"));
    cmb_log_type_->addItem(QStringLiteral("Все действия"), every_type);
    // The item data of each type is its index in action_log_type_names, so the order of that list
    // fixes the type numbers sent to the search.
    const QStringList& types = action_log_type_names();
    for (int type = 0; type < types.size(); ++type)
        cmb_log_type_->addItem(types[type], type);

    // Starts on today's date as given by the program clock, current_time.
    dt_log_date_ = new QDateEdit(current_time().date(), this);
    dt_log_date_->setObjectName(QStringLiteral("dt_log_date"));
    dt_log_date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dt_log_date_->setCalendarPopup(true);

    cmb_log_employee_ = new QComboBox(this);
    cmb_log_employee_->setObjectName(QStringLiteral("cmb_log_employee"));
    // Must come after cmb_log_employee_ is created, because fill_employees adds its items to it
    // and fills employee_names_.
    fill_employees();

    edt_log_search_ = new QLineEdit(this);
    edt_log_search_->setObjectName(QStringLiteral("edt_log_search"));
    edt_log_search_->setPlaceholderText(QStringLiteral("Текст"));
    connect(edt_log_search_, &QLineEdit::returnPressed, this, &TFM_JOURNAL::search);
    // A touch screen has no keyboard of its own.
    auto* btn_keyboard = make_button(QStringLiteral("btn_log_keyboard"), QStringLiteral("Клавиатура"), this);
    connect(btn_keyboard, &QPushButton::clicked, this, [this] {
        const QString typed = ask_virtual_keyboard();
        if (!typed.isEmpty())
            edt_log_search_->setText(typed);
    });
    auto* btn_search = make_button(QStringLiteral("btn_log_search"), QStringLiteral("Найти"), this);
    btn_search->setProperty("role", QStringLiteral("primary"));
    connect(btn_search, &QPushButton::clicked, this, &TFM_JOURNAL::search);

    // Two rows, so that every filter keeps a touch-sized width on a 1024-pixel screen.
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Дата:"), this));
    filters->addWidget(dt_log_date_);
    filters->addWidget(cmb_log_type_, 1);
    filters->addWidget(cmb_log_employee_, 1);
    auto* text_filter = new QHBoxLayout;
    text_filter->addWidget(edt_log_search_, 1);
    text_filter->addWidget(btn_keyboard);
    text_filter->addWidget(btn_search);

    grid_log_ = new QTableWidget(0, 3, this);
    grid_log_->setObjectName(QStringLiteral("grid_log"));
    grid_log_->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Сотрудник"), QStringLiteral("Действие")});
    grid_log_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_log_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_log_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_log_->verticalHeader()->hide();
    grid_log_->horizontalHeader()->setStretchLastSection(true);
    connect(grid_log_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { show_row(row); });

    auto* btn_close = make_button(QStringLiteral("btn_close"), QStringLiteral("Закрыть"), this);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Двойное нажатие на строку показывает её полностью"), this), 1);
    bottom->addWidget(btn_close);

    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addLayout(text_filter);
    root->addWidget(grid_log_, 1);
    root->addLayout(bottom);
}

void TFM_JOURNAL::fill_employees()
{
    cmb_log_employee_->addItem(QStringLiteral("Все сотрудники"), everybody);
    // The journal keeps employee ids only; their names are in the local database.
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    // If the query fails, only the "all" entry remains, and search later shows employees by
    // number.
    if (!q.exec(QStringLiteral("SELECT id,name FROM s_employee ORDER BY name")))
        return;
    while (q.next()) {
        const int id = q.value(0).toInt();
        employee_names_.insert(id, q.value(1).toString());
        cmb_log_employee_->addItem(q.value(1).toString(), id);
    }
}

void TFM_JOURNAL::search()
{
    QString error;
    // The combos' currentData are the ints stored when their items were added: every_type or a
    // type index, and everybody or an employee id.
    rows_ = search_action_journal(TDM_BASE::instance().dbLogs(), cmb_log_type_->currentData().toInt(),
                                  dt_log_date_->date(), cmb_log_employee_->currentData().toInt(),
                                  edt_log_search_->text(), error);
    // The grid is emptied before the error check, so a failed search leaves an empty list instead
    // of rows from the previous search; rows_ has already been replaced.
    grid_log_->setRowCount(0);
    if (!error.isEmpty()) {
        show_message(error);
        return;
    }
    grid_log_->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const ActionJournalRow& r = rows_[i];
        // Userid 0 leaves the cell blank; an id missing from employee_names_ shows as "№" plus the
        // id, so 17 becomes "№17".
        const QString employee = r.userid == 0 ? QString()
                                               : employee_names_.value(r.userid, QStringLiteral("№") + QString::number(r.userid));
        // One line per row in the list; the whole text is one double click away.
        QString text = r.text;
        // Only CR LF pairs are replaced, so "a\r\nb" shows as "a b".
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        grid_log_->setItem(i, 0, new QTableWidgetItem(row_time_text(r.dt)));
        grid_log_->setItem(i, 1, new QTableWidgetItem(employee));
        grid_log_->setItem(i, 2, new QTableWidgetItem(text));
    }
    // The third column stretches to the remaining width, so only the time and employee columns are
    // fitted to their contents.
    grid_log_->resizeColumnToContents(0);
    grid_log_->resizeColumnToContents(1);
}

void TFM_JOURNAL::show_row(int row)
{
    // Guards the index into rows_, which is what the full view reads from.
    if (row < 0 || row >= rows_.size())
        return;
    // Modal: exec blocks until the row window closes, and the window is destroyed when this method
    // returns.
    TFM_LOG_SHOW window(rows_[row], this);
    window.exec();
}

TFM_LOG_SHOW::TFM_LOG_SHOW(const ActionJournalRow& row, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_LOG_SHOW"));
    setWindowTitle(QStringLiteral("Журнал действий"));
    resize(800, 600);
    edt_row_text_ = new QPlainTextEdit(this);
    edt_row_text_->setObjectName(QStringLiteral("Memo1"));
    edt_row_text_->setReadOnly(true);
    // row is const, so its text is copied before replace turns each CR LF into a single line break
    // for the editor.
    edt_row_text_->setPlainText(row_time_text(row.dt) + QLatin1Char('\n') + QString(row.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* btn_close = make_button(QStringLiteral("btn_close"), QStringLiteral("Закрыть"), this);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* root = new QVBoxLayout(this);
    root->addWidget(edt_row_text_, 1);
    root->addWidget(btn_close, 0, Qt::AlignRight);
}
