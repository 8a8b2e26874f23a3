/*
 * Builds and runs the workstation's main window: a code field with an on-screen keypad, a panel of
 * numbered interface buttons that takes the keypad's place after a login with several interfaces,
 * a sync status row and a bottom bar. A code reaches checkPassword from the keypad's Enter
 * (calc_click), from Return in the field (submit_code), or from typed keys caught by the
 * application-wide event filter. Hidden codes toggle the log or open the settings; any other code
 * goes to employee_login, which yields a message, a retry run or the interfaces. open_Interface
 * fills app_state with the employee and interface, runs the screen to its end, then clears
 * app_state again, so an interface_code other than none means an interface is open. The window is
 * also the sync view: its timer starts runs, and a run reports progress, errors and its times
 * through the SyncView overrides.
 */
#include "app/main_window.h"
#include "kitchen/ready_dishes_window.h"

#include "ui/window_mode.h"
#include "core/app_state.h"
#include "core/build_info.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/action_journal.h"
#include "data/sessions.h"
#include "data/shift.h"
#include "data/workplace_config.h"
#include "data/workplace_identity.h"
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "app/interfaces.h"
#include "print/print_queue.h"
#include "core/formats.h"
#include "ui/action_access.h"
#include "ui/touch_style.h"
#include "sync/tdm_sync.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStyle>
#include <QThread>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Key numbers passed to calc_click. Digits pass their own value 0..9, so these codes sit outside
// that range.
constexpr int key_enter = 13;
constexpr int key_dot = 12;
constexpr int key_clear = -2;
constexpr int key_back = -1;

// Smallest key size in pixels. A key spanning two columns gets twice the width plus the grid's 10
// px spacing, 2*96+10 = 202 px.
constexpr int key_min_width = 96;
constexpr int key_min_height = 60;
// Upper bound of the keypad panel, so the keys stop growing on a large screen.
constexpr int keypad_max_width = 620;
constexpr int keypad_max_height = 640;

// Help text shown by the "?" button in the bottom bar.
const QString help_employee_code = QStringLiteral(
    "HELP: Каждый сотрудник имеет персональный код для входа в рабочий интерфейс.\r\n"
    "1) Зайдите в личный кабинет и откройте справочник \"Сотрудники\";\r\n"
    "2) Выберите сотрудника и откройте вкладку \"Основное\";\r\n"
    "3) В поле \"Пароль\" укажите код сотрудника (только цифры).");

// Caption and help text of the "?" button in the no-internet panel of the status row.
const QString no_internet_caption = QStringLiteral("Нет соединения с личным кабинетом");
const QString help_no_internet = QStringLiteral(
    "ВНИМАНИЕ! При отсутсвии интернета пропадает связь с личным кабинетом. В связи с этим программа не может "
    "выгрузить данные в личный кабинет, а также получить изменения данных с сервера!");

// Names the button so it can be looked up by objectName. A non-null role becomes a "role" property
// the style can select on; a null role leaves the property unset.
QPushButton* make_button(const QString& name, const QString& text, QWidget* parent, const char* role = nullptr)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);  // the code field keeps the focus while keys are tapped
    if (role)
        b->setProperty("role", QString::fromLatin1(role));
    return b;
}

}  // namespace

// Fills the memo with the lines already logged, then follows the log through its signals: later
// lines are appended, and a clear of the log empties the memo too.
LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setObjectName(QStringLiteral("Memo1"));
    const QStringList existing = ProgramLog::instance().lines();
    for (const QString& line : existing)
        appendPlainText(line);
    connect(&ProgramLog::instance(), &ProgramLog::line_added, this, &QPlainTextEdit::appendPlainText);
    connect(&ProgramLog::instance(), &ProgramLog::cleared, this, &QPlainTextEdit::clear);
}

// A double click clears the shared log itself, not just this view; its cleared signal then empties
// the memo through the connection made in the constructor.
void LogMemo::mouseDoubleClickEvent(QMouseEvent*) { ProgramLog::instance().clear(); }

