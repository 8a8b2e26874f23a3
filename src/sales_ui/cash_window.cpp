// The cash desk window and its list. The shift, the list and the order changes are read and
// written in src/sales (cash_desk.h); the money is taken by the payment there as well.
#include "sales_ui/cash_window.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/workplace_config.h"
#include "sales/customer_display.h"
#include "sales/fiscal_receipts.h"
#include "sales/order_reader.h"
#include "sales/order_store.h"
#include "sales_ui/open_sales_window.h"
#include "sales_ui/order_note_window.h"
#include "sales_ui/order_options_window.h"
#include "sales_ui/pay_window.h"
#include "sales_ui/payment_steps.h"
#include "sales_ui/select_employee_window.h"
#include "ui/action_access.h"
#include "ui/key_bindings.h"
#include "ui/touch_style.h"
#include "ui/window_mode.h"

#include <QColor>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString key_form = QStringLiteral("cash_form");

// The colours the cashiers know the desk by.
const QString colour_filter = QStringLiteral("#1C98CC");  // filter buttons, the selected row
const QString colour_filter_on = QStringLiteral("#46DE46");
const QString colour_open_shift = QStringLiteral("#3E883C");
const QString colour_close_shift = QStringLiteral("#B70A00");
const QString colour_off = QStringLiteral("#C0C0C0");

CashReportRunner& report_runner()
{
    static CashReportRunner runner;
    return runner;
}

TotalReportPrinter& total_report_printer()
{
    static TotalReportPrinter printer;
    return printer;
}

QString unavailable_text(const QString& function)
{
    return QStringLiteral("Функция \"") + function + QStringLiteral("\" пока недоступна на этом рабочем месте.");
}

// The fiscal side's answer to a report; without it the cashier is told the registrar cannot be
// reached from here.
QString run_report(const QString& name)
{
    if (!report_runner())
        return QStringLiteral("Отчеты фискального регистратора пока недоступны на этом рабочем месте.");
    const QString answer = report_runner()(name);
    // A registrar kind without reports answers nothing; the cashier still learns why none came.
    return answer.isEmpty() ? QStringLiteral("фискальный регистратор этого вида не печатает отчеты.") : answer;
}

void paint(QPushButton* b, const QString& colour)
{
    b->setProperty("colour", colour);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:#ffffff;border:1px solid %1;}").arg(colour));
}

}  // namespace

void set_cash_report_runner(CashReportRunner runner) { report_runner() = std::move(runner); }
void set_total_report_printer(TotalReportPrinter printer) { total_report_printer() = std::move(printer); }

// ---- the list ----

int CashOrdersModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int CashOrdersModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

QVariant CashOrdersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const shift_order_row& r = rows_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case col_status: return r.status;
        case col_number: return r.visible_id;
        case col_pay_name: return r.pay_name;
        case col_total: return QString::number(r.total_sum, 'f', 2);
        case col_table: return r.table_name;
        case col_employee: return r.emp_name;
        default: return {};
        }
    }
    // A paid order is green whether or not it was printed; an order nobody is responsible for
    // stands out in purple until someone is set.
    if (role == Qt::BackgroundRole) {
        if (index.column() == col_status && r.closed == 1)
            return QColor(0xC0, 0xDC, 0xC0);
        if (index.column() == col_status && r.printed == 1)
            return QColor(0xA6, 0xCA, 0xF0);
        if (index.column() == col_employee && r.employee_id == 0)
            return QColor(0x80, 0x00, 0x80);
    }
    if (role == Qt::ForegroundRole && index.column() == col_employee && r.employee_id == 0)
        return QColor(Qt::white);
    if (role == Qt::TextAlignmentRole && (index.column() == col_total || index.column() == col_number))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CashOrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Статус", "№", "Тип оплаты", "Итого", "Стол", "Сотрудник"};
    return section >= 0 && section < column_count ? QString::fromUtf8(titles[section]) : QVariant();
}

