#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The demo account: one cafe with one trading point, two workplaces and a handful of employees
// chosen so that every branch of the employee login can be walked. The back office serves it,
// the demo workstation starts from it and tests use it as their fixture. Plain codes and
// passwords are kept here only so that people and tests can type them; the tables hold hashes.
namespace demo {

struct Workplace {
    int id = 0;          // wpid
    QString login;       // first part of "login.account"
    QString name;        // shown on the workstation
    QString password;    // plain, for typing
    int cash_id = 0;
    int bank_id = 0;
    int typeinout_id = 0;
};

struct Employee {
    int id = 0;
    QString name;
    QString code;                 // personal code, plain
    int isuser = 1;
    QList<int> workplaces;        // wpids
    QList<int> interface_codes;   // s_interfaces.value
    bool has_rights_row = true;
    int rights_value = 1;         // every right column of the row
    QString role;                 // what the employee is there to show
};

struct Interface {
    int id = 0;
    int code = 0;
    QString name;
};

struct Account {
    int id = 0;
    QString name;
    QString server_version;
    int point_id = 0;    // idap: trading point and its s_automated_point row
    QString point_name;
    QList<Workplace> workplaces;
    QList<Employee> employees;
    QList<Interface> interfaces;
    QMap<QString, QString> action_passwords;  // s_automated_point column -> plain password
    int cash_client_id = 0;
    QString cash_client_name;
    int pointurv_id = 0;
    int pointurv_location = 0;
};

const Account& account();
// "kassa.democafe"
QString full_login(const Workplace& workplace);
const Workplace* find_workplace(const QString& login);  // by the workplace part
const Employee* find_employee(const QString& code);

// One reference row of the workstation's local database.
struct Row {
    QString table;
    QVariantMap values;  // column -> value; invalid QVariant is NULL
};
// The reference rows of the demo account (trading point, client, employees, interfaces, rights,
// working-time point), with hashed codes and action passwords.
QList<Row> reference_rows();

// Rows of the workstation's own tables that the demo starts with: the stop list, on which
// "Шашлык из говядины" stands, and the tables placed on the hall map. They are no reference data (the workstation numbers these rows
// and its staff edit them; the download would delete what they add), so the back office cannot
// serve them as table rows; it hands them to a new workstation as data scripts instead.
QList<Row> workstation_rows();

// The workstation rows as data scripts, one statement per row for each dialect. A statement
// adds its row (without the id, which the workstation counts) unless a row with the same unique
// value is there, so running it again, after a reset of the script versions, adds nothing.
struct DataScript {
    QString sqlite;
    QString mysql;
};
QList<DataScript> workstation_scripts();

// Writes the reference rows and the workstation rows into a local database created from the
// schema (rows with the same ids are replaced). Values are bound; column names are checked
// against the schema. Returns an empty text on success, else the error.
QString fill_local_reference_data(QSqlDatabase& db, const QString& base_type);
// Writes any rows the same way (shared by the back office's own store).
QString insert_rows(QSqlDatabase& db, const QList<Row>& rows);

// A few readable lines: the logins, passwords and employee codes (for the README and the demo).
QString description();

}  // namespace demo