// Lays the window out top to bottom: logo and workplace names with version badges, the
// fixed-height sync status row, the login hint, the middle area shared by the keypad and the
// interface choice, the disk space warning and the bottom bar. build_keypad must run before the
// middle column is built, because the column takes pnl_calc_.
TFM_MAIN::TFM_MAIN(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFM_MAIN"));
    setWindowTitle(QStringLiteral("Quorelpos Фронт-Офис"));
    // The smallest screen the layout below is sized for.
    setMinimumSize(1024, 768);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);

    auto* top = new QHBoxLayout;
    auto* img_logo = new QLabel(QStringLiteral("Quorelpos"), this);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setProperty("role", QStringLiteral("logo"));
    top->addWidget(img_logo);
    top->addStretch();
    auto* place = new QGridLayout;
    // The two captions are hidden by show_identity_failed and shown again by show_identity.
    lbl_point_caption_ = new QLabel(QStringLiteral("Торговая точка"), this);
    lbl_point_caption_->setObjectName(QStringLiteral("lbl_ap_wp_cap1"));
    lbl_workplace_caption_ = new QLabel(QStringLiteral("Рабочее место"), this);
    lbl_workplace_caption_->setObjectName(QStringLiteral("lbl_ap_wp_cap2"));
    lbl_point_caption_->setProperty("role", QStringLiteral("muted"));
    lbl_workplace_caption_->setProperty("role", QStringLiteral("muted"));
    lbl_point_ = new QLabel(this);
    lbl_point_->setObjectName(QStringLiteral("lbl_ap_wp1"));
    lbl_workplace_ = new QLabel(this);
    lbl_workplace_->setObjectName(QStringLiteral("lbl_ap_wp2"));
    place->addWidget(lbl_point_caption_, 0, 0);
    place->addWidget(lbl_point_, 0, 1);
    place->addWidget(lbl_workplace_caption_, 1, 0);
    place->addWidget(lbl_workplace_, 1, 1);
    // The last run's times go under the names: the status row keeps its width for the
    // no-internet notice and the progress of a run, side by side at 1024 px.
    lbl_last_sync_ = new QLabel(this);
    lbl_last_sync_->setObjectName(QStringLiteral("lbl_last_sync"));
    lbl_last_sync_->setProperty("role", QStringLiteral("muted"));
    place->addWidget(lbl_last_sync_, 2, 0, 1, 2);
    top->addLayout(place);
    // Hidden until set_https_visible or a return from the settings shows it.
    lblHTTPS_ = new QLabel(QStringLiteral("HTTPS"), this);
    lblHTTPS_->setObjectName(QStringLiteral("lblHTTPS"));
    lblHTTPS_->setProperty("role", QStringLiteral("badge"));
    lblHTTPS_->hide();
    LabelVersion_ = new QLabel(this);
    LabelVersion_->setObjectName(QStringLiteral("LabelVersion"));
    LabelVersion_->setProperty("role", QStringLiteral("muted"));
    auto* badges = new QVBoxLayout;
    badges->addWidget(lblHTTPS_, 0, Qt::AlignRight);
    badges->addWidget(LabelVersion_, 0, Qt::AlignRight);
    top->addSpacing(24);
    top->addLayout(badges);
    root->addLayout(top);
    // Fixed height: the keypad stays in place when the no-internet panel or the progress of a
    // run comes and goes.
    auto* status = new QWidget(this);
    status->setFixedHeight(56);
    // build_sync_status creates its widgets without parents; installing the layout on status
    // reparents them to it.
    status->setLayout(build_sync_status());
    status->layout()->setContentsMargins(0, 0, 0, 0);
    root->addWidget(status);

    lbl_login_hint_ = new QLabel(QStringLiteral("Для входа проведите картой или введите пароль"), this);
    lbl_login_hint_->setObjectName(QStringLiteral("label2"));
    lbl_login_hint_->setProperty("role", QStringLiteral("title"));
    lbl_login_hint_->setAlignment(Qt::AlignCenter);
    lbl_login_hint_->setWordWrap(true);
    root->addWidget(lbl_login_hint_);
    build_keypad();
    // The keypad and the interface choice take turns in the middle, which takes what the rows
    // above and below leave: the keys grow on a large screen and stay whole on a small one.
    div_interface_btn_ = new QWidget(this);
    div_interface_btn_->setObjectName(QStringLiteral("div_interface_btn"));
    auto* choice = new QGridLayout(div_interface_btn_);
    choice->setSpacing(12);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setAlignment(Qt::AlignTop);
    div_interface_btn_->setMaximumWidth(900);
    div_interface_btn_->hide();
    // Stretch factors 1:20:20:1 share the spare height. The keypad and the choice are shown in
    // turn, and a hidden widget takes no space, so the visible one gets most of the middle.
    auto* column = new QVBoxLayout;
    column->addStretch(1);
    column->addWidget(pnl_calc_, 20);
    column->addWidget(div_interface_btn_, 20);
    column->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addLayout(column, 20);
    centre->addStretch(1);
    root->addLayout(centre, 1);
    lblDiskSpace_ = new QLabel(this);
    lblDiskSpace_->setObjectName(QStringLiteral("lblDiskSpace"));
    lblDiskSpace_->setProperty("role", QStringLiteral("warning"));
    lblDiskSpace_->setWordWrap(true);
    lblDiskSpace_->hide();
    root->addWidget(lblDiskSpace_);
    root->addLayout(build_bottom_bar());

    // Not added to any layout and kept hidden. setFixedSize still gives it a width of 380 and a
    // height of 64, which construct_interface reads as the minimum size of each interface button.
    btn_interface_ = make_button(QStringLiteral("btn_interface"), QString(), this);
    // All ten interfaces in two columns still fit the middle of a 1024x768 screen.
    btn_interface_->setFixedSize(380, 64);
    btn_interface_->hide();

    // Kept out of the layouts: place_panels sets its geometry on every resize, and toggle_log
    // raises it above the keypad.
    log_memo_ = new LogMemo(this);
    log_memo_->setProperty(touch_overlay_property, true);  // for support staff, over the keypad
    log_memo_->hide();

    connect(&WorkplaceSession::instance(), &WorkplaceSession::identity_shown, this, &TFM_MAIN::show_identity);
    connect(&WorkplaceSession::instance(), &WorkplaceSession::identity_failed, this, &TFM_MAIN::show_identity_failed);
    // Back-office errors are shown with the default help of show_message.
    connect(&WorkplaceSession::instance(), &WorkplaceSession::error_found, this,
            [](const QString& text) { show_message(text); });
    // Queued like the back office's identity signals, so the names show in the order they came.
    connect(&WorkplaceNotifier::instance(), &WorkplaceNotifier::identity_failed, this, &TFM_MAIN::show_identity_failed,
            Qt::QueuedConnection);
    // A synchronisation run cannot show anything itself; the run does not wait for the user.
    connect(&TDM_SYNC::instance(), &TDM_SYNC::error_found, this, [](const QString& text) { show_message(text); },
            Qt::QueuedConnection);
    // A failed employee-session heartbeat is shown as a message.
    connect(&heartbeats_, &SessionHeartbeats::employee_session_failed, this, [](const QString& error) { show_message(error); });
    // Application-wide filter: every key press, and the mouse press on the login hint, passes
    // through eventFilter, which handles only events aimed at this window.
    qApp->installEventFilter(this);

    // Children of the window, so that they can be found by name like its controls.
    tmr_sync_.setParent(this);
    tmr_pb_.setParent(this);
    tmr_sync_.setObjectName(QStringLiteral("Timer"));
    // Initial interval. start_sync_schedule sets the interval for the first run before it starts
    // the timer.
    tmr_sync_.setInterval(sync_interval_ms);
    // Each tick goes to start_sync_run, which stops the timer and starts it again.
    connect(&tmr_sync_, &QTimer::timeout, this, &TFM_MAIN::start_sync_run);
    tmr_pb_.setObjectName(QStringLiteral("tmr_pb"));
    tmr_pb_.setInterval(1000);
    // Steps the bar one unit a second and wraps to 0 after the maximum. With the range 0..5 the
    // values run 0, 1, … 5, 0, so the bar shows activity, not a share of the work done.
    connect(&tmr_pb_, &QTimer::timeout, this, [this] {
        const int next = pb_download_->value() + 1;
        pb_download_->setValue(next > pb_download_->maximum() ? 0 : next);
    });
    // Registers this window as the view that synchronisation runs report to.
    set_sync_view(this);
}