void CashOrdersModel::set_rows(shift_order_rows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// ---- the window ----

TFM_CASH::TFM_CASH(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_CASH"));
    setWindowTitle(QStringLiteral("Касса"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    root->setSpacing(8);
    root->addWidget(make_top_bar());

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    auto* list = new QVBoxLayout;
    list->setSpacing(8);
    auto* filters = new QHBoxLayout;
    btn_filter_not_payed_ = add_button("btn_filter_not_payed", QStringLiteral("Неоплаченные"));
    btn_filter_payed_ = add_button("btn_filter_payed", QStringLiteral("Оплаченные"));
    btn_filter_all_ = add_button("btn_filter_all", QStringLiteral("Все"));
    btn_filter_all_->setProperty("tag", 1);
    btn_filter_not_payed_->setProperty("tag", 0);
    btn_filter_payed_->setProperty("tag", -1);
    for (QPushButton* b : {btn_filter_not_payed_, btn_filter_payed_, btn_filter_all_}) {
        filters->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, b] { filter_btn_click(b); });
    }
    list->addLayout(filters);

    grid_cash_order_ = new QTableView(this);
    grid_cash_order_->setObjectName(QStringLiteral("grid_cash_order"));
    grid_cash_order_->setModel(&model_);
    grid_cash_order_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_cash_order_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_cash_order_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_cash_order_->verticalHeader()->hide();
    grid_cash_order_->verticalHeader()->setDefaultSectionSize(44);
    grid_cash_order_->setFont(touch_font(14));
    grid_cash_order_->setStyleSheet(QStringLiteral("QTableView{gridline-color:%1;selection-background-color:%2;"
                                                   "selection-color:#ffffff;}")
                                        .arg(colour_off, colour_filter));
    list->addWidget(grid_cash_order_, 1);
    list->addWidget(make_navigator());
    body->addLayout(list, 1);
    body->addWidget(make_buttons());
    root->addLayout(body, 1);

    connect(&tmr_time_cash_, &QTimer::timeout, this, &TFM_CASH::show_time);
    tmr_time_cash_.start(1000);
    tmr_update_orders_.setInterval(15000);
    connect(&tmr_update_orders_, &QTimer::timeout, this, &TFM_CASH::refresh_orders);
    show_time();
    paint_filters(btn_filter_not_payed_);
    register_key_binding_window(key_form, this);
    resize(1024, 768);
}

TFM_CASH::~TFM_CASH()
{
    unregister_key_binding_window(key_form);
    abandon_unpaid_sales();
}

void TFM_CASH::abandon_unpaid_sales()
{
    for (const sale_key& key : std::as_const(unpaid_sales_))
        if (!key.text.isEmpty())
            if (const QString warning = fiscal_receipts().sale_abandoned(key.text); !warning.isEmpty())
                show_message(warning);
    unpaid_sales_.clear();
}

QPushButton* TFM_CASH::add_button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget* TFM_CASH::make_top_bar()
{
    auto* bar = new QWidget(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    btn_total_report_ = add_button("btn_total_report", QStringLiteral("Итоговый отчет"));
    btn_x_report_ = add_button("btn_x_report", QStringLiteral("X-Report"));
    btn_another_reports_ = add_button("btn_another_reports", QStringLiteral("Другие отчеты"));
    btn_z_report_ = add_button("btn_z_report", QStringLiteral("Z-Report"));
    btn_z_report_->setToolTip(QStringLiteral("Только для WEB-Kassa"));
    btn_exit_ = add_button("btn_exit", QStringLiteral("Выход"));
    set_touch_role(btn_exit_, "danger");
    btn_chat_cash_ = add_button("btn_chat_cash", QStringLiteral("Чат"));
    btn_chat_cash_->hide();
    auto* reports = new QHBoxLayout;
    for (QPushButton* b : {btn_total_report_, btn_x_report_, btn_another_reports_, btn_z_report_})
        reports->addWidget(b);
    reports->addStretch(1);
    reports->addWidget(btn_chat_cash_);
    reports->addWidget(btn_exit_);
    grid->addLayout(reports, 0, 0, 1, 2);

    lbl_date_time_ = new QLabel(bar);
    lbl_date_time_->setObjectName(QStringLiteral("lbl_date_time"));
    lbl_date_time_->setFont(touch_font(16, true));
    lbl_time_cash_ = new QLabel(bar);
    lbl_time_cash_->setObjectName(QStringLiteral("lbl_time_cash"));
    lbl_time_cash_->setFont(touch_font(16, true));
    lbl_time_cash_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lbl_date_time_, 1, 0);
    grid->addWidget(lbl_time_cash_, 1, 1);
    grid->setColumnStretch(0, 1);

    connect(btn_total_report_, &QPushButton::clicked, this, &TFM_CASH::btn_total_reportClick);
    connect(btn_x_report_, &QPushButton::clicked, this, &TFM_CASH::btn_x_reportClick);
    connect(btn_z_report_, &QPushButton::clicked, this, &TFM_CASH::btn_z_reportClick);
    connect(btn_another_reports_, &QPushButton::clicked, this,
            [] { show_message(unavailable_text(QStringLiteral("Другие отчеты"))); });
    connect(btn_exit_, &QPushButton::clicked, this, &TFM_CASH::btn_exitClick);
    return bar;
}

QWidget* TFM_CASH::make_buttons()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("pnl_buttons"));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    lbl_emp_ = new QLabel(column);
    lbl_emp_->setObjectName(QStringLiteral("lbl_emp"));
    lbl_emp_->setFont(touch_font(14));
    lbl_emp_->setWordWrap(true);
    v->addWidget(lbl_emp_);
    btn_open_change_ = add_button("btn_open_change", QStringLiteral("Открыть смену"));
    btn_close_change_ = add_button("btn_close_change", QStringLiteral("Закрыть смену"));
    btn_pay_order_ = add_button("btn_pay_order", QStringLiteral("Оплата"));
    set_touch_role(btn_pay_order_, "primary");
    btnPrePay_ = add_button("btnPrePay", QStringLiteral("Предоплата"));
    btn_show_order_ = add_button("btn_show_order", QStringLiteral("Просмотр"));
    btn_more_options_ = add_button("btn_more_options", QStringLiteral("Опции"));
    btn_cash_ = add_button("btn_cash", QStringLiteral("Касса"));
    pnl_change_note_ = add_button("pnl_change_note", QStringLiteral("Примечание"));
    for (QPushButton* b : {btn_open_change_, btn_close_change_, btn_pay_order_, btnPrePay_, btn_show_order_,
                           btn_more_options_, btn_cash_, pnl_change_note_})
        v->addWidget(b);
    column->setFixedWidth(210);
    v->addStretch(1);

    connect(btn_open_change_, &QPushButton::clicked, this, &TFM_CASH::btn_open_changeClick);
    connect(btn_close_change_, &QPushButton::clicked, this, &TFM_CASH::btn_close_changeClick);
    connect(btn_pay_order_, &QPushButton::clicked, this, &TFM_CASH::btn_pay_orderClick);
    connect(btnPrePay_, &QPushButton::clicked, this, &TFM_CASH::btn_pre_payClick);
    connect(btn_show_order_, &QPushButton::clicked, this, &TFM_CASH::btn_show_orderClick);
    connect(btn_more_options_, &QPushButton::clicked, this, &TFM_CASH::btn_more_optionsClick);
    connect(pnl_change_note_, &QPushButton::clicked, this, &TFM_CASH::pnl_change_noteClick);
    connect(btn_cash_, &QPushButton::clicked, this, [] { show_message(unavailable_text(QStringLiteral("Касса"))); });
    connect(btn_chat_cash_, &QPushButton::clicked, this, [] { show_message(unavailable_text(QStringLiteral("Чат"))); });
    return column;
}

