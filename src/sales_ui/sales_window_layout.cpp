// How the sales window is laid out: the header, the order side with its grid, edit buttons and
// barcode row, the menu, and the row of actions at the bottom. What the controls do is in
// sales_window.cpp.
#include "sales_ui/sales_window.h"

#include "core/app_state.h"
#include "core/interface_code.h"
#include "sales_ui/elided_button.h"
#include "sales_ui/pick_list_dialog.h"
#include "sales_ui/sales_menu_panel.h"
#include "ui/key_bindings.h"
#include "ui/touch_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* value_label(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(touch_font(14, true));
    return l;
}

// A header field the cashier taps to change: reads like the other header values, large enough
// for a finger, at least min_width wide. Only that minimum comes from here: the touch style's
// wide one would leave a short value ("1", "Нет") more room than a name.
QPushButton* header_button(const QString& name, QWidget* parent, int min_width)
{
    constexpr int padding_and_border = 2 * 10 + 2 * 1;  // the style sheet below; its min-width is the content's
    auto* b = new ElidedButton(parent);
    b->setObjectName(name);
    b->setFont(touch_font(14, true));
    // A field that cannot be changed now (another interface, a locked order) reads as a plain value.
    // 48 px high with the padding: the header leaves the grid its lines at 1024x768.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 10px; min-width: %1px; min-height: 42px;"
                                    " text-align: left; }"
                                    "QPushButton:disabled { color: palette(window-text); background: transparent;"
                                    " border: 1px solid transparent; }")
                         .arg(min_width - padding_and_border));
    b->setFocusPolicy(Qt::NoFocus);  // the barcode field keeps the focus for the scanner
    return b;
}

QPushButton* action_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch_font(14, true));
    // Five buttons share the width of the grid at 1024 px: narrow side padding keeps captions whole.
    // 52 px high with the padding: still a finger's size, and the grid keeps room for its lines.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; min-width: 64px; min-height: 42px; }"));
    b->setFocusPolicy(Qt::NoFocus);  // the barcode field keeps the focus for the scanner
    return b;
}

// "Оплата" is what the cashier looks for: the accent colour, the largest caption of the window and
// the largest button of the bottom row.
QPushButton* pay_button(const QString& name, QWidget* parent)
{
    auto* b = action_button(name, QStringLiteral("Оплата"), parent);
    b->setFont(touch_font(20, true));
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 24px; min-width: 180px; min-height: 52px; }"));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);  // takes a share of the row's free room
    b->setMaximumWidth(480);
    set_touch_role(b, "primary");
    return b;
}

}  // namespace

