/*
 * Builds and drives the database connection dialog: a chooser between MySQL (item 0) and SQLite
 * (item 1), a MySQL connection form, an SQLite connect button, help texts and a button that checks
 * the local MariaDB/MySQL service through an external process. connectForm loads the stored base
 * type and fields and tries to connect without showing anything, and only runs the dialog modally
 * when that attempt fails. The connect buttons then repeat try_connect and accept on success.
 * select_base_item keeps the checked item, app_state.base_type and the visible panel and help in
 * step. The service check runs asynchronously, is killed after a timeout and reports through a
 * single finish step.
 */
#include "app/connect_window.h"

#include "core/app_state.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/local_settings.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Minimum height in pixels for edits, buttons and radio circles so they can be hit with a finger.
constexpr int touch_height = 56;
// When this many milliseconds pass and the query is still running, it is killed; the kill ends in
// a CrashExit, reported as "нет ответа".
constexpr int service_query_timeout_ms = 5000;

// Mutable at file scope so that set_service_query can replace the command for every later check.
QString service_program = QStringLiteral("systemctl");
// By default asks about two unit names at once; systemctl prints one state line per unit.
QStringList service_arguments = {QStringLiteral("is-active"), QStringLiteral("mariadb.service"),
                                 QStringLiteral("mysql.service")};

const QString install_hint = QStringLiteral(
    "Установите и запустите сервер MariaDB (совместим с MySQL) командами от имени администратора:\r\n"
    "apt install mariadb-server\r\n"
    "systemctl enable --now mariadb\r\n"
    "Затем укажите пользователя и пароль базы данных и нажмите \"Подключиться\".");

// Case-insensitive, so a stored "MariaDB" or "MYSQL" takes the MySQL path in try_connect.
bool is_mysql_type(const QString& t)
{
    return t.compare(QLatin1String("mysql"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("mariaDB"), Qt::CaseInsensitive) == 0;
}

// A finger may land anywhere on the wide item, not only on its circle and text.
class TouchRadioButton final : public QRadioButton {
public:
    TouchRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

protected:
    // The whole widget rectangle counts as the button, not only the indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Label that reports a completed tap; add_item wires it to the radio button beside it.
class TapLabel final : public QLabel {
    Q_OBJECT
public:
    TapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the label, for example after the finger slid off, is not a tap; the
        // base handler still runs either way.
        if (rect().contains(e->position().toPoint()))
            emit tapped();
        QLabel::mouseReleaseEvent(e);
    }
};

// Creates a line edit with the given object name and the touch height.
QLineEdit* make_edit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumHeight(touch_height);
    return e;
}

