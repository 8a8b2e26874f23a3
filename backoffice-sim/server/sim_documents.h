#pragma once

#include "sim_server.h"
#include "sim_store.h"

#include <QJsonArray>
#include <QString>

// The documents the workstations upload (recieveDoc.php): shifts, closed and open orders,
// strange actions, the action log and manager messages.
//
// A document is known by its workplace (from the session), its kind, its local id and its
// creation time. One that arrives again (a resent post, a reopened order, an open order saved
// again) keeps its row and its id; its content is replaced by the newest and received counts up.
namespace sim_documents {

// Table of the store (created with the others).
inline constexpr const char* table_sql =
    "CREATE TABLE IF NOT EXISTS sim_document (id integer PRIMARY KEY AUTOINCREMENT NOT NULL, kind varchar(30) NOT NULL, "
    "workplace_id integer NOT NULL, local_id varchar(30) NOT NULL, created varchar(30) NOT NULL, "
    "received integer NOT NULL DEFAULT 1, first_received datetime NOT NULL, last_received datetime NOT NULL, "
    "body text NOT NULL, UNIQUE (kind, workplace_id, local_id, created))";

// The reply to one post: the new id(s), or "empty" (no session, unknown type, unreadable batch),
// "err" (an order that cannot be read) or "error" (a manager message that cannot be read).
SimServer::Reply receive(SimStore& store, int workplace_id, const SimServer::Request& request);

// Stored documents, oldest first; kind empty for all. Each: id, kind, workplace_id, local_id,
// created, received (how many times it arrived), document (what was sent, as JSON).
QJsonArray stored(const SimStore& store, const QString& kind);

}  // namespace sim_documents
