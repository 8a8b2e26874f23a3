#pragma once

#include "schema/local_schema.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

// The back office's own database (SQLite): accounts, workplaces with their passwords, sessions,
// what the workstations sent, plus the reference tables in the workstation's layout (one account's
// worth; this is a development server, not a multi-tenant one).
class SimStore {
public:
    struct Workplace {
        int id = 0;
        int account_id = 0;
        int point_id = 0;
        QString login;
        QString name;
        int cash_id = 0;
        int bank_id = 0;
        int typeinout_id = 0;
    };
    struct Account {
        int id = 0;
        QString name;
        QString server_version;
    };

    SimStore();
    ~SimStore();
    SimStore(const SimStore&) = delete;
    SimStore& operator=(const SimStore&) = delete;

    // ":memory:" or a file; creates what is missing. Empty text on success.
    QString open(const QString& path);
    QSqlDatabase db() const;
    bool has_accounts() const;
    // The demo account with its workplaces and reference rows.
    QString fill_demo();

    std::optional<Account> account_by_name(const QString& name) const;
    std::optional<Account> account_by_id(int id) const;
    std::optional<Workplace> workplace(int account_id, const QString& login) const;
    std::optional<Workplace> workplace_by_id(int wpid) const;
    // "kassa.democafe" or the wpid as text.
    std::optional<Workplace> workplace_by_full_login(const QString& login) const;
    bool password_matches(int wpid, const QString& password) const;
    QString point_name(int point_id) const;

    QString add_account(const Account& account);
    QString add_workplace(const Workplace& workplace, const QString& password);
    QString set_workplace_password(int wpid, const QString& password);
    QString set_server_version(int account_id, const QString& version);

    // Sessions are kept under a hash of the cookie value, never the value itself.
    QString create_session(int wpid, bool remember);  // the new cookie value
    std::optional<int> session_workplace(const QString& cookie_value) const;
    void end_session(const QString& cookie_value);
    int end_all_sessions();
    QJsonArray sessions() const;

    void record_statistic(int wpid, const QJsonObject& fields);
    QJsonArray statistics() const;
    void record_request(const QJsonObject& entry);
    QJsonArray requests() const;
    void clear_requests();

    // Data scripts added at run time, on top of those shipped with the schema.
    QList<schema::Script> extra_data_scripts(const QString& base_type, int after_version) const;
    QString add_data_script(int version, const QString& sqlite_sql, const QString& mysql_sql);

    // Explicit edits for tests.
    QString set_point_column(int point_id, const QString& column, const QVariant& value);
    // The printer's system name (s_printers.sysname); the row's edit date moves only when the
    // name changes, so the workstations download it once.
    QString set_printer_sysname(int printer_id, const QString& sysname);
    struct NewEmployee {
        int id = 0;  // 0: next free id
        QString name;
        QString code;
        int isuser = 1;
        QList<int> workplaces;
        QList<int> interface_codes;
    };
    QString add_employee(const NewEmployee& employee, int* new_id = nullptr);
    QString remove_employee(int id);
    // Any statement; SELECT rows come back as objects. {"error": text} on failure.
    QJsonObject exec_sql(const QString& statement);

private:
    int next_id(const QString& table) const;
    QString connection_name_;
};
