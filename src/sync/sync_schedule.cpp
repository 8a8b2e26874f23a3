#include "sync/sync_thread.h"
#include "sync/tdm_sync.h"

#include "core/app_state.h"
#include "data/workplace_config.h"
#include "data/workplace_identity.h"

#include <QCoreApplication>

TDM_SYNC& TDM_SYNC::instance()
{
    static TDM_SYNC sync;
    // The schedule runs on the window thread even when a run's thread is the first caller.
    if (QCoreApplication* app = QCoreApplication::instance(); app && sync.thread() != app->thread())
        sync.moveToThread(app->thread());
    return sync;
}

void TDM_SYNC::start()
{
    if (app_state.off_sync != 0 || app_state.sync_thread)
        return;
    // On a shared database server only the workplace recorded in who_sync synchronises; the first
    // one that asks records itself. A workplace with its own SQLite file always does.
    if (!is_sync_workplace() && app_state.base_type != QLatin1String("sqlite"))
        return;
    updateStatus();
    auto* thread = new TSyncThread(workplace_config.warn_about_remains);
    app_state.sync_thread = thread;
    thread->start();
}

void TDM_SYNC::updateStatus()
{
    SyncView* view = sync_view();
    if (!view)
        return;
    view->set_indicator_text(sync_texts::indicator);
    view->set_indicator_visible(!view->indicator_visible());
}
