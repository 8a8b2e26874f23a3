#include "sales_ui/sales_window.h"

#include "core/app_state.h"
#include "core/prompts.h"
#include "data/bound_query.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "sales_ui/pick_list_dialog.h"
#include "sales_ui/sales_menu_panel.h"
#include "ui/touch_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int compact_row_height = 35;

// Name of a reference row by id, or the fallback when there is none.
QString name_by_id(const QString& sql, int id, const QString& fallback)
{
    if (id <= 0)
        return fallback;
    QSqlQuery q(TDM_BASE::instance().dbConnect());
    if (exec_bound(q, sql, {id}) && q.next() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return fallback;
}

QLabel* value_label(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(touch_font(14, true));
    return l;
}

QPushButton* action_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch_font(14, true));
    b->setMinimumHeight(64);
    // Five buttons share the width of the grid at 1024 px: narrow side padding keeps captions whole.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; min-width: 64px; }"));
    b->setFocusPolicy(Qt::NoFocus);  // the barcode field keeps the focus for the scanner
    return b;
}

}  // namespace

TFM_SALES::TFM_SALES(DeferredOrderStore& deferred, QWidget* parent) : QDialog(parent), order_(deferred)
{
    setObjectName(QStringLiteral("sales_form"));
    setWindowTitle(QStringLiteral("Продажи"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addWidget(build_header());

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(build_order_side(), 3);
    menu_ = new SalesMenuPanel(this);
    body->addWidget(menu_, 2);
    root->addLayout(body, 1);

    connect(&order_, &SalesOrder::header_changed, this, &TFM_SALES::repaint_header);
    connect(&order_, &SalesOrder::selection_changed, this, &TFM_SALES::show_selection);
    connect(&order_, &SalesOrder::tabs_changed, this, &TFM_SALES::fill_tabs);
    connect(menu_, &SalesMenuPanel::item_clicked, this, [this](const menu_struct& row) { order_.menu_item_click(row); });
    connect(menu_, &SalesMenuPanel::done_with_tap, this, &TFM_SALES::focus_barcode);
    order_.set_row_chooser([this](const QStringList& names, const QList<double>& prices) {
        return PickListDialog::choose(this, QStringLiteral("Выберите из списка"), names, prices);
    });
}

QWidget* TFM_SALES::build_header()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_header"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(14);
    lbl_inf_ = value_label(QStringLiteral("lbl_inf"), w);
    set_touch_role(lbl_inf_, "title");
    g->addWidget(lbl_inf_, 0, 0, 2, 1);
    struct Field {
        const char* caption;
        QLabel** label;
        const char* name;
    };
    const Field fields[] = {
        {"Клиент", &lbl_client_, "edt_client"}, {"Стол", &lbl_table_, "lbl_table"},
        {"Гостей", &lbl_guest_, "lbl_guest"},   {"Скидка", &lbl_discount_, "lbl_discount"},
        {"Сервис", &lbl_service_, "lbl_service"}, {"Сотрудник", &lbl_employee_, "lbl_employee"},
    };
    int col = 1;
    for (const Field& f : fields) {
        auto* caption = new QLabel(QString::fromUtf8(f.caption), w);
        set_touch_role(caption, "muted");
        g->addWidget(caption, 0, col);
        *f.label = value_label(QString::fromLatin1(f.name), w);
        g->addWidget(*f.label, 1, col++);
    }
    g->setColumnStretch(0, 1);
    lbl_price_type_ = new QLabel(w);
    lbl_price_type_->setObjectName(QStringLiteral("lbl_price_type"));
    set_touch_role(lbl_price_type_, "muted");
    g->addWidget(lbl_price_type_, 2, 0);
    lbl_remains_ = new QLabel(QStringLiteral("Остатки не актуальны! Восстановите последовательность."), w);
    lbl_remains_->setObjectName(QStringLiteral("lbl_remains"));
    set_touch_role(lbl_remains_, "warning");
    g->addWidget(lbl_remains_, 2, 1, 1, col - 1);
    return w;
}

QWidget* TFM_SALES::build_order_side()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);

    div_tab_ = new QTabBar(w);
    div_tab_->setObjectName(QStringLiteral("div_tab"));
    div_tab_->setExpanding(false);
    div_tab_->setElideMode(Qt::ElideRight);
    div_tab_->setUsesScrollButtons(true);
    div_tab_->setFocusPolicy(Qt::NoFocus);
    v->addWidget(div_tab_);
    connect(div_tab_, &QTabBar::currentChanged, this, [this](int index) { order_.change_tab(index); });

    order_grid_ = new QTableView(w);
    order_grid_->setObjectName(QStringLiteral("order_grid"));
    order_grid_->setModel(&order_.grid_model());
    order_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    order_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    order_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    order_grid_->setWordWrap(true);
    order_grid_->setFocusPolicy(Qt::NoFocus);
    order_grid_->verticalHeader()->hide();
    order_grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* header = order_grid_->horizontalHeader();
    // The size goes in the style sheet: a sheet set on the header would override setFont.
    // "Наименование" and "Кол-во" fit their columns at 1024×768 at 12 pt.
    header->setStyleSheet(
        QStringLiteral("QHeaderView::section { padding: 2px 2px; min-height: 44px; font-size: 12pt; font-weight: bold; }"));
    order_grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the name column takes what is left
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(OrderGridModel::col_name, QHeaderView::Stretch);
    const int widths[] = {36, 0, 72, 72, 84, 30, 110};
    for (int c = 0; c < OrderGridModel::column_count; ++c)
        if (widths[c] > 0)
            header->resizeSection(c, widths[c]);
    v->addWidget(order_grid_, 1);
    connect(order_grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFM_SALES::grid_row_selected);
    connect(order_grid_, &QTableView::clicked, this, &TFM_SALES::focus_barcode);

    lbl_total_ = new QLabel(w);
    lbl_total_->setObjectName(QStringLiteral("lbl_total"));
    lbl_total_->setFont(touch_font(28, true));
    lbl_total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->addWidget(lbl_total_);
    v->addWidget(build_edit_buttons());
    v->addWidget(build_barcode_row());
    auto* last_row = new QHBoxLayout;
    last_row->addWidget(chk_normal_mode_, 1);
    last_row->addWidget(btn_code_search_);
    last_row->addWidget(btn_exit_);
    v->addLayout(last_row);
    return w;
}