// setAutoDefault(false) keeps Enter in an edit from pressing one of these buttons, which a QDialog
// would otherwise do.
QPushButton* make_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(touch_height);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The ids given to add_item (0 MySQL, 1 SQLite) are the ones cmbBaseClick and select_base_item
// expect. Both panels and all help start hidden until an item is selected.
TFM_CONNECT::TFM_CONNECT(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_CONNECT"));
    setWindowTitle(QStringLiteral("Quorelpos - Подключение к БД"));
    QFont f = font();
    f.setPointSize(16);
    setFont(f);
    setMinimumSize(1000, 640);

    cmbBase_ = new QGroupBox(this);
    cmbBase_->setObjectName(QStringLiteral("cmbBase"));
    base_items_ = new QButtonGroup(this);
    auto* items_layout = new QVBoxLayout(cmbBase_);
    // The item texts are long: each item is a large radio circle with a wrapping label beside it,
    // and a tap on the label chooses the item too.
    auto add_item = [&](const QString& name, const QString& text, int id) {
        auto* rb = new TouchRadioButton(QString(), cmbBase_);
        rb->setObjectName(name);
        rb->setAccessibleName(text);
        rb->setMinimumSize(touch_height, touch_height);
        rb->setStyleSheet(QStringLiteral("QRadioButton::indicator { width: 32px; height: 32px; }"));
        auto* label = new TapLabel(text, cmbBase_);
        label->setObjectName(name + QStringLiteral("Text"));
        label->setWordWrap(true);
        // click() goes through the button group, so a tap on the label emits idClicked just like a
        // tap on the circle.
        connect(label, &TapLabel::tapped, rb, &QRadioButton::click);
        auto* row = new QHBoxLayout;
        row->addWidget(rb, 0, Qt::AlignVCenter);
        row->addWidget(label, 1);
        items_layout->addLayout(row);
        base_items_->addButton(rb, id);
        return rb;
    };
    item_mysql_ = add_item(
        QStringLiteral("cmbBaseMySQL"),
        QStringLiteral("MySQL - Для работы программы нужно использовать данный тип базы данных (Автоматически настраивается)"),
        0);
    item_sqlite_ = add_item(QStringLiteral("cmbBaseSQLite"), QStringLiteral("SQLite -Для ознакомления с программой"), 1);
    // idClicked fires only on clicks, not on setChecked, so select_base_item checking an item does
    // not re-enter cmbBaseClick.
    connect(base_items_, &QButtonGroup::idClicked, this, &TFM_CONNECT::cmbBaseClick);

    layoutMySQL_ = new QWidget(this);
    layoutMySQL_->setObjectName(QStringLiteral("layoutMySQL"));
    auto* form = new QFormLayout(layoutMySQL_);
    server_ = make_edit(QStringLiteral("server"), layoutMySQL_);
    password_ = make_edit(QStringLiteral("password"), layoutMySQL_);
    password_->setEchoMode(QLineEdit::Password);
    user_ = make_edit(QStringLiteral("user"), layoutMySQL_);
    db_ = make_edit(QStringLiteral("db"), layoutMySQL_);
    edtPort_ = make_edit(QStringLiteral("edtPort"), layoutMySQL_);
    form->addRow(QStringLiteral("Адрес сервера:"), server_);
    form->addRow(QStringLiteral("Пароль:"), password_);
    form->addRow(QStringLiteral("Пользователь:"), user_);
    form->addRow(QStringLiteral("Имя базы данных:"), db_);
    form->addRow(QStringLiteral("Порт:"), edtPort_);
    btnMySQLConnect_ = make_button(QStringLiteral("btnMySQLConnect"), QStringLiteral("Подключиться"), layoutMySQL_);
    form->addRow(btnMySQLConnect_);

    layoutSQLite_ = new QWidget(this);
    layoutSQLite_->setObjectName(QStringLiteral("layoutSQLite"));
    auto* sqlite_layout = new QVBoxLayout(layoutSQLite_);
    btnSQLiteConnect_ = make_button(QStringLiteral("btnSQLiteConnect"), QStringLiteral("Подключиться"), layoutSQLite_);
    sqlite_layout->addStretch();
    sqlite_layout->addWidget(btnSQLiteConnect_);
    sqlite_layout->addStretch();

    reMySQL_ = new QLabel(
        QStringLiteral("MySQL (MariaDB) - основной тип базы данных для работы программы; одну базу могут использовать "
                       "несколько рабочих мест.\n\nУкажите адрес сервера, порт, пользователя, пароль и имя базы данных и "
                       "нажмите \"Подключиться\". Если базы с таким именем еще нет, программа предложит ее создать.\n\n"
                       "Кнопка \"Авто - настройка MySQL\" проверит, запущен ли сервер на этом компьютере."),
        this);
    reMySQL_->setObjectName(QStringLiteral("reMySQL"));
    reSqlite_ = new QLabel(
        QStringLiteral("SQLite - база данных в одном файле в папке программы. Подходит для ознакомления с программой; "
                       "для постоянной работы используйте MySQL.\n\nНажмите \"Подключиться\", чтобы открыть файл базы "
                       "данных (при первом запуске он будет создан)."),
        this);
    reSqlite_->setObjectName(QStringLiteral("reSqlite"));
    for (QLabel* l : {reMySQL_, reSqlite_}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }

    btnAutoMySQL_ = make_button(QStringLiteral("btnAutoMySQL"), QStringLiteral("Авто - настройка MySQL"), this);
    btnExit_ = make_button(QStringLiteral("btnExit"), QStringLiteral("Выход"), this);
    btnAutoMySQL_->setMinimumWidth(320);
    btnExit_->setMinimumWidth(200);

    auto* middle = new QHBoxLayout;
    auto* help_column = new QVBoxLayout;
    help_column->addWidget(reMySQL_);
    help_column->addWidget(reSqlite_);
    help_column->addStretch();
    middle->addLayout(help_column, 1);
    auto* panel_column = new QVBoxLayout;
    panel_column->addWidget(layoutMySQL_);
    panel_column->addWidget(layoutSQLite_);
    panel_column->addStretch();
    middle->addLayout(panel_column, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnAutoMySQL_);
    bottom->addStretch();
    bottom->addWidget(btnExit_);

    auto* root = new QVBoxLayout(this);
    root->addWidget(cmbBase_);
    root->addLayout(middle, 1);
    root->addLayout(bottom);

    connect(btnMySQLConnect_, &QPushButton::clicked, this, &TFM_CONNECT::btnMySQLConnectClick);
    connect(btnSQLiteConnect_, &QPushButton::clicked, this, &TFM_CONNECT::btnSQLiteConnectClick);
    connect(btnExit_, &QPushButton::clicked, this, &TFM_CONNECT::btnExitClick);
    connect(btnAutoMySQL_, &QPushButton::clicked, this, &TFM_CONNECT::btnAutoMySQLClick);

    // Nothing below the chooser is visible until select_base_item or try_connect shows a panel.
    layoutMySQL_->hide();
    layoutSQLite_->hide();
    hide_help();
}

