#include "sync/tdm_sync.h"

void TDM_SYNC::reverseSync(const SyncConnections&) {}
void TDM_SYNC::delete_orders(const SyncConnections&) {}
