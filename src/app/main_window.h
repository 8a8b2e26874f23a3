#pragma once

#include "data/employee_access.h"
#include "data/sessions.h"
#include "sync/sync_thread.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;
class QHBoxLayout;
class QProgressBar;

// The program log shown on the main window for support staff; a double click empties it.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The workstation's first window: a full-screen keypad on which an employee types or swipes a
// personal code. Owns the exit procedure, the settings entry and the hidden typed commands, and
// starts the background synchronisation and shows its progress.
class TFM_MAIN : public QWidget, public SyncView {
    Q_OBJECT
public:
    explicit TFM_MAIN(QWidget* parent = nullptr);
    ~TFM_MAIN() override;

    // Keypad key numbers: 0..9 digits, 12 ".", 13 Enter, -2 clear, -1 delete the last character.
    void calc_click(int key);
    // Employee login with a typed or swiped code. True once an employee was found.
    bool checkPassword(const QString& code);

    // Interface choice after a login with several interfaces: one numbered button each.
    void construct_interface(const QList<EmployeeInterfaceRow>& rows);
    // Opens the interface button with this number (digit keys 1..9 while the buttons show).
    void open_interface_by_key(int key_number);
    // Opens one interface for the logged-in employee and returns when it closes.
    void open_Interface(const EmployeeInterfaceRow& row);

    // The workplace is online from the end of start-up to the exit; heartbeats keep it so.
    void start_sessions();

    void show_keypad();
    void toggle_log();
    void set_disk_space_warning(const QString& text, bool visible);
    void set_version(const QString& version_label, const QString& info_text);
    void set_https_visible(bool visible);

    // End of start-up: the synchronisation button is offered where this workplace synchronises,
    // and the timer starts (after one second when the configuration is missing). With the
    // configuration loaded, the first showing of the window starts the print server where the
    // local setting print_serv_android is "1".
    void start_sync_schedule(bool config_missing);
    // Starts a synchronisation run while the window is visible (the timer's tick and the button)
    // and counts the interval again from now.
    void start_sync_run();

    // What a synchronisation run shows (called on the window thread).
    bool indicator_visible() const override;
    void set_indicator_visible(bool visible) override;
    void set_indicator_text(const QString& text) override;
    void show_auth_error() override;
    void hide_no_internet() override;
    void set_last_sync(const QString& text) override;
    void set_sync_interval(int ms) override;
    void show_messages(const QStringList& texts) override;

public slots:
    void show_identity(const QString& point_name, const QString& workplace_name) override;
    void show_identity_failed();
    void btn_exitClick();
    void btn_settingsClick();
    // Manual synchronisation, after a yes to the question; nothing while a run goes on.
    void btn_sync_mfClick();

signals:
    // The settings password was typed correctly: open the local settings.
    void settings_requested();
    // The exit procedure has closed the databases: end the message loop.
    void exit_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build_keypad();
    QHBoxLayout* build_bottom_bar();
    QHBoxLayout* build_sync_status();
    void place_panels();
    void submit_code();  // Enter in the code field: the hidden log code or an employee login
    bool handle_typed_key(QKeyEvent* event);
    void exit_program();
    // Offered where this workplace synchronises and runs are not switched off here.
    void update_sync_button();
    // After a run started with the button: what it achieved.
    void report_manual_sync();

    QLabel* lbl_login_hint_ = nullptr;  // "label2"
    QWidget* pnl_calc_ = nullptr;
    QLineEdit* edt_code_ = nullptr;     // "edit1": the typed or swiped personal code
    QWidget* div_interface_btn_ = nullptr;
    QPushButton* btn_interface_ = nullptr;
    QPushButton* btn_exit_ = nullptr;
    QPushButton* btn_settings_ = nullptr;
    QPushButton* imgEmpCode_ = nullptr;
    QLabel* lblDiskSpace_ = nullptr;
    QLabel* lblHTTPS_ = nullptr;
    QLabel* LabelVersion_ = nullptr;
    QLabel* lbl_logo_inf_ = nullptr;
    SessionHeartbeats heartbeats_;
    QList<EmployeeInterfaceRow> login_rows_;  // the employee login's interfaces
    QLabel* lbl_point_caption_ = nullptr;      // "lbl_ap_wp_cap1"
    QLabel* lbl_workplace_caption_ = nullptr;  // "lbl_ap_wp_cap2"
    QLabel* lbl_point_ = nullptr;              // "lbl_ap_wp1": the point's name
    QLabel* lbl_workplace_ = nullptr;          // "lbl_ap_wp2": the workplace's name
    LogMemo* log_memo_ = nullptr;              // "Memo1"
    bool config_loaded_ = false;         // start-up loaded the workplace configuration
    bool shown_before_ = false;
    QTimer tmr_sync_;                    // "Timer": starts the synchronisation runs
    QTimer tmr_pb_;                      // moves the progress bar during a run
    QPushButton* btn_sync_mf_ = nullptr;
    QPushButton* btnCoockedItems_ = nullptr;
    QLabel* lbl_inf_download_ = nullptr;
    QLabel* img_glass_ = nullptr;
    QProgressBar* pb_download_ = nullptr;
    QLabel* lbl_last_sync_ = nullptr;
    QWidget* pnlNoInternet_ = nullptr;
    bool manual_run_auth_failed_ = false;  // the run started by the button could not log in
};
