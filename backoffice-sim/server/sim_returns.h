#pragma once

#include "sim_server.h"
#include "sim_store.h"

// The search of a paid order for a return (return_local.php): the closed orders this account's
// workplaces uploaded, found by their visible number (idout) and creation date ("date",
// dd.MM.yyyy) or creation minute ("date2", dd.MM.yyyy hh:mm:ss).
//
// The reply is a header line and one line per top-level order line, fields separated by ";"
// (numbers with "." as decimal separator, ";" in a note written "<.,>", a line break "<enter>"),
// or one code: 101 no such order, 102 the search failed, 103 no number, 104 no date, 105 the
// order's header cannot be read.
namespace sim_returns {

SimServer::Reply return_local(SimStore& store, int workplace_id, const SimServer::Request& request);

}  // namespace sim_returns