// Stops the print service and removes the filter. The sync view is cleared only while it still
// points here, so a later registration by another view stays in place.
TFM_MAIN::~TFM_MAIN()
{
    stop_print_service();
    qApp->removeEventFilter(this);
    if (sync_view() == this)
        set_sync_view(nullptr);
}

// Builds the code field across row 0 and a grid of keys below it. Digits 7-9, 4-6 and 1-3 fill
// rows 1-3, with back, clear and dot in column 3, and 0 and Enter each span two columns in row 4.
// Every key sends its key number to calc_click.
void TFM_MAIN::build_keypad()
{
    pnl_calc_ = new QWidget(this);
    pnl_calc_->setObjectName(QStringLiteral("pnl_calc"));
    // The keys share the height the window leaves the keypad: finger-sized at 1024x768, larger on
    // a large screen up to a size where the keypad still reads as one block.
    pnl_calc_->setMaximumSize(keypad_max_width, keypad_max_height);
    auto* grid = new QGridLayout(pnl_calc_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    edt_code_ = new QLineEdit(pnl_calc_);
    edt_code_->setObjectName(QStringLiteral("edit1"));
    // Password echo, so the personal code never shows on the screen.
    edt_code_->setEchoMode(QLineEdit::Password);
    edt_code_->setAlignment(Qt::AlignCenter);
    edt_code_->setMinimumHeight(64);
    grid->addWidget(edt_code_, 0, 0, 1, 4);
    // Return in the field, for example from a physical keyboard, goes to submit_code rather than
    // calc_click. handle_typed_key lets it through unless it acts on the typed keys.
    connect(edt_code_, &QLineEdit::returnPressed, this, &TFM_MAIN::submit_code);
    // Typing on the keypad brings the window back to a normal level under other windows.
    connect(edt_code_, &QLineEdit::textChanged, this, [this] {
        // The flag is changed only while it is set, so later characters leave the window flags
        // alone.
        if (windowFlags() & Qt::WindowStaysOnTopHint)
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
    });

    // number goes to calc_click, name becomes the objectName, and row, col and span give the grid
    // cell, with span counting columns.
    struct Key {
        int number;
        const char* name;
        QString text;
        int row, col, span;
    };
    const Key keys[] = {
        {7, "key_7", "7", 1, 0, 1}, {8, "key_8", "8", 1, 1, 1}, {9, "key_9", "9", 1, 2, 1},
        {key_back, "key_back", "⌫", 1, 3, 1}, {4, "key_4", "4", 2, 0, 1}, {5, "key_5", "5", 2, 1, 1},
        {6, "key_6", "6", 2, 2, 1}, {key_clear, "key_clear", "C", 2, 3, 1}, {1, "key_1", "1", 3, 0, 1},
        {2, "key_2", "2", 3, 1, 1}, {3, "key_3", "3", 3, 2, 1}, {key_dot, "key_dot", ".", 3, 3, 1},
        {0, "key_0", "0", 4, 0, 2}, {key_enter, "key_enter", "Вход", 4, 2, 2},
    };
    for (const Key& k : keys) {
        // Enter gets the "primary" role; every other key gets "key".
        auto* b = make_button(QString::fromLatin1(k.name), k.text, pnl_calc_, k.number == key_enter ? "primary" : "key");
        // A two-column key's minimum width, 202 px, covers its two cells and the spacing between
        // them.
        set_touch_min_size(b, k.span == 1 ? key_min_width : 2 * key_min_width + 10, key_min_height);
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" padding: 0px;"));  // "Вход" as high as the digits
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        grid->addWidget(b, k.row, k.col, 1, k.span);
        // Copied so the lambda captures the key number by value.
        const int number = k.number;
        connect(b, &QPushButton::clicked, this, [this, number] { calc_click(number); });
    }
}