QWidget* TFM_CASH::make_navigator()
{
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        const char* caption;
        int step;  // 0 first, -1 previous, 1 next, 2 last
    } keys[] = {{"btn_nav_first", "|◀", 0}, {"btn_nav_prior", "◀", -1}, {"btn_nav_next", "▶", 1}, {"btn_nav_last", "▶|", 2}};
    for (const auto& k : keys) {
        QPushButton* b = add_button(k.name, QString::fromUtf8(k.caption));
        h->addWidget(b, 1);
        const int step = k.step;
        connect(b, &QPushButton::clicked, this, [this, step] {
            const int count = model_.rowCount();
            if (count == 0)
                return;
            const int current = grid_cash_order_->currentIndex().isValid() ? grid_cash_order_->currentIndex().row() : 0;
            const int row = step == 0 ? 0 : step == 2 ? count - 1 : std::clamp(current + step, 0, count - 1);
            select_row(row);
        });
    }
    return bar;
}

void TFM_CASH::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (workplace_config.showModal)
        apply_window_mode(this);
    init_cash_interface();
}

void TFM_CASH::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    size_columns();
    if (isVisible())
        init_cash_interface();
}

void TFM_CASH::keyPressEvent(QKeyEvent* event)
{
    // Every key goes to the site's key table and no further: QDialog would close on Escape.
    event->accept();
    if (const int code = windows_key_code(event->key()); code != 0)
        run_key_binding(key_form, code);
}