void TFM_CONNECT::hide_help()
{
    reMySQL_->hide();
    reSqlite_->hide();
    btnAutoMySQL_->hide();
}

void TFM_CONNECT::show_mysql_layout()
{
    layoutSQLite_->hide();
    layoutMySQL_->show();
}

void TFM_CONNECT::show_sqlite_layout()
{
    layoutMySQL_->hide();
    layoutSQLite_->show();
}

// -1 while no item is checked, as after construction.
int TFM_CONNECT::base_item() const { return base_items_->checkedId(); }

// Every value other than 1, including -1, is treated as MySQL.
void TFM_CONNECT::select_base_item(int item)
{
    hide_help();
    if (item == 1) {
        item_sqlite_->setChecked(true);
        app_state.base_type = QStringLiteral("sqlite");
        show_sqlite_layout();
        reSqlite_->show();
        return;
    }
    item_mysql_->setChecked(true);
    app_state.base_type = QStringLiteral("mysql");
    show_mysql_layout();
    reMySQL_->show();
    btnAutoMySQL_->show();
}

// When the SQLite prompt is declined, SQLite is already checked by the click, so selecting item 0
// moves the check back to MySQL.
void TFM_CONNECT::cmbBaseClick(int item)
{
    if (item == 1 &&
        !ask_yes_no(QStringLiteral("SQLITE  не рекомендуется использовать для постоянной работы с программой, продолжить?"))) {
        select_base_item(0);
        return;
    }
    select_base_item(item);
}

void TFM_CONNECT::get_connect_settings()
{
    user_->setText(get_local_setting(QStringLiteral("base_user_name"), QStringLiteral("root")));
    password_->setText(get_local_setting(QStringLiteral("base_user_pass")));
    db_->setText(get_local_setting(QStringLiteral("base_name"), QStringLiteral("quorelpos")));
    server_->setText(get_local_setting(QStringLiteral("server"), QStringLiteral("127.0.0.1")));
    edtPort_->setText(get_local_setting(QStringLiteral("server_port"), QStringLiteral("3306")));
}

// An empty type selects MySQL and fails without trying, so the user sees the form. On failure
// nothing is saved; on success the settings are saved and the next start connects without the
// dialog. A type that is neither MySQL nor SQLite returns false and leaves the view as it is.
bool TFM_CONNECT::try_connect()
{
    TDM_BASE& base = TDM_BASE::instance();
    const QString type = app_state.base_type;
    if (type.isEmpty()) {
        select_base_item(0);
        return false;
    }
    if (is_mysql_type(type)) {
        show_mysql_layout();
        const bool ok = base.connectToDB(QStringLiteral("mysql"), user_->text(), edtPort_->text(), server_->text(),
                                         db_->text(), password_->text());
        if (ok) {
            base.checkConfigTable(db_->text(), QStringLiteral("mysql"));
            // The account id is read only after the config table check, with "0" passed as the
            // default.
            app_state.local_account_id = get_option(QStringLiteral("account_id"), QStringLiteral("0")).toLongLong();
            base.connectToLogsDb();
            set_local_setting(QStringLiteral("base_user_name"), user_->text());
            set_local_setting(QStringLiteral("base_user_pass"), password_->text());
            set_local_setting(QStringLiteral("base_name"), db_->text());
            set_local_setting(QStringLiteral("server"), server_->text());
            set_local_setting(QStringLiteral("server_port"), edtPort_->text());
            set_local_setting(QStringLiteral("base_type"), QStringLiteral("mysql"));
        }
        return ok;
    }
    if (type.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
        show_sqlite_layout();
        const bool ok = base.connectToDB(QStringLiteral("sqlite"));
        if (ok) {
            base.checkConfigTable(QString(), QStringLiteral("sqlite"));
            base.connectToLogsDb();
            set_local_setting(QStringLiteral("base_type"), QStringLiteral("sqlite"));
        }
        // Runs even when the connection failed, so the dialog opens on the SQLite panel with its
        // help; it also stores the lowercase "sqlite" in app_state.base_type.
        select_base_item(1);
        return ok;
    }
    return false;
}