// Left to right: settings, employee-code help, the information text taking the spare width
// (stretch 1), sync, ready dishes and exit.
QHBoxLayout* TFM_MAIN::build_bottom_bar()
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    // The buttons are as wide as their captions and the information text keeps its own lines, so
    // the row fits a 1024 px wide screen.
    btn_settings_ = make_button(QStringLiteral("btn_settings"), QStringLiteral("Настройки"), this);
    set_touch_min_size(btn_settings_, 96, 64);
    connect(btn_settings_, &QPushButton::clicked, this, &TFM_MAIN::btn_settingsClick);
    imgEmpCode_ = make_button(QStringLiteral("imgEmpCode"), QStringLiteral("?"), this);
    set_touch_min_size(imgEmpCode_, 48, 64);
    imgEmpCode_->setToolTip(QStringLiteral("Код сотрудника для входа в рабочий интерфейс"));
    connect(imgEmpCode_, &QPushButton::clicked, this,
            [] { show_message(QStringLiteral("Код сотрудника для входа в рабочий интерфейс"), help_employee_code); });
    lbl_logo_inf_ = new QLabel(this);
    lbl_logo_inf_->setObjectName(QStringLiteral("lbl_logo_inf"));
    lbl_logo_inf_->setProperty("role", QStringLiteral("muted"));
    lbl_logo_inf_->setAlignment(Qt::AlignCenter);
    // Its visibility is set by update_sync_button.
    btn_sync_mf_ = make_button(QStringLiteral("btn_sync_mf"), QStringLiteral("Синхронизация  "), this);
    btn_sync_mf_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btn_sync_mf_->setIconSize(QSize(28, 28));
    set_touch_min_size(btn_sync_mf_, 96, 64);
    connect(btn_sync_mf_, &QPushButton::clicked, this, &TFM_MAIN::btn_sync_mfClick);
    // The waiters' look at the kitchen, on workstations set up for it (local setting cook_ready).
    btnCoockedItems_ = make_button(QStringLiteral("btnCoockedItems"), QStringLiteral("Готовые блюда"), this);
    set_touch_min_size(btnCoockedItems_, 96, 64);
    btnCoockedItems_->hide();  // until show_keypad reads cook_ready
    connect(btnCoockedItems_, &QPushButton::clicked, this, [] { show_ready_dishes(); });
    // The "danger" role styles the exit button apart from the others.
    btn_exit_ = make_button(QStringLiteral("btn_exit"), QStringLiteral("      Закрыть"), this, "danger");
    set_touch_min_size(btn_exit_, 96, 64);
    connect(btn_exit_, &QPushButton::clicked, this, &TFM_MAIN::btn_exitClick);

    bar->addWidget(btn_settings_);
    bar->addWidget(imgEmpCode_);
    bar->addWidget(lbl_logo_inf_, 1);
    bar->addWidget(btn_sync_mf_);
    bar->addWidget(btnCoockedItems_);
    bar->addWidget(btn_exit_);
    return bar;
}

