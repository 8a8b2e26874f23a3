/*
 * Runs one background synchronisation pass and hands every change of the main window back to the
 * window thread. The constructor copies the workplace settings, identity and base type while still
 * on the window thread. run() wraps Execute() so that any exception is logged and the indicator is
 * toggled. Execute opens the run's own connection, sends statistics and checks the login; only a
 * successful login leads to login_and_exchange, which runs the download, upload, remains and
 * deletion stages in that order. When the thread ends, the queued finished handler calls
 * ThreadTerminate and then deletes the object.
 */
#include "sync/sync_thread.h"

#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "core/app_state.h"
#include "core/program_log.h"
#include "data/db_base.h"
#include "data/workplace_config.h"

#include <exception>

namespace {

SyncView* installed_view = nullptr;  // touched on the window thread only

// Used as a step for ui(), so it runs on the window thread; it does nothing while no view is
// installed.
void show_auth_error()
{
    if (SyncView* v = sync_view())
        v->show_auth_error();
}

}  // namespace

void set_sync_view(SyncView* view) { installed_view = view; }
SyncView* sync_view() { return installed_view; }

SyncWorkplace SyncWorkplace::current()
{
    return {app_state.idap, workplace_config.warehouseid, workplace_config.delete_orders};
}

QString last_sync_text(const QSqlDatabase& db)
{
    return QStringLiteral("  Данные получены:    ")
           + get_option(QStringLiteral("dt_recieved"), QStringLiteral("НЕ ПОЛУЧЕНО"), db) + QLatin1Char('\n')
           + QStringLiteral("  Данные отправлены: ")
           + get_option(QStringLiteral("dt_send"), QStringLiteral("НЕТ ДАННЫХ"), db) + QLatin1Char('\n');
}

TSyncThread::TSyncThread(int warn_about_remains)
    : warn_about_remains_(warn_about_remains), workplace_(SyncWorkplace::current()),
      identity_(WorkplaceSession::current_identity()), base_type_(app_state.base_type)
{
    setObjectName(QStringLiteral("TSyncThread"));
    // This object lives on the window thread, so the end handler runs there (queued).
    connect(this, &QThread::finished, this, [this] {
        ThreadTerminate(this);
        // ThreadTerminate runs first, while the object is still alive, because it compares this
        // with app_state.sync_thread; deleteLater then defers the deletion to the window thread's
        // event loop.
        deleteLater();
    });
}

void TSyncThread::ThreadTerminate(QObject* sender)
{
    // Only the run still registered in app_state is handled; a null or stale sender leaves the
    // registration, the timer and the configuration untouched.
    if (sender == nullptr || sender != app_state.sync_thread.data())
        return;
    app_state.sync_thread = nullptr;
    const ConfigLoadResult config = load_workplace_config();
    if (SyncView* v = sync_view()) {
        // Whatever interval started this run, the timer returns to sync_interval_ms (120000 ms)
        // after it.
        v->set_sync_interval(sync_interval_ms);
        v->show_messages(config.warnings);
    }
}

void TSyncThread::run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        // Nothing must keep the indicator on or the run registered after an unforeseen error.
        ui_log(sync_texts::stage_error + QString::fromUtf8(e.what()));
        // Execute's own final updateStatus is skipped when an exception escapes, so this call
        // toggles the indicator in its place.
        ui([] { TDM_SYNC::instance().updateStatus(); });
    } catch (...) {
        ui_log(sync_texts::stage_error + QStringLiteral("неизвестная ошибка"));
        ui([] { TDM_SYNC::instance().updateStatus(); });
    }
}

void TSyncThread::Execute()
{
    ui_log(sync_texts::started);
    ThConnection = TDM_BASE::instance().ConnectSync();

    TDM_HTTP::instance().send_statistics(ThConnection, identity_, base_type_);
    // What the login learns reaches app_state on the window thread; the run goes on with its copy.
    WorkplaceLogin login(ThConnection, identity_);
    // A failed auth() or a failed cookie login shows the same error and runs no stage; the
    // connection is still released and the end is still logged below.
    if (!login.auth())
        ui(show_auth_error);
    else if (!login.tryLoginUseCookies(true))
        ui(show_auth_error);
    else
        login_and_exchange(login.identity());

    TDM_BASE::release_connection(ThConnection);
    // Connections the stages opened on this thread are closed with it.
    TDM_BASE::instance().DisconnectSync();
    ui_log(sync_texts::finished);
    ui([] { TDM_SYNC::instance().updateStatus(); });
}

void TSyncThread::login_and_exchange(const WorkplaceIdentity& identity)
{
    TDM_HTTP& http = TDM_HTTP::instance();
    ui([identity] {
        if (SyncView* v = sync_view())
            v->show_identity(identity.point_name, identity.workplace_name);
    });
    // A failed check here only changes the labels: the stages still run, and the receiving and
    // sending stages check connectivity again themselves.
    if (http.check_internet_connection())
        ui([] {
            if (SyncView* v = sync_view())
                v->hide_no_internet();
        });
    else
        ui(show_auth_error);

    ThConnection_logs = TDM_BASE::instance().ConnectSyncLogs();
    {
        // The stages get an invalid logs connection when the logs database could not be opened.
        SyncWorkplace workplace = workplace_;
        // The idap from the login replaces the one copied at construction, so the stages use the
        // identity the login confirmed.
        workplace.idap = identity.idap;
        const SyncConnections c{ThConnection, ThConnection_logs.isOpen() ? ThConnection_logs : QSqlDatabase(),
                                workplace};
        TDM_SYNC& sync = TDM_SYNC::instance();
        stage(sync_texts::receiving, [&] {
            if (http.check_internet_connection())
                sync.sync(c);
        });
        stage(sync_texts::sending, [&] {
            if (http.check_internet_connection())
                sync.reverseSync(c);
        });
        // Remains are loaded only when the setting was exactly 1 when the run started.
        if (warn_about_remains_ == 1)
            stage(sync_texts::remains, [&] { sync.remains_update(c); });
        // This stage is always entered; TDM_SYNC::delete_orders itself returns at once when the
        // workplace's delete_orders copy is 0.
        stage(sync_texts::deleting, [&] { sync.delete_orders(c); });
    }
    // Read after the stages so the text includes the dt_recieved and dt_send options they may have
    // just written.
    const QString last = last_sync_text(ThConnection);
    ui([last] {
        if (SyncView* v = sync_view())
            v->set_last_sync(last);
    });
    TDM_BASE::release_connection(ThConnection_logs);
}

void TSyncThread::stage(const QString& text, const std::function<void()>& work)
{
    ui([text] {
        if (SyncView* v = sync_view())
            v->set_indicator_text(text);
    });
    work();
}

void TSyncThread::ui(const std::function<void()>& step)
{
    // When the caller is already on the object's own thread, the step runs directly; a
    // BlockingQueuedConnection to the caller's own thread would deadlock.
    if (QThread::currentThread() == thread()) {
        step();
        return;
    }
    // The run's thread stops here until the window thread has run the step, so window steps happen
    // in the order the run issued them.
    QMetaObject::invokeMethod(this, step, Qt::BlockingQueuedConnection);
}

void TSyncThread::ui_log(const QString& text)
{
    ui([text] { add_log(text); });
}