// Both panels are hidden first; try_connect then shows the one for the stored type. The modal
// result is Accepted only after a connect button succeeds; Exit or closing the window rejects.
bool TFM_CONNECT::connectForm()
{
    layoutMySQL_->hide();
    layoutSQLite_->hide();
    app_state.base_type = get_local_setting(QStringLiteral("base_type"));
    get_connect_settings();
    if (try_connect())
        return true;
    return exec() == QDialog::Accepted;
}

// Which database is tried depends on app_state.base_type, set by the checked item, not on which
// button was pressed.
void TFM_CONNECT::btnMySQLConnectClick()
{
    if (try_connect())
        accept();
}

void TFM_CONNECT::btnSQLiteConnectClick()
{
    if (try_connect())
        accept();
}

void TFM_CONNECT::btnExitClick() { reject(); }

// Static: the replacement applies to every instance and every later check.
void TFM_CONNECT::set_service_query(const QString& program, const QStringList& arguments)
{
    service_program = program;
    service_arguments = arguments;
}

// The exit code is not used; only the printed states decide. Example: output "inactive\nactive\n"
// splits into two lines, the second is "active", so the service counts as running;
// "inactive\ninactive\n" gives the not-running text with the install hint.
QString TFM_CONNECT::service_state_message(bool started, int exit_code, const QString& output, const QString& failure)
{
    if (!started)
        return QStringLiteral("Не удалось проверить состояние службы \"MySQL\": ") + failure + QStringLiteral("\r\n") +
               install_hint;
    // "systemctl is-active" prints one state per unit; any running one is enough.
    const QStringList states = output.split('\n', Qt::SkipEmptyParts);
    for (const QString& s : states)
        if (s.trimmed() == QLatin1String("active"))
            return QStringLiteral("Служба \"MySQL\" - уже запущена!");
    Q_UNUSED(exit_code);
    return QStringLiteral("Служба \"MySQL\" не запущена или не установлена на этом компьютере.\r\n") + install_hint;
}

// service_query_ and the disabled button together keep a second check from starting while one
// runs. The done flag is shared through a shared_ptr because each signal handler holds its own
// copy of finish, and the report must happen once.
void TFM_CONNECT::btnAutoMySQLClick()
{
    if (service_query_)
        return;  // the previous check is still running
    auto* p = new QProcess(this);
    service_query_ = p;
    btnAutoMySQL_->setEnabled(false);
    auto done = std::make_shared<bool>(false);
    auto finish = [this, p, done](const QString& message) {
        if (*done)
            return;
        *done = true;
        service_query_ = nullptr;
        btnAutoMySQL_->setEnabled(true);
        // deleteLater, not delete, because finish runs inside a signal emitted by p.
        p->deleteLater();
        add_log(QStringLiteral("Проверка службы MySQL: ") + message);
        show_message(message);
        emit auto_setup_finished(message);
    };
    connect(p, &QProcess::finished, this, [p, finish](int exit_code, QProcess::ExitStatus status) {
        // A timeout kill ends here, since a killed process finishes with CrashExit.
        if (status == QProcess::CrashExit) {
            finish(service_state_message(false, exit_code, {}, QStringLiteral("нет ответа")));
            return;
        }
        finish(service_state_message(true, exit_code, QString::fromLocal8Bit(p->readAllStandardOutput()), {}));
    });
    // Only FailedToStart is handled here; in that case finished is not emitted, so this is the
    // only report.
    connect(p, &QProcess::errorOccurred, this, [p, finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(service_state_message(false, -1, {}, p->errorString()));
    });
    // The timer has p as its context, so it is dropped if p is deleted before it fires.
    QTimer::singleShot(service_query_timeout_ms, p, [p]() {
        if (p->state() != QProcess::NotRunning)
            p->kill();
    });
    p->setProgram(service_program);
    p->setArguments(service_arguments);
    // start() returns at once; the result arrives only through the finished or errorOccurred
    // handlers.
    p->start();
}

#include "connect_window.moc"