// Builds the status row: the no-internet panel on the left, then the run indicator (icon, text and
// bar) between two stretches. All of them start hidden. show_auth_error and hide_no_internet drive
// the panel, and set_indicator_visible drives the indicator.
QHBoxLayout* TFM_MAIN::build_sync_status()
{
    auto* row = new QHBoxLayout;
    // Created without a parent and reparented when the row is installed on the status widget in
    // the constructor.
    pnlNoInternet_ = new QWidget;
    pnlNoInternet_->setObjectName(QStringLiteral("pnlNoInternet"));
    auto* panel = new QHBoxLayout(pnlNoInternet_);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(sync_texts::no_internet, pnlNoInternet_);
    caption->setObjectName(QStringLiteral("lblNoInternet"));
    caption->setProperty("role", QStringLiteral("warning"));
    auto* help = make_button(QStringLiteral("imgNoInternt"), QStringLiteral("?"), pnlNoInternet_);
    set_touch_min_size(help, 56, 44);  // with its padding as high as the status row
    help->setToolTip(no_internet_caption);
    connect(help, &QPushButton::clicked, this, [] { show_message(no_internet_caption, help_no_internet); });
    panel->addWidget(caption);
    panel->addWidget(help);
    pnlNoInternet_->hide();

    // The progress of a run, between the two.
    img_glass_ = new QLabel;
    img_glass_->setObjectName(QStringLiteral("img_glass"));
    img_glass_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(28, 28));
    lbl_inf_download_ = new QLabel(sync_texts::indicator);
    lbl_inf_download_->setObjectName(QStringLiteral("lbl_inf_download"));
    pb_download_ = new QProgressBar;
    pb_download_->setObjectName(QStringLiteral("pb_download"));
    // The range the tmr_pb_ tick wraps around.
    pb_download_->setRange(0, 5);
    pb_download_->setTextVisible(false);
    pb_download_->setFixedSize(160, 16);
    img_glass_->hide();
    lbl_inf_download_->hide();
    pb_download_->hide();

    row->setSpacing(12);
    row->addWidget(pnlNoInternet_);
    row->addStretch();
    row->addWidget(img_glass_);
    row->addWidget(lbl_inf_download_);
    row->addWidget(pb_download_);
    row->addStretch();
    return row;
}

// Builds the new text from the field's current text, then either submits it or writes it back. For
// example, with "12" in the field, key 7 gives "127", key_back gives "1", and key_clear gives "".
// Back on an empty field leaves it empty. Enter submits the text unchanged and empties the field,
// whatever checkPassword returns.
void TFM_MAIN::calc_click(int key)
{
    QString text = edt_code_->text();
    if (key >= 0 && key <= 9)
        text += QString::number(key);
    else if (key == key_dot)
        text += QLatin1Char('.');
    else if (key == key_clear)
        text.clear();
    else if (key == key_back)
        text.chop(1);

    if (key == key_enter) {
        checkPassword(text);
        edt_code_->clear();
    } else {
        edt_code_->setText(text);
        // Cursor at the end, so keys typed on a physical keyboard continue after the last digit.
        edt_code_->setCursorPosition(int(text.size()));
    }
    // Focus goes back to the field only while it shows, not while the interface choice has
    // replaced the keypad.
    if (edt_code_->isVisible())
        edt_code_->setFocus();
}

// Returns false for an empty code. The two hidden codes are tested before the open-interface
// check, so they work even while an employee's interface is open. Returns true only when
// interfaces were found and then opened or offered.
bool TFM_MAIN::checkPassword(const QString& code)
{
    if (code.isEmpty())
        return false;
    if (code == build_info::hidden_log_code()) {
        toggle_log();
        return false;
    }
    if (code == build_info::hidden_settings_code()) {
        btn_settingsClick();
        return false;
    }
    // One employee works at a time. Working windows leave the main window usable, and a second
    // login would take over the open interface's employee and session.
    if (!is(app_state.interface_code, InterfaceCode::none)) {
        show_message(QStringLiteral("Открыт рабочий интерфейс сотрудника ") + app_state.employee_name
                     + QStringLiteral(". Другой сотрудник может войти, когда он будет закрыт."));
        return false;
    }
    // The result carries an optional message with help, an outcome and, for the interfaces
    // outcome, the rows.
    const EmployeeLoginResult result = employee_login(code);
    if (!result.message.isEmpty())
        show_message(result.message, result.help);
    // A retry outcome starts a run in addition to any message, and the login still fails.
    if (result.outcome == EmployeeLoginResult::Outcome::sync_retry)
        start_sync_run();
    if (result.outcome != EmployeeLoginResult::Outcome::interfaces)
        return false;
    login_rows_ = result.interfaces;
    // A single interface opens at once. open_Interface returns only after the screen closes, so
    // true is returned after the visit.
    if (login_rows_.size() == 1)
        open_Interface(login_rows_.first());
    else
        construct_interface(login_rows_);
    return true;
}

// Rebuilds the choice on each call. The old buttons are deleted, then one button is made for each
// row whose interface opens a work window. Buttons are numbered 1, 2, … in row order and laid out
// two per grid row; for example, button 5 goes to grid row (5-1)/2 = 2, column (5-1)%2 = 0.
// Skipped rows take no number, so the numbers stay consecutive.
void TFM_MAIN::construct_interface(const QList<EmployeeInterfaceRow>& rows)
{
    auto* grid = static_cast<QGridLayout*>(div_interface_btn_->layout());
    // Deleting a widget also takes it out of the grid, so the new buttons start from empty cells.
    for (QPushButton* old : div_interface_btn_->findChildren<QPushButton*>())
        delete old;
    int n = 0;
    for (const EmployeeInterfaceRow& row : rows) {
        if (!opens_work_window(row.interface_code))
            continue;
        ++n;
        auto* b = make_button(QStringLiteral("btn_interface_%1").arg(n),
                              QString::number(n) + QStringLiteral(") ") + row.interface_name, div_interface_btn_);
        b->setFont(touch_font(20, true));
        set_touch_min_size(b, btn_interface_->width(), btn_interface_->height());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // key_number lets open_interface_by_key click a button from a digit key; only numbers 1..9
        // can be reached that way.
        b->setProperty("interface_code", row.interface_code);
        b->setProperty("key_number", n);
        grid->addWidget(b, (n - 1) / 2, (n - 1) % 2);
        // The row is captured by value, so the button still works after login_rows_ changes.
        connect(b, &QPushButton::clicked, this, [this, row] { open_Interface(row); });
    }
    div_interface_btn_->show();
    div_interface_btn_->raise();
    pnl_calc_->hide();
    lbl_login_hint_->hide();
    // Focus leaves the now hidden code field and goes to the window.
    setFocus();
}

