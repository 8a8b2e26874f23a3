/*
 * The workstation's local settings dialog, plus apply_local_switches, which copies some stored
 * settings into app_state and workplace_config. The constructor builds one scrolling form through
 * add_text, add_flag, add_choice and add_printer. Each reads the current value with
 * get_local_setting and files its widget under the setting key in texts_, flags_, choices_ or
 * printers_. save walks those four maps and writes every widget back under its key, then stores
 * the fiscal device kind from chosen_fiscal_kind. It then calls apply_local_switches,
 * resolve_server_address and select_fiscal_kind so the change applies without a restart. A test
 * print runs on its own QThread and reports back to the dialog when that thread finishes.
 */
#include "app/local_settings_window.h"

#include "app/journal_window.h"
#include "backoffice/server_address.h"
#include "core/app_state.h"
#include "core/prompts.h"
#include "data/local_settings.h"
#include "data/workplace_config.h"
#include "devices/fiscal_drivers.h"
#include "fiscal/fiscal_operations.h"
#include "hall/hall_map_window.h"
#include "print/print_target.h"
#include "print/test_slip.h"
#include "sales_ui/reload_order_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

void apply_local_switches()
{
    bool ok = false;
    // Empty or non-numeric text leaves ok false, and off_sync is then set to 0.
    app_state.off_sync = get_local_setting(QStringLiteral("off_sync")).toInt(&ok);
    if (!ok)
        app_state.off_sync = 0;
    // Only the exact text "1" turns the switch on, the same form save uses when it writes flags as
    // "1" or "0".
    workplace_config.showModal = get_local_setting(QStringLiteral("showModal")) == QLatin1String("1");
    workplace_config.web_address = get_local_setting(QStringLiteral("web_address")).trimmed();
    workplace_config.default_printer = get_local_setting(QStringLiteral("default_printer"));
    workplace_config.default_printer_final = get_local_setting(QStringLiteral("default_printer_final"));
    workplace_config.default_printer_sub = get_local_setting(QStringLiteral("default_printer_sub"));
}