TFM_SALES::TFM_SALES(DeferredOrderStore& deferred, QWidget* parent)
    : QDialog(parent), deferred_(deferred), order_(deferred)
{
    setObjectName(QStringLiteral("sales_form"));
    setWindowTitle(QStringLiteral("Продажи"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 4);
    root->setSpacing(3);
    pnl_header_ = build_header();
    root->addWidget(pnl_header_);

    lbl_saving_ = new QLabel(QStringLiteral("СЧЕТ СОХРАНЯЕТСЯ. ОЖИДАЙТЕ."), this);
    lbl_saving_->setObjectName(QStringLiteral("lbl_saving"));
    lbl_saving_->setFont(touch_font(28, true));
    lbl_saving_->setAlignment(Qt::AlignCenter);
    lbl_saving_->hide();
    root->addWidget(lbl_saving_, 1);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(build_order_side(), 3);
    menu_ = new SalesMenuPanel(this);
    body->addWidget(menu_, 2);
    root->addLayout(body, 1);
    root->addWidget(build_action_row());
    add_notes_and_combos();

    connect(&order_, &SalesOrder::header_changed, this, &TFM_SALES::repaint_header);
    connect(&order_, &SalesOrder::selection_changed, this, &TFM_SALES::show_selection);
    connect(&order_, &SalesOrder::tabs_changed, this, &TFM_SALES::fill_tabs);
    connect(menu_, &SalesMenuPanel::item_clicked, this, [this](const menu_struct& row) { order_.add_menu_item(row); });
    connect(menu_, &SalesMenuPanel::done_with_tap, this, &TFM_SALES::focus_barcode);
    connect(menu_, &SalesMenuPanel::keyboard_asked, this, &TFM_SALES::open_search_keyboard);
    // A refusal shows the stored order again, as it now stands.
    order_.set_saved_order_reload([this](int order_id) { return init_form_show(order_id, sales_mode_new); });
    order_.set_row_chooser([this](const QStringList& names, const QList<double>& prices) {
        return PickListDialog::choose(this, QStringLiteral("Выберите из списка"), names, prices);
    });

    tmr_time_.setObjectName(QStringLiteral("tmr_time"));
    tmr_time_.setInterval(1000);
    connect(&tmr_time_, &QTimer::timeout, this, &TFM_SALES::tmr_timeTimer);
    tmr_time_.start();
    tmr_timeTimer();
    register_key_binding_window(QStringLiteral("sales_form"), this);
}

TFM_SALES::~TFM_SALES() { unregister_key_binding_window(QStringLiteral("sales_form")); }

QWidget* TFM_SALES::build_header()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_header"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(2);
    lbl_inf_ = value_label(QStringLiteral("lbl_inf"), w);
    set_touch_role(lbl_inf_, "title");
    g->addWidget(lbl_inf_, 0, 0, 2, 1);
    // Client, table, guests and employee are tapped to change them; discount and service are
    // shown only. Each field has its caption above it, named so that settings can hide both.
    struct Field {
        const char* caption;
        const char* caption_name;
        const char* name;
        QWidget* control;
    };
    // Names of clients and employees can be long: they give way to the table and the guests, and
    // end in "…" where the row is too narrow for them.
    edt_client_ = header_button(QStringLiteral("edt_client"), w, 56);
    btn_table_ = header_button(QStringLiteral("btn_table"), w, 96);
    btn_guest_count_ = header_button(QStringLiteral("btn_guest_count"), w, 64);
    lbl_discount_ = value_label(QStringLiteral("lbl_discount"), w);
    lbl_service_ = value_label(QStringLiteral("lbl_service"), w);
    btn_employee_ = header_button(QStringLiteral("btn_employee"), w, 56);
    const Field fields[] = {
        {"Клиент", "cap_client", "edt_client", edt_client_},    {"Стол", "cap_table", "btn_table", btn_table_},
        {"Гостей", "cap_guest", "btn_guest_count", btn_guest_count_},
        {"Скидка", "cap_discount", "lbl_discount", lbl_discount_},
        {"Сервис", "cap_service", "lbl_service", lbl_service_}, {"Сотрудник", "cap_employee", "btn_employee", btn_employee_},
    };
    int col = 1;
    for (const Field& f : fields) {
        auto* caption = new QLabel(QString::fromUtf8(f.caption), w);
        caption->setObjectName(QString::fromLatin1(f.caption_name));
        set_touch_role(caption, "muted");
        g->addWidget(caption, 0, col);
        g->addWidget(f.control, 1, col++);
    }
    g->setColumnStretch(0, 1);
    connect(edt_client_, &QPushButton::clicked, this, &TFM_SALES::edt_clientClick);
    connect(btn_table_, &QPushButton::clicked, this, &TFM_SALES::btn_tableClick);
    connect(btn_guest_count_, &QPushButton::clicked, this, &TFM_SALES::btn_guest_countClick);
    connect(btn_employee_, &QPushButton::clicked, this, &TFM_SALES::btn_employeeClick);
    // The order's master is chosen in the salon only; elsewhere the field shows who took the order.
    btn_employee_->setEnabled(is(app_state.interface_code, InterfaceCode::salon));
    lbl_price_type_ = new QLabel(w);
    lbl_price_type_->setObjectName(QStringLiteral("lbl_price_type"));
    set_touch_role(lbl_price_type_, "muted");
    lbl_remains_ = new QLabel(QStringLiteral("Остатки не актуальны! Восстановите последовательность."), w);
    lbl_remains_->setObjectName(QStringLiteral("lbl_remains"));
    set_touch_role(lbl_remains_, "warning");
    // The notes under the fields take the whole row: in the caption's column alone they would
    // widen it and leave the names less room.
    auto* notes = new QHBoxLayout;
    notes->setSpacing(16);
    notes->addWidget(lbl_price_type_);
    notes->addWidget(lbl_remains_);
    notes->addStretch(1);
    g->addLayout(notes, 2, 0, 1, col);
    return w;
}