QWidget* TFM_SALES::build_edit_buttons()
{
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(6);
    auto* up = action_button(QStringLiteral("Panel4"), QStringLiteral("↑"), w);
    auto* down = action_button(QStringLiteral("Panel1"), QStringLiteral("↓"), w);
    btn_change_quantity_ = action_button(QStringLiteral("btn_change_quantity"), QStringLiteral("Изм. кол-во"), w);
    btn_repeat_ = action_button(QStringLiteral("btn_repeat"), QStringLiteral("Повторить"), w);
    btn_delete_ = action_button(QStringLiteral("btn_delete"), QStringLiteral("Удалить"), w);
    set_touch_role(btn_delete_, "danger");
    btn_exit_ = action_button(QStringLiteral("btn_exit"), QStringLiteral("Выход"), w);
    chk_normal_mode_ = new QCheckBox(QStringLiteral("Свернутый режим"), w);
    chk_normal_mode_->setObjectName(QStringLiteral("chk_normal_mode"));
    chk_normal_mode_->setFocusPolicy(Qt::NoFocus);
    g->addWidget(up, 0, 0);
    g->addWidget(down, 0, 1);
    g->addWidget(btn_change_quantity_, 0, 2);
    g->addWidget(btn_repeat_, 0, 3);
    g->addWidget(btn_delete_, 0, 4);
    g->setColumnStretch(2, 2);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(4, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    connect(up, &QPushButton::clicked, this, &TFM_SALES::Panel4MouseUp);
    connect(down, &QPushButton::clicked, this, &TFM_SALES::Panel1MouseUp);
    connect(btn_change_quantity_, &QPushButton::clicked, this, [this] { order_.btn_change_quantityClick(); focus_barcode(); });
    connect(btn_repeat_, &QPushButton::clicked, this, [this] { order_.btn_repeatMouseUp(); focus_barcode(); });
    connect(btn_delete_, &QPushButton::clicked, this, [this] { order_.btn_deleteMouseUp(); focus_barcode(); });
    connect(btn_exit_, &QPushButton::clicked, this, &TFM_SALES::btn_exitClick);
    connect(chk_normal_mode_, &QCheckBox::clicked, this, &TFM_SALES::chk_normal_modeClick);
    return w;
}

QWidget* TFM_SALES::build_barcode_row()
{
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    lbl_shtrih_ = new QLabel(w);
    lbl_shtrih_->setObjectName(QStringLiteral("lbl_shtrih"));
    edt_shtrih_ = new QLineEdit(w);
    edt_shtrih_->setObjectName(QStringLiteral("edt_shtrih"));
    edt_shtrih_->setMinimumHeight(52);
    edt_shtrih_->setFont(touch_font(18));
    btn_shtrih_ = action_button(QStringLiteral("btn_shtrih"), QStringLiteral("Ввод"), w);
    btn_code_search_ = action_button(QStringLiteral("btn_code_search"), QStringLiteral("Поиск по коду"), w);
    h->addWidget(lbl_shtrih_);
    h->addWidget(edt_shtrih_, 1);
    h->addWidget(btn_shtrih_);
    connect(edt_shtrih_, &QLineEdit::returnPressed, this, &TFM_SALES::edt_shtrihKeyPress);
    connect(btn_shtrih_, &QPushButton::clicked, this, &TFM_SALES::btn_shtrihClick);
    connect(btn_code_search_, &QPushButton::clicked, this, &TFM_SALES::btn_code_searchClick);
    return w;
}

bool TFM_SALES::init_form()
{
    order_.start_tabs(workplace_config.few_orders == 1);
    menu_->set_price_type(order_.order_header().type_price_id);
    menu_->load_level(0);
    show_btns();
    apply_row_height();
    repaint_header();
    return true;
}

void TFM_SALES::show_btns()
{
    div_tab_->setVisible(workplace_config.few_orders == 1);
    lbl_shtrih_->setText(QStringLiteral("Штрих-код товара"));
    const bool hide_barcode = get_local_setting(QStringLiteral("HideBarcode")) == QLatin1String("1");
    for (QWidget* w : {static_cast<QWidget*>(lbl_shtrih_), static_cast<QWidget*>(edt_shtrih_),
                       static_cast<QWidget*>(btn_shtrih_)})
        w->setVisible(!hide_barcode);
    const bool hide_guest = get_local_setting(QStringLiteral("HideGuest")) == QLatin1String("1");
    lbl_guest_->setVisible(!hide_guest);
    lbl_table_->setVisible(get_local_setting(QStringLiteral("HideObject")) != QLatin1String("1"));
    lbl_service_->setVisible(get_local_setting(QStringLiteral("HideService")) != QLatin1String("1"));
    lbl_discount_->setVisible(get_local_setting(QStringLiteral("HideDiscount")) != QLatin1String("1"));
    const int code = app_state.interface_code;
    lbl_price_type_->setVisible(code != 2 && code != 3 && code != 5);
    lbl_remains_->setVisible(workplace_config.warn_about_remains == 1
                             && get_option(QStringLiteral("is_remains_actual"), QStringLiteral("1")) == QLatin1String("0"));
}

void TFM_SALES::fill_tabs()
{
    const QSignalBlocker quiet(div_tab_);
    while (div_tab_->count() > 0)
        div_tab_->removeTab(0);
    for (const SalesOrder::order_tab& t : order_.tabs()) {
        const int i = div_tab_->addTab(t.caption);
        div_tab_->setTabData(i, t.tag);
    }
    div_tab_->setCurrentIndex(order_.active_tab());
}

void TFM_SALES::refresh_names()
{
    const order_header_struct& h = order_.order_header();
    if (h.client_id != shown_client_) {
        shown_client_ = h.client_id;
        lbl_client_->setText(name_by_id(QStringLiteral("SELECT name FROM s_clients WHERE id=?"), h.client_id,
                                        QStringLiteral("НЕ ВЫБРАНО")));
    }
    if (h.object_id != shown_object_) {
        shown_object_ = h.object_id;
        lbl_table_->setText(name_by_id(QStringLiteral("SELECT name FROM s_objects WHERE id=?"), h.object_id,
                                       QStringLiteral("Нет")));
    }
    if (h.employee_id != shown_employee_) {
        shown_employee_ = h.employee_id;
        lbl_employee_->setText(name_by_id(QStringLiteral("SELECT name FROM s_employee WHERE id=?"), h.employee_id,
                                          QStringLiteral("НЕ ВЫБРАНО")));
    }
    if (h.type_price_id != shown_price_type_) {
        shown_price_type_ = h.type_price_id;
        lbl_price_type_->setText(QStringLiteral("Тип цены: ")
                                 + name_by_id(QStringLiteral("SELECT name FROM s_prices_types WHERE id=?"),
                                              h.type_price_id, QStringLiteral("[Карточка товаров]")));
    }
}

void TFM_SALES::repaint_header()
{
    const order_header_struct& h = order_.order_header();
    refresh_names();
    lbl_guest_->setText(QString::number(h.guest_count));
    lbl_discount_->setText(QString::number(h.discount_percent) + QLatin1Char('%'));
    lbl_service_->setText(QString::number(h.service_percent) + QLatin1Char('%'));
    lbl_total_->setText(QStringLiteral("Итого: ") + QString::number(h.total_sum, 'f', 2));
    lbl_inf_->setText(h.id == 0 ? QStringLiteral("Новый счет") : QStringLiteral("Отложенный счет №") + QString::number(h.id));
}

void TFM_SALES::show_selection(int row)
{
    if (row < 0) {
        order_grid_->clearSelection();
        return;
    }
    order_grid_->selectRow(row);
    order_grid_->scrollTo(order_.grid_model().index(row, 0));
}

void TFM_SALES::grid_row_selected()
{
    const QModelIndex current = order_grid_->selectionModel()->currentIndex();
    if (current.isValid())
        order_.select_row(current.row());
}

void TFM_SALES::Panel4MouseUp()
{
    if (order_.selected_row() > 0)
        order_.select_row(order_.selected_row() - 1);
    focus_barcode();
}

void TFM_SALES::Panel1MouseUp()
{
    order_.select_row(order_.selected_row() + 1);
    focus_barcode();
}

void TFM_SALES::apply_row_height()
{
    const int two_lines = QFontMetrics(order_.grid_model().data(order_.grid_model().index(0, 0), Qt::FontRole)
                                           .value<QFont>()).lineSpacing() * 2 + 12;
    order_grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    order_grid_->verticalHeader()->setDefaultSectionSize(chk_normal_mode_->isChecked() ? compact_row_height
                                                                                       : std::max(two_lines, 48));
}

void TFM_SALES::chk_normal_modeClick()
{
    apply_row_height();
    focus_barcode();
}

void TFM_SALES::focus_barcode()
{
    if (edt_shtrih_->isVisible())
        edt_shtrih_->setFocus();
}

void TFM_SALES::edt_shtrihKeyPress()
{
    const QString text = edt_shtrih_->text().trimmed();
    if (!text.isEmpty())
        order_.item_bar_code(text, lookup_kind::barcode);
    edt_shtrih_->clear();
    focus_barcode();
}

void TFM_SALES::btn_shtrihClick()
{
    QString text = edt_shtrih_->text().trimmed();
    if (text.isEmpty())
        text = ask_keyboard_input(QString(), false, QStringLiteral("Введите штрих-код товара"), false).trimmed();
    if (!text.isEmpty())
        order_.item_bar_code(text, lookup_kind::barcode);
    edt_shtrih_->clear();
    focus_barcode();
}

void TFM_SALES::btn_code_searchClick()
{
    const QString code = ask_keyboard_input(QString(), false, QStringLiteral("Введите код"), false).trimmed();
    if (!code.isEmpty())
        order_.item_bar_code(code, lookup_kind::code);
    focus_barcode();
}

void TFM_SALES::btn_exitClick()
{
    if (order_.exit_order())
        done(result_close);
}

void TFM_SALES::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focus_barcode();
}

void TFM_SALES::keyPressEvent(QKeyEvent* event)
{
    // Up and down move through the order while nothing is being typed; Escape is not a way out
    // that skips the questions of "Выход".
    const bool typing = !edt_shtrih_->text().isEmpty();
    if (!typing && event->key() == Qt::Key_Up) {
        Panel4MouseUp();
    } else if (!typing && event->key() == Qt::Key_Down) {
        Panel1MouseUp();
    } else if (event->key() == Qt::Key_Escape) {
        btn_exitClick();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter belongs to the scanner and the barcode field; it must never press a button.
        event->accept();
    } else {
        QDialog::keyPressEvent(event);
    }
}
