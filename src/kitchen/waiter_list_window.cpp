/*
 * Runs the waiter's order list: a clock bar, a table of the waiter's open orders of the shift, and
 * buttons for the extended mode, a new order, viewing the selected order and leaving. fill_list
 * reads the orders through read_waiter_orders with the current options and redraws the table. It
 * runs on every showing, on each mode switch, and after each return from the sales window unless
 * that window asked to close the list. Keys are registered under waiter_form for the window's
 * lifetime and passed to the key table. The sales window is reached through a replaceable opener.
 */
#include "kitchen/waiter_list_window.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "sales_ui/open_sales_window.h"
#include "ui/key_bindings.h"
#include "ui/touch_style.h"
#include "ui/window_mode.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString key_form = QStringLiteral("waiter_form");
enum Column { col_status, col_number, col_table, col_total, col_client, col_dishes, column_count };

// A function-local static, so set_sales_opener and open_sales share one opener across all
// instances; an empty opener means the program's own sales window.
TFM_OF::SalesOpener& opener_override()
{
    static TFM_OF::SalesOpener opener;
    return opener;
}

void open_sales(int mode, bool& close_interface, int order_id)
{
    // An empty std::function tests false, so clearing the opener falls back to open_sales_window.
    if (opener_override())
        opener_override()(mode, close_interface, order_id);
    else
        open_sales_window(mode, close_interface, order_id);
}

bool full_mode() { return get_option(QStringLiteral("of_full_mode"), QStringLiteral("0")) == QLatin1String("1"); }

// Cells can be selected but not edited. Text larger than 14 points is bold, as in the number and
// total columns.
QTableWidgetItem* cell(const QString& text, int points = 14)
{
    auto* item = new QTableWidgetItem(text);
    item->setFont(touch_font(points, points > 14));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

void TFM_OF::set_sales_opener(SalesOpener opener) { opener_override() = std::move(opener); }

TFM_OF::TFM_OF(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_OF"));
    setWindowTitle(QStringLiteral("Официант"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 8);
    auto* top = new QHBoxLayout;
    lbl_emp_ = new QLabel(this);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp"));
    lbl_time_ = new QLabel(this);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    for (QLabel* l : {lbl_emp_, lbl_time_})
        l->setFont(touch_font(14, true));
    top->addWidget(lbl_emp_, 1);
    top->addWidget(lbl_time_);
    root->addLayout(top);

    grid_ = new QTableWidget(0, column_count, this);
    grid_->setObjectName(QStringLiteral("grid_orders"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Статус"), QStringLiteral("#"), QStringLiteral("Стол"),
                                      QStringLiteral("Итого"), QStringLiteral("Клиент"), QStringLiteral("Товары")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setWordWrap(true);
    root->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btn_full_mode_ = new QPushButton(QStringLiteral("Расширенный режим"), this);
    btn_full_mode_->setObjectName(QStringLiteral("btn_full_mode"));
    btn_full_mode_->setCheckable(true);
    auto* btn_new = new QPushButton(QStringLiteral("Новый счет"), this);
    btn_new->setObjectName(QStringLiteral("btn_new_order_of"));
    btn_show_order_ = new QPushButton(QStringLiteral("Просмотр"), this);
    btn_show_order_->setObjectName(QStringLiteral("btn_show_order_of"));
    auto* btn_close = new QPushButton(QStringLiteral("Выход"), this);
    btn_close->setObjectName(QStringLiteral("btn_close_of"));
    for (QPushButton* b : {btn_full_mode_, btn_new, btn_show_order_, btn_close}) {
        b->setFont(touch_font(14, true));
        b->setMinimumHeight(64);
        b->setFocusPolicy(Qt::NoFocus);
        // The mode button gets a stretch factor of 3, against 2 for each of the other buttons.
        buttons->addWidget(b, b == btn_full_mode_ ? 3 : 2);  // the longest caption
    }
    root->addLayout(buttons);
    // The option is written before fill_list runs, and fill_list reads it back to set the button's
    // check.
    connect(btn_full_mode_, &QPushButton::clicked, this, [this](bool on) {
        set_option(QStringLiteral("of_full_mode"), on ? QStringLiteral("1") : QStringLiteral("0"));
        fill_list();
    });
    connect(btn_new, &QPushButton::clicked, this, &TFM_OF::btn_new_order_ofClick);
    connect(btn_show_order_, &QPushButton::clicked, this, &TFM_OF::btn_show_order_ofClick);
    connect(btn_close, &QPushButton::clicked, this, &TFM_OF::btn_close_ofClick);

    // The clock ticks every second from construction, whether or not the window is shown.
    tmr_clock_.setInterval(1000);
    connect(&tmr_clock_, &QTimer::timeout, this, &TFM_OF::show_time);
    tmr_clock_.start();
    register_key_binding_window(key_form, this);
}

TFM_OF::~TFM_OF() { unregister_key_binding_window(key_form); }

void TFM_OF::show_time() { lbl_time_->setText(current_time().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))); }

void TFM_OF::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The employee name and the list are taken again on each showing, so a new login or new orders
    // appear when the list reopens.
    lbl_emp_->setText(QStringLiteral("Сотрудник: ") + app_state.employee_name);
    show_time();
    fill_list();
}

void TFM_OF::fill_list()
{
    waiter_list_query q;
    q.change_id = get_change_id();
    q.employee_id = app_state.employee_id;
    q.with_dishes = full_mode();
    // Kitchen marks come from a local setting, unlike the mode option, which is read with
    // get_option.
    q.kitchen_marks = get_local_setting(QStringLiteral("more_data_in_of")) == QLatin1String("1");
    btn_full_mode_->setChecked(q.with_dishes);
    const QString error = read_waiter_orders(TDM_BASE::instance().dbConnect(), q, rows_);
    // On a failed read rows_ keeps its previous content, so after the log entry the table is
    // redrawn from the last good list.
    if (!error.isEmpty())
        add_log(QStringLiteral("Официант: список счетов не прочитан: ") + error);
    grid_->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        const waiter_order_row& r = rows_[i];
        grid_->setItem(i, col_status, cell(r.status));
        grid_->setItem(i, col_number, cell(r.idout, 22));
        grid_->setItem(i, col_table, cell(r.table_name));
        grid_->setItem(i, col_total, cell(QString::number(r.total_sum, 'f', 2), 22));
        grid_->setItem(i, col_client, cell(r.client_name));
        // The dish text is rich text, so each row gets its own QLabel. Mouse events pass through
        // the label, so a tap still selects the row.
        auto* dishes = new QLabel(r.dishes_html, grid_);
        dishes->setTextFormat(Qt::RichText);
        dishes->setWordWrap(true);
        dishes->setFont(touch_font(12));
        dishes->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid_->setCellWidget(i, col_dishes, dishes);
    }
    grid_->resizeRowsToContents();
    // The first row is selected so that Просмотр opens an order without a tap; on an empty list
    // that button is disabled.
    if (!rows_.isEmpty())
        grid_->selectRow(0);
    btn_show_order_->setEnabled(!rows_.isEmpty());
    fit_columns();
}