QWidget* TFM_SALES::build_order_side()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);

    div_tab_ = new QTabBar(w);
    div_tab_->setObjectName(QStringLiteral("div_tab"));
    div_tab_->setExpanding(false);
    div_tab_->setElideMode(Qt::ElideRight);
    div_tab_->setUsesScrollButtons(true);
    div_tab_->setFocusPolicy(Qt::NoFocus);
    div_tab_->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 30px; padding: 4px 16px; }"));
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
        QStringLiteral("QHeaderView::section { padding: 2px 2px; min-height: 40px; font-size: 12pt; font-weight: bold; }"));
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

    // The grid's compact mode shares the row of the total: a row of its own would leave the grid
    // a line less at 1024x768.
    chk_normal_mode_ = new QCheckBox(QStringLiteral("Свернутый режим"), w);
    chk_normal_mode_->setObjectName(QStringLiteral("chk_normal_mode"));
    chk_normal_mode_->setFocusPolicy(Qt::NoFocus);
    lbl_total_ = new QLabel(w);
    lbl_total_->setObjectName(QStringLiteral("lbl_total"));
    lbl_total_->setFont(touch_font(24, true));
    lbl_total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* total_row = new QHBoxLayout;
    total_row->addWidget(chk_normal_mode_);
    total_row->addWidget(lbl_total_, 1);
    v->addLayout(total_row);
    pnl_edit_buttons_ = build_edit_buttons();
    v->addWidget(pnl_edit_buttons_);
    pnl_more_edits_ = build_more_edits();
    v->addWidget(pnl_more_edits_);
    pnl_barcode_ = build_barcode_row();
    v->addWidget(pnl_barcode_);
    return w;
}

QWidget* TFM_SALES::build_edit_buttons()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_edit_buttons"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    auto* up = action_button(QStringLiteral("Panel4"), QStringLiteral("↑"), w);
    auto* down = action_button(QStringLiteral("Panel1"), QStringLiteral("↓"), w);
    for (QPushButton* arrow : {up, down})
        arrow->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 6px; min-width: 48px; min-height: 42px; }"));
    btn_change_quantity_ = action_button(QStringLiteral("btn_change_quantity"), QStringLiteral("Изм. кол-во"), w);
    btn_repeat_ = action_button(QStringLiteral("btn_repeat"), QStringLiteral("Повторить"), w);
    btn_delete_ = action_button(QStringLiteral("btn_delete"), QStringLiteral("Удалить"), w);
    set_touch_role(btn_delete_, "danger");
    g->addWidget(up, 0, 0);
    g->addWidget(down, 0, 1);
    g->addWidget(btn_change_quantity_, 0, 2);
    g->addWidget(btn_repeat_, 0, 3);
    g->addWidget(btn_delete_, 0, 4);
    // The arrows need no more than a finger; the captions share the rest of the row.
    for (int c : {2, 3, 4})
        g->setColumnStretch(c, 1);
    connect(up, &QPushButton::clicked, this, &TFM_SALES::select_previous_line);
    connect(down, &QPushButton::clicked, this, &TFM_SALES::select_next_line);
    connect(btn_change_quantity_, &QPushButton::clicked, this, [this] { order_.change_quantity(); focus_barcode(); });
    connect(btn_repeat_, &QPushButton::clicked, this, &TFM_SALES::btn_repeatMouseUp);
    connect(btn_delete_, &QPushButton::clicked, this, &TFM_SALES::btn_deleteMouseUp);
    return w;
}

// The extra edit buttons behind "...".
QWidget* TFM_SALES::build_more_edits()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_more_edits"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* h = new QHBoxLayout;
    btn_change_price_ = action_button(QStringLiteral("btn_change_price"), QStringLiteral("Изм. цену"), w);
    btn_gift_ = action_button(QStringLiteral("btn_gift"), QStringLiteral("Подарок"), w);
    h->addWidget(btn_change_price_);
    h->addWidget(btn_gift_);
    QWidget* discount_edits = build_discount_edits(w);
    h->addWidget(btn_client_);  // the order's row below has no room for a fifth button at 1024 px
    h->addStretch(1);
    v->addLayout(h);
    v->addWidget(discount_edits);
    more_edits_row_ = h;
    btn_gift_->hide();  // offered by the client's scheme
    connect(btn_change_price_, &QPushButton::clicked, this, &TFM_SALES::btn_change_priceClick);
    connect(btn_gift_, &QPushButton::clicked, this, &TFM_SALES::btn_giftClick);
    w->hide();
    return w;
}