// Clicks the first button whose key_number matches. A number with no button, such as 7 when five
// show, does nothing.
void TFM_MAIN::open_interface_by_key(int key_number)
{
    for (QPushButton* b : div_interface_btn_->findChildren<QPushButton*>())
        if (b->property("key_number").toInt() == key_number) {
            b->click();
            return;
        }
}

// The three refusals (no screen, no open shift, busy employee session) and a normal visit all end
// the same way: app_state is cleared and the keypad returns. A visit brackets screen(), which
// returns when the interface closes, with the employee session and the entry and leave journal
// lines.
void TFM_MAIN::open_Interface(const EmployeeInterfaceRow& row)
{
    apply_program_formats();
    div_interface_btn_->hide();
    // Set before the checks below, which take no arguments, and cleared at the end on every path.
    app_state.employee_id = row.employee_id;
    app_state.employee_name = row.employee_name;
    app_state.interface_code = row.interface_code;

    // Without its screen there is no visit: no session, statistics or journal lines, and no
    // point in asking for an open shift first.
    const InterfaceScreen screen = interface_screen(row.interface_code);
    if (!screen) {
        show_message(interface_unavailable_text(row.interface_name));
    } else if (interface_needs_open_shift(row.interface_code) && get_change_status() != 0) {
        show_message(QStringLiteral("Смена не открыта!"));
    } else if (check_status_employee_session() != 0) {
        show_message(QStringLiteral("Сессия данного сотрудника занята!"));
    } else {
        // A failure to create the session is shown, but the visit still goes on.
        if (const QString error = create_employee_session(); !error.isEmpty())
            show_message(error);
        record_interface_use(row.interface_code, row.interface_name);
        add_action_log(interface_entry_text(row.interface_code) + row.employee_name, log_interface_enter);
        screen();
        add_action_log(interface_leave_text(row.interface_code) + row.employee_name, log_interface_leave);
        if (const QString error = kill_employee_session(); !error.isEmpty())
            show_message(error);
    }

    // Back to none, so checkPassword accepts the next login and report_manual_sync reports again.
    app_state.employee_id = 0;
    app_state.employee_name.clear();
    app_state.interface_code = code_value(InterfaceCode::none);
    lbl_login_hint_->show();
    pnl_calc_->show();
    if (edt_code_->isVisible())
        edt_code_->setFocus();
}

void TFM_MAIN::start_sessions()
{
    create_workplace_session();
    heartbeats_.start();
}

// Restores the captions that show_identity_failed hid.
void TFM_MAIN::show_identity(const QString& point_name, const QString& workplace_name)
{
    lbl_point_->setText(point_name);
    lbl_workplace_->setText(workplace_name);
    lbl_point_caption_->show();
    lbl_workplace_caption_->show();
}

// The captions hide and the names give way to the failure texts; report_manual_sync uses the same
// texts after a failed button run.
void TFM_MAIN::show_identity_failed()
{
    lbl_point_caption_->hide();
    lbl_workplace_caption_->hide();
    lbl_point_->setText(identity_failed_point_text);
    lbl_workplace_->setText(identity_failed_workplace_text);
}

// cook_ready is read on each call, so a change in the settings shows the next time the keypad
// returns. Only the value "1" shows the ready dishes button.
void TFM_MAIN::show_keypad()
{
    div_interface_btn_->hide();
    lbl_login_hint_->show();
    pnl_calc_->show();
    btnCoockedItems_->setVisible(get_local_setting(QStringLiteral("cook_ready")) == QLatin1String("1"));
    if (edt_code_->isVisible())
        edt_code_->setFocus();
}

// The memo is outside the layouts, so raising it puts it above the keypad.
void TFM_MAIN::toggle_log()
{
    log_memo_->setVisible(!log_memo_->isVisible());
    if (log_memo_->isVisible())
        log_memo_->raise();
}

void TFM_MAIN::set_disk_space_warning(const QString& text, bool visible)
{
    lblDiskSpace_->setText(text);
    lblDiskSpace_->setVisible(visible);
}

void TFM_MAIN::set_version(const QString& version_label, const QString& info_text)
{
    LabelVersion_->setText(version_label);
    lbl_logo_inf_->setText(info_text);
}

