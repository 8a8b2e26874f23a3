#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// What the whole program knows about the current run: where it lives, which database it uses,
// who works at this workplace right now. One instance; every module reads it.
struct AppState {
    QString program_dir;             // folder of the program file, no trailing separator
    QString base_file_name;          // local SQLite file inside program_dir
    QString base_type;               // "sqlite" or "mysql"
    int wpid = 0;                    // this workplace
    int idap = 0;                    // its trading point
    int employee_id = 0;             // employee logged in at the main window, 0 when none
    QString employee_name;
    int interface_code = 0;          // open working interface (InterfaceCode), 0 when none
    QString server_url;              // back-office address = server_url + server_domain
    QString server_domain;
    bool use_https = true;
    int off_sync = 0;                // non-zero hides the synchronisation button
    QString version_text;            // "Версия от " + build date and time
    QPointer<QObject> sync_thread;   // running synchronisation, null when none
    QString typed_keys;              // every character typed on the main window since start
    bool no_config = false;          // workplace configuration failed to load
    qint64 local_account_id = 0;     // account the local database belongs to (option account_id)
    // Identity of this workplace as the back office reported it at the last connection check.
    QString point_name;
    QString workplace_name;
    qint64 account_id = 0;
    QString account_name;
    int cash_id = 0;
    QString server_version;          // back-office program version, "0" when it reports none
};

inline AppState app_state;