void TFM_OF::fit_columns()
{
    const int w = grid_->viewport()->width();
    // The fractions add up to the whole viewport width: 1200 pixels give 200, 100, 200, 200, 200
    // and 300.
    const int widths[column_count] = {w / 6, w / 12, w / 6, w / 6, w / 6, w / 4};
    for (int c = 0; c < column_count; ++c)
        grid_->setColumnWidth(c, widths[c]);
}

void TFM_OF::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fit_columns();
}

void TFM_OF::keyPressEvent(QKeyEvent* event)
{
    // Every key goes to the site's key table and no further: QDialog would close on Escape.
    event->accept();
    // A key with no code from windows_key_code (0) is dropped.
    if (const int code = windows_key_code(event->key()); code != 0)
        run_key_binding(key_form, code);
}

void TFM_OF::btn_close_ofClick() { reject(); }

// The new-order mode is passed with order id 0.
void TFM_OF::btn_new_order_ofClick() { open_sales(sales_mode_new, 0); }

void TFM_OF::btn_show_order_ofClick()
{
    const int row = grid_->currentRow();
    // Guards against no selection (row -1) and against a row index beyond rows_.
    if (row < 0 || row >= rows_.size())
        return;
    open_sales(sales_mode_show, rows_[row].order_id);
}

void TFM_OF::open_sales(int mode, int order_id)
{
    bool close_interface = false;
    ::open_sales(mode, close_interface, order_id);
    // The sales window can ask for the whole interface to close. Otherwise the list is read again
    // to show what changed.
    if (close_interface)
        reject();
    else
        fill_list();
}

void open_waiter_list()
{
    // One window for the run. If it is ever deleted, the QPointer reads null and a new window is
    // made.
    static QPointer<TFM_OF> window;
    if (!window)
        window = new TFM_OF;
    show_form(window, true);
}