QWidget* TFM_SALES::build_barcode_row()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_barcode"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* h = new QHBoxLayout;
    lbl_shtrih_ = new QLabel(w);
    lbl_shtrih_->setObjectName(QStringLiteral("lbl_shtrih"));
    lbl_shtrih_->setFont(touch_font(14));  // leaves the field room for a whole barcode
    edt_shtrih_ = new QLineEdit(w);
    edt_shtrih_->setObjectName(QStringLiteral("edt_shtrih"));
    edt_shtrih_->setMinimumHeight(52);
    edt_shtrih_->setFont(touch_font(18));
    btn_shtrih_ = action_button(QStringLiteral("btn_shtrih"), QStringLiteral("Ввод"), w);
    btn_code_search_ = action_button(QStringLiteral("btn_code_search"), QStringLiteral("Поиск по коду"), w);
    // One row, so the grid keeps the height for more lines at 1024x768.
    h->addWidget(lbl_shtrih_);
    h->addWidget(edt_shtrih_, 1);
    h->addWidget(btn_shtrih_);
    h->addWidget(btn_code_search_);
    v->addLayout(h);
    edt_shtrih_->installEventFilter(this);  // its Enter (eventFilter)
    connect(btn_shtrih_, &QPushButton::clicked, this, &TFM_SALES::btn_shtrihClick);
    connect(btn_code_search_, &QPushButton::clicked, this, &TFM_SALES::btn_code_searchClick);
    connect(chk_normal_mode_, &QCheckBox::clicked, this, &TFM_SALES::chk_normal_modeClick);
    return w;
}

// The bottom row: the clock, the salon's employee panel and extra windows on the left, the
// buttons that leave the order on the right. Which of them show depends on the interface.
QWidget* TFM_SALES::build_action_row()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("pnl_actions"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    lbl_time_ = new QLabel(w);
    lbl_time_->setObjectName(QStringLiteral("lbl_time"));
    lbl_time_->setFont(touch_font(16, true));
    h->addWidget(lbl_time_);
    // The note and "..." sit here: the edit row under the grid has no room left at 1024 px.
    btn_note_ = action_button(QStringLiteral("btn_note"), QStringLiteral("Примечание"), w);
    btn_more_edits_ = action_button(QStringLiteral("btn_more_edits"), QStringLiteral("..."), w);
    h->addWidget(btn_note_);
    h->addWidget(btn_more_edits_);
    connect(btn_note_, &QPushButton::clicked, this, &TFM_SALES::btn_noteClick);
    connect(btn_more_edits_, &QPushButton::clicked, this, &TFM_SALES::btn_more_editsClick);

    pnl_employee_ = new QWidget(w);
    pnl_employee_->setObjectName(QStringLiteral("pnl_employee"));
    auto* emp = new QHBoxLayout(pnl_employee_);
    emp->setContentsMargins(0, 0, 0, 0);
    auto* emp_caption = new QLabel(QStringLiteral("Мастер:"), pnl_employee_);
    set_touch_role(emp_caption, "muted");
    lbl_emp_panel_ = value_label(QStringLiteral("lbl_emp_panel"), pnl_employee_);
    emp->addWidget(emp_caption);
    emp->addWidget(lbl_emp_panel_);
    h->addWidget(pnl_employee_);

    btn_journal_ = action_button(QStringLiteral("btn_journal"), QStringLiteral("Журнал"), w);
    btn_materials_ = action_button(QStringLiteral("btn_materials"), QStringLiteral("Материалы"), w);
    btn_chat_ = action_button(QStringLiteral("btn_chat"), QStringLiteral("Чат"), w);
    btn_request_ = action_button(QStringLiteral("btn_request"), QStringLiteral("Заявка"), w);
    for (QWidget* b : {btn_journal_, btn_materials_, btn_chat_, btn_request_})
        h->addWidget(b);
    h->addStretch(1);

    btn_back_ = action_button(QStringLiteral("btn_back"), QStringLiteral("Назад"), w);
    btn_print_ = action_button(QStringLiteral("btn_print"), QStringLiteral("Печать счета"), w);
    btn_pay_ = pay_button(QStringLiteral("btn_pay"), w);
    btn_pay_off_ = pay_button(QStringLiteral("btn_pay_off"), w);
    btn_exit_ = action_button(QStringLiteral("btn_exit"), QStringLiteral("Выход"), w);
    for (QPushButton* b : {btn_back_, btn_print_, btn_pay_, btn_pay_off_, btn_exit_})
        h->addWidget(b, b->property(touch_role_property) == QLatin1String("primary") ? 1 : 0);

    connect(btn_back_, &QPushButton::clicked, this, &TFM_SALES::btn_backClick);
    connect(btn_print_, &QPushButton::clicked, this, &TFM_SALES::btn_printClick);
    connect(btn_pay_, &QPushButton::clicked, this, &TFM_SALES::btn_payClick);
    connect(btn_pay_off_, &QPushButton::clicked, this, &TFM_SALES::btn_pay_offClick);
    connect(btn_exit_, &QPushButton::clicked, this, &TFM_SALES::btn_exitClick);
    connect(btn_request_, &QPushButton::clicked, this, [this] { not_available(QStringLiteral("Заявки")); });
    connect(btn_materials_, &QPushButton::clicked, this, &TFM_SALES::btn_materialsClick);
    connect(btn_chat_, &QPushButton::clicked, this, [this] { not_available(QStringLiteral("Чат")); });
    connect(btn_journal_, &QPushButton::clicked, this, &TFM_SALES::btn_journalClick);
    for (QWidget* b : {static_cast<QWidget*>(pnl_employee_), static_cast<QWidget*>(btn_journal_),
                       static_cast<QWidget*>(btn_materials_), static_cast<QWidget*>(btn_chat_),
                       static_cast<QWidget*>(btn_request_), static_cast<QWidget*>(btn_back_),
                       static_cast<QWidget*>(btn_print_), static_cast<QWidget*>(btn_pay_),
                       static_cast<QWidget*>(btn_pay_off_)})
        b->hide();
    return w;
}

