#include "sync/tdm_sync.h"

TDM_SYNC& TDM_SYNC::instance()
{
    static TDM_SYNC sync;
    return sync;
}

void TDM_SYNC::start() {}
void TDM_SYNC::updateStatus() {}