bool TFM_CASH::init_cash_interface()
{
    const cash_desk_visibility shown = cash_desk_visibility_for(full_mode_, workplace_config);
    for (QPushButton* b : {btn_open_change_, btn_close_change_, btn_pay_order_, btn_cash_, btnPrePay_})
        b->setVisible(shown.money_buttons);
    btn_x_report_->setVisible(shown.x_report);
    btn_z_report_->setVisible(shown.z_report);
    btn_chat_cash_->setVisible(shown.chat);
    lbl_emp_->setText(QStringLiteral("Сотрудник: ") + app_state.employee_name);
    lbl_date_time_->setText(shift_period_text());
    enable_disable_buttons();
    filter_btn_click(btn_filter_not_payed_);
    show_time();
    grid_cash_order_->setFocus();
    return true;
}

bool TFM_CASH::enable_disable_buttons()
{
    const shift_buttons state = shift_buttons_for(get_change_status());
    btn_open_change_->setEnabled(state.open_enabled);
    btn_close_change_->setEnabled(state.close_enabled);
    paint(btn_open_change_, state.open_enabled ? colour_open_shift : colour_off);
    paint(btn_close_change_, state.close_enabled ? colour_close_shift : colour_off);
    return true;
}

void TFM_CASH::paint_filters(QPushButton* selected)
{
    for (QPushButton* b : {btn_filter_all_, btn_filter_not_payed_, btn_filter_payed_})
        paint(b, b == selected ? colour_filter_on : colour_filter);
}

void TFM_CASH::filter_btn_click(QPushButton* pressed)
{
    const std::optional<cash_filter> filter = cash_filter_of_tag(pressed->property("tag").toInt());
    if (!filter)
        return;
    paint_filters(pressed);
    show_orders(*filter);
}

bool TFM_CASH::show_orders(cash_filter filter)
{
    // The selection follows the order, not the row: a new order at the top of the list would move
    // every row, and the cashier's next tap on "Оплата" must pay the order still shown selected.
    const shift_order_row* was = selected_order();
    const int selected_id = was ? was->order_id : 0;
    filter_ = filter;
    shift_order_rows rows;
    const QString error = read_shift_orders(TDM_BASE::instance().dbConnect(), get_change_id(), filter, rows);
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Ошибка выполнения запроса при открытия интерфейса кассира! ") + error);
        return true;
    }
    // The list stays where the cashier scrolled it, also away from the selected order: the refresh
    // must not move it under a finger.
    const int scrolled = grid_cash_order_->verticalScrollBar()->value();
    model_.set_rows(std::move(rows));
    size_columns();
    for (int r = 0; selected_id != 0 && r < model_.rows().size(); ++r)
        if (model_.rows().at(r).order_id == selected_id) {
            select_row(r);
            break;
        }
    grid_cash_order_->verticalScrollBar()->setValue(scrolled);
    return true;
}

void TFM_CASH::refresh_orders() { show_orders(filter_); }

void TFM_CASH::select_row(int row)
{
    grid_cash_order_->selectRow(row);
    grid_cash_order_->setCurrentIndex(model_.index(row, 0));
}

const shift_order_row* TFM_CASH::selected_order() const
{
    const QModelIndexList rows = grid_cash_order_->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= model_.rows().size())
        return nullptr;
    return &model_.rows().at(rows.first().row());
}

void TFM_CASH::size_columns()
{
    // Widths for the touch font: the status, number, payment type and total whole; the table
    // takes a seventh of the grid and the employee the rest.
    const int widths[] = {130, 55, 165, 110};
    for (int c = 0; c < 4; ++c)
        grid_cash_order_->setColumnWidth(c, widths[c]);
    const int width = grid_cash_order_->width();
    grid_cash_order_->setColumnWidth(CashOrdersModel::col_table, std::max(110, int(std::lround(width / 7.16))));
    grid_cash_order_->horizontalHeader()->setStretchLastSection(true);
}

void TFM_CASH::show_time()
{
    lbl_time_cash_->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy H:mm:ss")));
}

// ---- the shift ----

