#include "sync/tdm_sync.h"

void TDM_SYNC::sync(const SyncConnections&) {}
void TDM_SYNC::remains_update(const SyncConnections&) {}