// The order's client, its discount and service, and a line's own percentages, under "...". The
// client button goes to the row above (the caller places it).
QWidget* TFM_SALES::build_discount_edits(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("pnl_discount_edits"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    btn_client_ = action_button(QStringLiteral("btn_client"), QStringLiteral("Клиент"), w);
    btn_discount_ = action_button(QStringLiteral("btn_discount"), QStringLiteral("Скидка на счет"), w);
    btn_service_ = action_button(QStringLiteral("btn_service"), QStringLiteral("Сервис на счет"), w);
    btn_hand_discount_ = action_button(QStringLiteral("btn_hand_discount"), QStringLiteral("Скидка"), w);
    btn_hand_service_ = action_button(QStringLiteral("btn_hand_service"), QStringLiteral("Сервис"), w);
    for (QPushButton* b : {btn_discount_, btn_service_, btn_hand_discount_, btn_hand_service_})
        h->addWidget(b);
    connect(btn_client_, &QPushButton::clicked, this, &TFM_SALES::btn_clientClick);
    connect(btn_discount_, &QPushButton::clicked, this, &TFM_SALES::btn_discountClick);
    connect(btn_service_, &QPushButton::clicked, this, &TFM_SALES::btn_serviceClick);
    connect(btn_hand_discount_, &QPushButton::clicked, this, &TFM_SALES::btn_manual_discountClick);
    connect(btn_hand_service_, &QPushButton::clicked, this, &TFM_SALES::btn_manual_serviceClick);
    // The client's price type shows in the menu; its gift button comes and goes with its scheme.
    connect(&order_, &SalesOrder::price_type_changed, this, [this](int price_type_id) {
        menu_->set_price_type(price_type_id);
        if (sells_from_menu())
            menu_->load_level(menu_->cur_parent_id());
    });
    connect(&order_, &SalesOrder::gift_offer_changed, this, [this](bool offered, const QString& caption) {
        btn_gift_->setText(caption.isEmpty() ? QStringLiteral("Подарок") : caption);
        btn_gift_->setVisible(offered);
    });
    return w;
}