void TFM_MAIN::set_https_visible(bool visible) { lblHTTPS_->setVisible(visible); }

// Refused while app_state holds a synchronisation run. The keypad hides while the exit password is
// asked. A wrong or cancelled password brings it back; a correct password, or an unreadable
// workplace row, goes on to exit_program.
void TFM_MAIN::btn_exitClick()
{
    edt_code_->setFocus();
    if (app_state.sync_thread) {
        show_message(sync_texts::wait_for_end);
        return;
    }
    pnl_calc_->hide();
    lbl_login_hint_->hide();
    // A workplace whose row cannot be read (no tables before the first synchronisation) has no
    // exit password to ask for; a failure on the way never keeps the program from ending.
    bool unreadable = false;
    if (!get_pwd_result(QStringLiteral("pwdexit"), QStringLiteral("\"Выход\""), &unreadable) && !unreadable) {
        lbl_login_hint_->show();
        pnl_calc_->show();
        edt_code_->setFocus();
        return;
    }
    exit_program();
}

// Logs out of the back office and clears its cookies only when the connection check succeeds. Then
// the heartbeats stop before the workplace session is ended, and the database watchdog stops
// before the database is disconnected. Power-off, where configured, is started detached before
// exit_requested is emitted as the last step.
void TFM_MAIN::exit_program()
{
    TDM_HTTP& http = TDM_HTTP::instance();
    if (http.check_internet_connection()) {
        http.logout();
        http.clear_stored_cookies();
    }
    heartbeats_.stop();
    stop_print_service();
    kill_workplace_session();
    TDM_BASE::instance().stop_watchdog();
    TDM_BASE::instance().disconnectDB();
    resolve_base_file_name();
    if (workplace_config.switchOffCompAfterClose)
        QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
    emit exit_requested();
}

// Hides both middle panels while the password is asked. settings_requested is emitted only for a
// non-empty match with the stored settings_pwd. Afterwards the keypad returns, and the HTTPS
// badge, the sync button and the window mode are read again.
void TFM_MAIN::btn_settingsClick()
{
    div_interface_btn_->hide();
    pnl_calc_->hide();
    lbl_login_hint_->hide();
    const QString typed = ask_keyboard_input(QString(), true, QStringLiteral("Введите пароль настроек"));
    const QString password = get_local_setting(QStringLiteral("settings_pwd"));
    // An empty entry (a cancelled prompt) never opens the settings, even without a stored password.
    if (!typed.isEmpty() && typed == password)
        emit settings_requested();
    lbl_login_hint_->show();
    pnl_calc_->show();
    lblHTTPS_->setVisible(app_state.use_https);
    update_sync_button();  // "Скрыть кнопку синхронизации" takes effect at once
    apply_window_mode(this);  // the settings may have switched the window mode
    edt_code_->setFocus();
}

// Acts only on the first showing. The print service starts here only if start_sync_schedule has
// already set config_loaded_ and print_serv_android is "1", so that call must come before the
// window is first shown.
void TFM_MAIN::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_before_)
        return;
    shown_before_ = true;
    if (config_loaded_ && get_local_setting(QStringLiteral("print_serv_android")) == QLatin1String("1"))
        start_print_service();
}

// A missing configuration uses the shorter first interval. Later ticks keep whichever interval is
// set here until set_sync_interval changes it.
void TFM_MAIN::start_sync_schedule(bool config_missing)
{
    config_loaded_ = !config_missing;
    update_sync_button();
    tmr_sync_.setInterval(config_missing ? sync_first_interval_no_config_ms : sync_interval_ms);
    tmr_sync_.start();
}

// Runs happen here on a sync workplace or with an sqlite base. Even then the button shows only
// while off_sync is 0.
void TFM_MAIN::update_sync_button()
{
    const bool runs_here = is_sync_workplace() || app_state.base_type == QLatin1String("sqlite");
    btn_sync_mf_->setVisible(runs_here && app_state.off_sync == 0);
}

// While the window is hidden no run starts, but the timer is still restarted. Either way the next
// tick comes a full interval after this call.
void TFM_MAIN::start_sync_run()
{
    tmr_sync_.stop();
    if (isVisible())
        TDM_SYNC::instance().start();
    tmr_sync_.start();
}

void TFM_MAIN::btn_sync_mfClick()
{
    // Runs switched off here: the button is hidden then, and a yes would change nothing.
    if (app_state.off_sync != 0)
        return;
    if (app_state.sync_thread) {
        show_message(sync_texts::wait_for_end);
        return;
    }
    if (!ask_yes_no(sync_texts::ask_manual))
        return;
    // Cleared so that an earlier failed run is not reported for this one.
    manual_run_auth_failed_ = false;
    start_sync_run();
    // The run cannot end before this returns: its first step waits for this thread.
    if (auto* run = qobject_cast<QThread*>(app_state.sync_thread.data()))
        connect(run, &QThread::finished, this, &TFM_MAIN::report_manual_sync);
}

