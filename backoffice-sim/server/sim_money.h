#pragma once

#include "sim_server.h"
#include "sim_store.h"

#include <QJsonArray>
#include <QString>

// Money the back office keeps for the clients: deposits (d_balance.deposit, summed over the
// client's rows) and gift certificate instances with their barcodes.
//
// Write-offs and certificate moves come from payments the workstation may send again after a
// lost reply, always with its first attempt's key (order id + creation time). Each is applied
// once per key: the same key again answers as before and changes nothing.
namespace sim_money {

// Tables of the store (created with the others).
inline constexpr const char* deposit_journal_sql =
    "CREATE TABLE IF NOT EXISTS sim_deposit_journal (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "workplace_id integer NOT NULL, client_id integer NOT NULL, employee_id integer NOT NULL DEFAULT 0, "
    "idlink varchar(60) NOT NULL, value double NOT NULL, balance_after double NOT NULL, dt datetime NOT NULL, "
    "UNIQUE (workplace_id, idlink, client_id))";
// state: new (printed, not sold), checked (a check of checked_for accepted it), sold, used.
// sale_key / use_key: the order keys that sold and used it.
inline constexpr const char* certificates_sql =
    "CREATE TABLE IF NOT EXISTS sim_certificates (id integer PRIMARY KEY NOT NULL, certificate_id integer NOT NULL, "
    "barcode varchar(100) NOT NULL, state varchar(10) NOT NULL DEFAULT 'new', checked_for varchar(10) NOT NULL DEFAULT '', "
    "sale_key varchar(60) NOT NULL DEFAULT '', use_key varchar(60) NOT NULL DEFAULT '', dt datetime, "
    "UNIQUE (certificate_id, barcode))";

// Endpoints; workplace_id 0 means no session (answered "empty").
// get_deposit.php (clientid): the client's deposit as a plain number, "0" when none.
SimServer::Reply get_deposit(SimStore& store, int workplace_id, const SimServer::Request& request);
// set_deposit.php (employee_id, client_id, order_id, idlink, value): "ok", or "error" and the reason.
SimServer::Reply set_deposit(SimStore& store, int workplace_id, const SimServer::Request& request);
// update_t_certificates.php (type sale|use, t_certificate_id, order_id): "001", or "002" and the reason.
SimServer::Reply update_certificates(SimStore& store, int workplace_id, const SimServer::Request& request);
// check_certificate.php (type sale|use, bar_code, certificate_id): "001" and the instance id, or
// "002" and the reason.
SimServer::Reply check_certificate(SimStore& store, int workplace_id, const SimServer::Request& request);

// Admin: the client's deposit becomes value (its first d_balance row, made when missing).
QString set_balance(SimStore& store, int client_id, double value);
// Applied write-offs, oldest first.
QJsonArray deposit_journal(const SimStore& store);
struct Certificate {
    int id = 0;  // 0: the next free id
    int certificate_id = 0;
    QString barcode;
    QString state = QStringLiteral("new");
    QString checked_for;
    QString sale_key;
    QString use_key;
};
QString add_certificate(SimStore& store, const Certificate& certificate, int* new_id = nullptr);
QJsonArray certificates(const SimStore& store);

}  // namespace sim_money