void TFM_CASH::btn_open_changeClick()
{
    if (!full_mode_ || !btn_open_change_->isEnabled())
        return;
    if (get_change_status() != 1) {
        show_message(QStringLiteral("Смена уже открыта!"));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Хотите открыть смену?")))
        return;
    const ShiftChange opened = open_shift();
    if (!opened.error.isEmpty())
        show_message(opened.error);
    init_cash_interface();
}

void TFM_CASH::btn_close_changeClick()
{
    if (!full_mode_ || !btn_close_change_->isEnabled())
        return;
    if (get_change_status() != 0) {
        show_message(QStringLiteral("Смена уже закрыта!"));
        return;
    }
    if (TDM_WORK_BASE::instance().check_open_order()) {
        show_message(QStringLiteral("Нельзя закрыть смену, если есть неоплаченные счета! "));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Хотите закрыть смену?")))
        return;
    if (z_report_when_closing(workplace_config) && !z_report_printed(run_report(QStringLiteral("z_rep"))))
        return;
    finish_closing();
}

void TFM_CASH::btn_z_reportClick()
{
    if (TDM_WORK_BASE::instance().check_open_order()) {
        show_message(QStringLiteral("Нельзя закрыть смену, если есть неоплаченные счета! "));
        return;
    }
    if (!ask_yes_no(QStringLiteral("Хотите закрыть смену WEB-Kassa?")))
        return;
    if (workplace_config.use_FR == 1
        && !z_report_printed(QStringLiteral("онлайн-касса WEB-Kassa пока недоступна на этом рабочем месте.")))
        return;
    finish_closing();
}

bool TFM_CASH::z_report_printed(const QString& answer)
{
    if (answer == QLatin1String("ok"))
        return true;
    show_message(QStringLiteral("Ошибка печати Z-Отчета! ") + answer);
    return false;
}

void TFM_CASH::finish_closing()
{
    const ShiftChange closed = close_shift();
    if (!closed.error.isEmpty())
        show_message(closed.error, closed.help);
    // Without a password on the total report the closed shift's report is printed at once.
    if (closed.changed && total_report_printer() && total_report_prints_on_close()
        && !total_report_printer()().isEmpty())
        show_message(QStringLiteral("Не удалось распечатать \"Итоговый отчет\"!"));
    init_cash_interface();
}

// ---- reports ----

void TFM_CASH::btn_total_reportClick()
{
    // Further taps while the report runs do nothing.
    if (total_report_running_)
        return;
    if (!check_front_right(QStringLiteral("view_total_report"), QStringLiteral("pwdReportItogoviyReport"),
                           QStringLiteral("\"Итоговый отчет\"")))
        return;
    if (!total_report_printer()) {
        show_message(unavailable_text(QStringLiteral("Итоговый отчет")));
        return;
    }
    total_report_running_ = true;
    if (const QString error = total_report_printer()(); !error.isEmpty())
        show_message(error);
    total_report_running_ = false;
}

void TFM_CASH::btn_x_reportClick()
{
    if (!check_front_right(QStringLiteral("view_x_report")))
        return;
    if (const QString answer = run_report(QStringLiteral("x_rep")); answer != QLatin1String("ok"))
        show_message(answer);
}

// ---- orders ----

void TFM_CASH::btn_pay_orderClick()
{
    if (is(app_state.interface_code, InterfaceCode::hall_admin) || !full_mode_)
        return;
    const shift_order_row* row = selected_order();
    if (!row) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    if (row->closed == 1) {
        show_message(QStringLiteral("Счет оплачен!"));
        return;
    }
    if (row->printed != 1) {
        show_message(QStringLiteral("Счет не распечатан!"));
        return;
    }
    if (pay_order_of_row(*row))
        filter_btn_click(btn_filter_not_payed_);
}

bool TFM_CASH::pay_order_of_row(shift_order_row row)
{
    const QString order_id = QString::number(row.order_id);
    if (row.employee_id == 0) {
        if (!ask_yes_no(QStringLiteral("За данным счетом сотрудник не закреплен! Хотите выбрать сотрудника?")))
            return false;
        if (const std::optional<employee_choice> chosen = choose_employee()) {
            if (const QString error = set_order_employee(row.order_id, chosen->id); !error.isEmpty()) {
                show_message(QStringLiteral("Не удалось закрепить сотрудника \"") + chosen->name
                             + QStringLiteral("\" за выбранным счетом!\r\n") + error);
                return false;
            }
        }
    }
    // The order as stored now: the list may be 15 seconds old, and another cash desk may have
    // paid it meanwhile.
    order_header_struct header;
    order_table_type lines;
    const order_header_read read = load_order_header(row.order_id, header, OrderTables::saved);
    const QString lines_error = read.found ? load_order_lines(row.order_id, {}, OrderTables::saved, lines) : QString();
    if (!read.found || !lines_error.isEmpty()) {
        show_message(QStringLiteral("Произошла непредвиденная ошибка при загрузке шапки счета."));
        return false;
    }
    if (header.closed == 1) {
        show_message(QStringLiteral("Счет оплачен!"));
        return true;
    }
    if (workplace_config.displ_b == 1) {
        const display_lines due = display_for_amount_due(header.total_sum - header.sum_from_client);
        show_on_customer_display(due.line1, due.line2);
    }
    if (header.id == 0 || !pay_window(header, QStringLiteral("pay")))
        return true;
    show_info(QStringLiteral("ПОЖАЛУЙСТА ПОДОЖДИТЕ..."));
    // A retry of the order keeps the key of its first attempt, so the registrar does not print
    // a receipt it printed before a failed commit.
    sale_key& key = unpaid_sales_[row.order_id];
    const payment_result paid = pay_saved_order(header, lines, key);
    hide_info();
    if (!paid.paid) {
        show_failed_payment(paid);
        return true;
    }
    unpaid_sales_.remove(row.order_id);
    if (!paid.notice.isEmpty())
        show_message(paid.notice);
    if (const QString error = add_strange_action(9, paid.header.id, 0, paid.header.total_sum); !error.isEmpty())
        add_log(error);
    if (workplace_config.displ_b == 1)
        show_payment_on_display(paid);
    print_paid_copy(paid.header.id);
    return true;
}

void TFM_CASH::btn_pre_payClick()
{
    if (!full_mode_)
        return;
    const shift_order_row* row = selected_order();
    // The prepayment reads the order's state as stored, not as the list last showed it.
    QSqlQuery order(TDM_BASE::instance().dbConnect());
    order.prepare(QStringLiteral("SELECT id AS order_id,printed,closed,sumfromclient FROM d_order WHERE id=?"));
    order.addBindValue(row ? row->order_id : 0);
    if (!row || !order.exec() || !order.next()) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    const prepayment_result result = TDM_WORK_BASE::instance().prePayOrder(order);
    if (!result.error.isEmpty())
        show_message(result.error);
    if (result.recorded)
        filter_btn_click(btn_filter_not_payed_);
}

void TFM_CASH::btn_show_orderClick()
{
    const shift_order_row* row = selected_order();
    if (!row) {
        show_message(QStringLiteral("Выберите счет..."));
        return;
    }
    const int order_id = row->order_id;
    bool close_interface = false;
    if (!full_mode_) {
        open_sales_window(sales_mode_cash_edit, close_interface, order_id);
    } else if (workplace_config.cash_can_change_order == 1) {
        // The sales window lets a waiter change the order; the cashier does so as one meanwhile.
        app_state.interface_code = code_value(InterfaceCode::waiter);
        open_sales_window(sales_mode_show, close_interface, order_id);
        app_state.interface_code = code_value(InterfaceCode::cashier);
    } else {
        open_sales_window(sales_mode_view, close_interface, order_id);
    }
    refresh_orders();
}

void TFM_CASH::btn_more_optionsClick()
{
    const shift_order_row* row = selected_order();
    open_order_options(row ? row->order_id : 0, full_mode_, [this] { init_cash_interface(); });
    refresh_orders();
}

void TFM_CASH::pnl_change_noteClick()
{
    const qint64 change_id = get_change_id();
    QString note;
    QString error;
    if (!read_shift_note(change_id, note, error)) {
        show_message(error);
        return;
    }
    const std::optional<QString> typed = ask_note_text(QStringLiteral("Примечание к смене"), note, this);
    if (!typed)
        return;  // cancelled: the note stays as it was
    if (const QString written = write_shift_note(change_id, *typed); !written.isEmpty())
        show_message(written);
}

void TFM_CASH::btn_exitClick()
{
    // Payments the cashier left unfinished end with the desk.
    abandon_unpaid_sales();
    done(form_result_close);
}

bool open_cash_window(bool full_mode)
{
    TFM_CASH window;
    window.set_full_mode(full_mode);
    window.update_timer().start();
    const int result = show_form(&window, true);
    window.update_timer().stop();
    return result == QDialog::Accepted;
}