// The outcome is the failure texts when the run could not log in. Otherwise it is the last-run
// label, which the run updates through set_last_sync.
void TFM_MAIN::report_manual_sync()
{
    // An interface opened meanwhile is not covered by news of the run; the labels keep them.
    if (!is(app_state.interface_code, InterfaceCode::none))
        return;
    const QString outcome = manual_run_auth_failed_
        ? identity_failed_point_text + QLatin1Char(' ') + identity_failed_workplace_text
        : lbl_last_sync_->text().trimmed();
    show_message(sync_texts::finished + QStringLiteral("\r\n") + outcome);
}

// Visibility relative to the window, so the answer holds even while the window itself is hidden.
bool TFM_MAIN::indicator_visible() const { return lbl_inf_download_->isVisibleTo(this); }

// Showing resets the bar to 0 and starts its tick; hiding stops the tick.
void TFM_MAIN::set_indicator_visible(bool visible)
{
    if (visible)
        pb_download_->setValue(0);
    lbl_inf_download_->setVisible(visible);
    img_glass_->setVisible(visible);
    pb_download_->setVisible(visible);
    if (visible)
        tmr_pb_.start();
    else
        tmr_pb_.stop();
}

void TFM_MAIN::set_indicator_text(const QString& text) { lbl_inf_download_->setText(text); }

// Marks the button run as failed for report_manual_sync, shows the failure names and shows the
// no-internet panel. hide_no_internet hides the panel again.
void TFM_MAIN::show_auth_error()
{
    manual_run_auth_failed_ = true;
    show_identity_failed();
    pnlNoInternet_->show();
}

void TFM_MAIN::hide_no_internet() { pnlNoInternet_->hide(); }

void TFM_MAIN::set_last_sync(const QString& text) { lbl_last_sync_->setText(text); }

// One message per text, in order, each waiting for the user before the next.
void TFM_MAIN::show_messages(const QStringList& texts)
{
    for (const QString& text : texts)
        show_message(text);
}

void TFM_MAIN::set_sync_interval(int ms)
{
    // A new interval counts from now, as the next run starts a full interval after this one ended.
    tmr_sync_.setInterval(ms);
    // A stopped timer stays stopped; the new interval applies when it is next started.
    if (tmr_sync_.isActive())
        tmr_sync_.start();
}

// The hidden log code is matched against app_state.typed_keys, the keys collected by
// handle_typed_key. Any other entry goes to checkPassword with the field text, and the field is
// emptied in both cases.
void TFM_MAIN::submit_code()
{
    const QString text = edt_code_->text();
    if (app_state.typed_keys == build_info::hidden_log_code())
        toggle_log();
    else
        checkPassword(text);
    edt_code_->clear();
}

// A press on the login hint shows the keypad and still goes on to the hint. Key presses count only
// for widgets inside this window.
bool TFM_MAIN::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == lbl_login_hint_) {
        show_keypad();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // A key event travels from the focused control up to its parents; look at it only once.
    QWidget* focus = QApplication::focusWidget();
    // For example, with edt_code_ focused, a key press is handled when edt_code_ is the watched
    // object and ignored as it goes up to the parents; with no focus widget, it is handled at the
    // window.
    const bool first_delivery = focus ? watched == focus : watched == this;
    return first_delivery && handle_typed_key(static_cast<QKeyEvent*>(event));
}

// Return or Enter consumes the event only when the typed keys spell "exit" or the hidden settings
// code; otherwise it goes on to the field's returnPressed. While the choice shows, Escape returns
// to the keypad and digits 1..9 open that button. Qt::Key_1..Key_9 are consecutive, so key - Key_0
// gives 1..9, and 0 opens nothing. Every other key adds its text to typed_keys and passes on.
bool TFM_MAIN::handle_typed_key(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (app_state.typed_keys == QLatin1String("exit")) {
            btn_exitClick();
            return true;
        }
        if (app_state.typed_keys == build_info::hidden_settings_code()) {
            btn_settingsClick();
            return true;
        }
        return false;
    }
    if (div_interface_btn_->isVisible()) {
        if (key == Qt::Key_Escape) {
            show_keypad();
            return true;
        }
        if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            app_state.typed_keys += event->text();
            open_interface_by_key(key - Qt::Key_0);
            return true;
        }
    }
    app_state.typed_keys += event->text();
    return false;
}

// While the choice shows, a click on the window itself returns to the keypad.
void TFM_MAIN::mousePressEvent(QMouseEvent* event)
{
    if (div_interface_btn_->isVisible())
        show_keypad();
    QWidget::mousePressEvent(event);
}

void TFM_MAIN::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_panels();
}

// The memo sits at the right, up to 560 px wide or half the window. At 1024x768 it is min(560,
// 512) = 512 wide, at x = 1024-512-16 = 496, y = 80, and 768-180 = 588 high; a window lower than
// 180 px gives a height of 0.
void TFM_MAIN::place_panels()
{
    const int memo_w = qMin(560, width() / 2);
    log_memo_->setGeometry(width() - memo_w - 16, 80, memo_w, qMax(0, height() - 180));
}