TFM_LOCAL_SETTINGS::TFM_LOCAL_SETTINGS(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFM_LOCAL_SETTINGS"));
    setWindowTitle(QStringLiteral("Настройки"));
    resize(1000, 700);

    // The page has no parent until scroll->setWidget takes it below, which then owns it.
    auto* page = new QWidget;
    form_ = new QFormLayout(page);
    form_->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form_->setVerticalSpacing(12);

    form_->addRow(new QLabel(QStringLiteral("<b>База данных</b>")));
    // The empty default is not in the list, so indexOf gives -1 and add_choice's qMax selects
    // index 0, "sqlite", when nothing is stored.
    add_choice(QStringLiteral("base_type"), QStringLiteral("Тип базы:"), {QStringLiteral("sqlite"), QStringLiteral("mysql")}, QString());
    add_text(QStringLiteral("server"), QStringLiteral("Адрес сервера:"), QStringLiteral("127.0.0.1"));
    add_text(QStringLiteral("server_port"), QStringLiteral("Порт:"), QStringLiteral("3306"));
    add_text(QStringLiteral("base_name"), QStringLiteral("Имя базы данных:"), QStringLiteral("quorelpos"));
    add_text(QStringLiteral("base_user_name"), QStringLiteral("Пользователь:"), QStringLiteral("root"));
    // Marked secret, so it is shown as a password field, and save stores it without trimming.
    add_text(QStringLiteral("base_user_pass"), QStringLiteral("Пароль:"), QString(), true);

    form_->addRow(new QLabel(QStringLiteral("<b>Связь с личным кабинетом</b>")));
    add_choice(QStringLiteral("cluster"), QStringLiteral("Регион:"), {QStringLiteral("kz"), QStringLiteral("ru")}, QStringLiteral("kz"));
    add_flag(QStringLiteral("NoUseHTTPS"), QStringLiteral("Отключить HTTPS соединение"));
    add_text(QStringLiteral("proxy_url"), QStringLiteral("Адрес прокси:"), QString());

    form_->addRow(new QLabel(QStringLiteral("<b>Окна</b>")));
    add_flag(QStringLiteral("windowed"), QStringLiteral("Оконный режим"));
    add_flag(QStringLiteral("showModal"), QStringLiteral("Открывать окна модально"));
    add_flag(QStringLiteral("off_sync"), QStringLiteral("Скрыть кнопку синхронизации"));

    form_->addRow(new QLabel(QStringLiteral("<b>Документы</b>")));
    add_text(QStringLiteral("web_address"), QStringLiteral("Адрес сайта на чеках:"), QString());
    // Read at start: the print server starts with the program.
    add_flag(QStringLiteral("print_serv_android"), QStringLiteral("Сервер печати для терминалов (после перезапуска)"));

    add_printer_rows();
    add_fiscal_device_rows();

    form_->addRow(new QLabel(QStringLiteral("<b>Зал</b>")));
    auto* btn_designer = new QPushButton(QStringLiteral("Дизайнер столов"));
    btn_designer->setObjectName(QStringLiteral("btn_table_designer"));
    connect(btn_designer, &QPushButton::clicked, this, [] { choose_object(QStringLiteral("create"), 0, 0); });
    auto* hall = new QHBoxLayout;
    hall->addWidget(btn_designer);
    hall->addStretch();
    form_->addRow(QString(), hall);

    form_->addRow(new QLabel(QStringLiteral("<b>Доступ</b>")));
    add_text(QStringLiteral("settings_pwd"), QStringLiteral("Пароль настроек:"), QString(), true);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);

    auto* btn_save = new QPushButton(QStringLiteral("Сохранить"), this);
    btn_save->setObjectName(QStringLiteral("btn_save"));
    btn_save->setProperty("role", QStringLiteral("primary"));
    auto* btn_close = new QPushButton(QStringLiteral("Закрыть"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    // The dialog closes only when save returns true; a rejected save leaves it open with the
    // fields as typed.
    connect(btn_save, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
    auto* btn_journal = new QPushButton(QStringLiteral("Журнал действий"), this);
    btn_journal->setObjectName(QStringLiteral("btn_journal"));
    connect(btn_journal, &QPushButton::clicked, this, [this] {
        TFM_JOURNAL journal(this);
        journal.exec();
    });

    auto* btn_reload = new QPushButton(QStringLiteral("Перезагрузить счет"), this);
    btn_reload->setObjectName(QStringLiteral("btn_reload_order"));
    connect(btn_reload, &QPushButton::clicked, this, [] { reload_order_window(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_journal);
    buttons->addWidget(btn_reload);
    buttons->addStretch();
    buttons->addWidget(btn_save);
    buttons->addWidget(btn_close);
    auto* root = new QVBoxLayout(this);
    root->addWidget(scroll);
    root->addLayout(buttons);
}

QLineEdit* TFM_LOCAL_SETTINGS::add_text(const QString& key, const QString& label, const QString& default_value, bool secret)
{
    // The field starts with the stored value, or default_value when the key has none.
    auto* edit = new QLineEdit(get_local_setting(key, default_value));
    edit->setObjectName(key);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    form_->addRow(label, edit);
    texts_.insert(key, edit);
    return edit;
}

QCheckBox* TFM_LOCAL_SETTINGS::add_flag(const QString& key, const QString& label)
{
    auto* box = new QCheckBox(label);
    box->setObjectName(key);
    // A key never stored, or holding anything but "1", shows as unchecked.
    box->setChecked(get_local_setting(key) == QLatin1String("1"));
    form_->addRow(QString(), box);
    flags_.insert(key, box);
    return box;
}

QComboBox* TFM_LOCAL_SETTINGS::add_choice(const QString& key, const QString& label, const QStringList& values,
                                          const QString& default_value)
{
    auto* combo = new QComboBox;
    combo->setObjectName(key);
    combo->addItems(values);
    // A stored "mysql" selects index 1; a stored value not in the list gives indexOf -1, and qMax
    // turns that into the first item.
    combo->setCurrentIndex(qMax(0, values.indexOf(get_local_setting(key, default_value))));
    form_->addRow(label, combo);
    choices_.insert(key, combo);
    return combo;
}

namespace {

// Device kinds for the two checkboxes rather than the combo; they are stored in which_fr_use like
// any combo kind.
constexpr int web_kassa_kind = 99;
constexpr int print_driver_kind = 100;

QPushButton* row_button(const QString& name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    return button;
}

}  // namespace

void TFM_LOCAL_SETTINGS::add_fiscal_device_rows()
{
    form_->addRow(new QLabel(QStringLiteral("<b>Фискальный регистратор</b>")));
    const int kind = get_local_setting(QStringLiteral("which_fr_use"), QStringLiteral("0")).toInt();
    fr_kind_ = new QComboBox;
    fr_kind_->setObjectName(QStringLiteral("which_fr_use"));
    for (const fiscal_kind_choice& choice : fiscal_kind_choices())
        fr_kind_->addItem(choice.caption, choice.kind);
    // If the stored kind is not among the combo's data (for example 99 or 100), findData gives -1
    // and the first entry is selected; the matching checkbox below carries that kind instead.
    fr_kind_->setCurrentIndex(qMax(0, fr_kind_->findData(kind)));
    form_->addRow(QStringLiteral("Устройство:"), fr_kind_);
    web_kassa_ = new QCheckBox(QStringLiteral("Использовать WEB-Kassa"));
    web_kassa_->setObjectName(QStringLiteral("chk_web_kassa"));
    web_kassa_->setChecked(kind == web_kassa_kind);
    print_driver_ = new QCheckBox(QStringLiteral("Использовать драйвер печати"));
    print_driver_->setObjectName(QStringLiteral("chk_print_driver"));
    print_driver_->setChecked(kind == print_driver_kind);
    // One device at a time: ticking one of the two clears the other.
    connect(web_kassa_, &QCheckBox::toggled, this, [this](bool on) { if (on) print_driver_->setChecked(false); });
    connect(print_driver_, &QCheckBox::toggled, this, [this](bool on) { if (on) web_kassa_->setChecked(false); });
    form_->addRow(QString(), web_kassa_);
    form_->addRow(QString(), print_driver_);

    add_flag(QStringLiteral("tax_shtrih"), QStringLiteral("НДС включен на ШТРИХ ФР"));
    add_flag(QStringLiteral("open_money_box"), QStringLiteral("Открывать денежный ящик"));
    add_flag(QStringLiteral("micro-F"), QStringLiteral("Использовать Микро-Ф, без печати содержания"));
    add_flag(QStringLiteral("elvis_div_sum"), QStringLiteral("ЭЛВИС МИКРО - делить сумму чека на 100"));
    // When no value is stored, the fields show the FprnM45 passwords as defaults.
    add_text(QStringLiteral("atol_admin_password"), QStringLiteral("Пароль АТОЛ:"), FprnM45::admin_password, true);
    add_text(QStringLiteral("atol_x_report_password"), QStringLiteral("Пароль X-отчета:"), FprnM45::x_report_password, true);

    auto* test = row_button(QStringLiteral("btn_test_driver"), QStringLiteral("Тест драйвера"));
    auto* create = row_button(QStringLiteral("btn_create_micro"), QStringLiteral("Создать"));
    auto* pay = row_button(QStringLiteral("btn_micro_pay"), QStringLiteral("Оплата"));
    // Tests the kind currently selected in the dialog, which may not have been saved yet.
    connect(test, &QPushButton::clicked, this, [this] { show_message(test_fiscal_driver(chosen_fiscal_kind())); });
    connect(create, &QPushButton::clicked, this, [] { show_message(create_micro_f_driver()); });
    connect(pay, &QPushButton::clicked, this, [] { show_message(test_micro_f_payment()); });
    auto* driver = new QHBoxLayout;
    driver->addWidget(test);
    driver->addStretch();
    form_->addRow(QString(), driver);
    auto* micro_f = new QHBoxLayout;
    micro_f->addWidget(create);
    micro_f->addWidget(pay);
    micro_f->addStretch();
    form_->addRow(QStringLiteral("Микро-Ф:"), micro_f);
}

void TFM_LOCAL_SETTINGS::add_printer_rows()
{
    form_->addRow(new QLabel(QStringLiteral("<b>Принтеры</b>")));
    const QStringList installed = print_target::installed_printers();
    add_printer(QStringLiteral("default_printer"), QStringLiteral("Счета на оплату:"), installed);
    add_printer(QStringLiteral("default_printer_final"), QStringLiteral("Оплаченные счета:"), installed);
    add_printer(QStringLiteral("default_printer_sub"), QStringLiteral("Кухня по умолчанию:"), installed);
    auto* hint = new QLabel(QStringLiteral("Пусто: принтер системы по умолчанию. Кроме принтеров CUPS из списка "
                                           "можно ввести escpos:адрес[:порт] или pdf:папка."));
    hint->setWordWrap(true);
    form_->addRow(QString(), hint);
    print_test_status_ = new QLabel;
    print_test_status_->setObjectName(QStringLiteral("print_test_status"));
    print_test_status_->setWordWrap(true);
    form_->addRow(QString(), print_test_status_);
}

void TFM_LOCAL_SETTINGS::add_printer(const QString& key, const QString& label, const QStringList& installed)
{
    // Editable: a network receipt printer or a folder is typed, a CUPS printer is picked.
    auto* combo = new QComboBox;
    combo->setObjectName(key);
    combo->setEditable(true);
    // With NoInsert, typed text such as an escpos: address stays in the edit field without being
    // added to the list; save reads it through currentText.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A long queue name must not widen the window past the screen.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    combo->addItems(installed);
    // On an editable combo, the stored text is put into the edit field even when it is not one of
    // the installed printers.
    combo->setCurrentText(get_local_setting(key));
    printers_.insert(key, combo);
    auto* test = row_button(QStringLiteral("btn_test_print_") + key, QStringLiteral("Тест печати"));
    // key is captured by value, so each row's button tests its own printer entry.
    connect(test, &QPushButton::clicked, this, [this, key] { test_print(key); });
    print_tests_.append(test);
    auto* row = new QHBoxLayout;
    row->addWidget(combo, 1);
    row->addWidget(test);
    form_->addRow(label, row);
}

void TFM_LOCAL_SETTINGS::test_print(const QString& key)
{
    // printers_ always holds key here, because key is only ever bound by add_printer, which filed
    // the combo under it.
    const QString printer = test_slip_printer(printers_.value(key)->currentText());
    report::Report slip;
    QString error;
    // If the slip cannot be built, the error is shown and no buttons are disabled or threads
    // started.
    if (!make_test_slip(slip, printer, error)) {
        show_message(error);
        return;
    }
    print_test_status_->setText(QStringLiteral("Печать тестовой страницы: ") + printer + QStringLiteral("..."));
    // Every test button is disabled, not only this row's, so only one test print runs at a time.
    for (QPushButton* b : std::as_const(print_tests_))
        b->setEnabled(false);
    // A printer that does not answer must not hold the window: the slip prints on its own thread.
    auto result = std::make_shared<QString>();
    QThread* thread = QThread::create([slip, printer, result] {
        *result = print_target::print_report(slip, printer, QStringLiteral("test_slip"));
    });
    // The QThread object deletes itself once its work returns, so nothing keeps a pointer to it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With this as context, the handler runs on the dialog's thread and is dropped if the dialog
    // is destroyed first; an empty result is taken as success.
    connect(thread, &QThread::finished, this, [this, printer, result] {
        for (QPushButton* b : std::as_const(print_tests_))
            b->setEnabled(true);
        const QString text = result->isEmpty()
                                 ? QStringLiteral("Тестовая страница отправлена на принтер \"") + printer + QStringLiteral("\".")
                                 : *result;
        print_test_status_->setText(text);
        show_message(text);
    });
    thread->start();
}

int TFM_LOCAL_SETTINGS::chosen_fiscal_kind() const
{
    // The web-kassa box is checked first, so its kind wins if both boxes were somehow on.
    if (web_kassa_->isChecked())
        return web_kassa_kind;
    if (print_driver_->isChecked())
        return print_driver_kind;
    return fr_kind_->currentData().toInt();
}

bool TFM_LOCAL_SETTINGS::save()
{
    // The check comes before any write, so an empty settings password leaves every stored setting
    // unchanged.
    if (texts_.value(QStringLiteral("settings_pwd"))->text().isEmpty()) {
        show_message(QStringLiteral("Пароль настроек не может быть пустым!"));
        return false;
    }
    for (auto it = texts_.cbegin(); it != texts_.cend(); ++it) {
        const QLineEdit* edit = it.value();
        // Passwords are kept exactly as typed; addresses and names lose stray blanks.
        set_local_setting(it.key(), edit->echoMode() == QLineEdit::Password ? edit->text() : edit->text().trimmed());
    }
    for (auto it = flags_.cbegin(); it != flags_.cend(); ++it)
        set_local_setting(it.key(), it.value()->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (auto it = choices_.cbegin(); it != choices_.cend(); ++it)
        set_local_setting(it.key(), it.value()->currentText());
    for (auto it = printers_.cbegin(); it != printers_.cend(); ++it)
        set_local_setting(it.key(), it.value()->currentText().trimmed());
    const int kind = chosen_fiscal_kind();
    set_local_setting(QStringLiteral("which_fr_use"), QString::number(kind));
    // Runs after all writes, so it reads the values just saved.
    apply_local_switches();
    resolve_server_address();
    // The driver object of the chosen device is made now (once), not at the next start.
    if (const QString error = select_fiscal_kind(kind); !error.isEmpty())
        show_message(error);
    return true;
}
