#pragma once

#include "backoffice/http_client.h"
#include "sync/tdm_sync.h"

#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <functional>

// Pause between two automatic runs, counted from the end of the previous one.
inline constexpr int sync_interval_ms = 120000;
// First pause when the workplace has no configuration yet: a fresh database gets its data at once.
inline constexpr int sync_first_interval_no_config_ms = 1000;

// Texts the run shows on the main window.
namespace sync_texts {
inline const QString started = QStringLiteral("Синхронизация началась...");
inline const QString finished = QStringLiteral("Синхронизация закончилась...");
inline const QString indicator = QStringLiteral("Синхронизация");
inline const QString receiving = QStringLiteral("Получение данных");
inline const QString sending = QStringLiteral("Отправка данных");
inline const QString remains = QStringLiteral("Загрузка остатков");
inline const QString deleting = QStringLiteral("Удаление чеков из прошлых смен");
inline const QString stage_error = QStringLiteral("Ошибка при синхронизации... ");
inline const QString ask_manual = QStringLiteral("Хотите выполнить синхронизацию?");
inline const QString wait_for_end = QStringLiteral("Дождитесь окончания синхронизации...");
inline const QString no_internet = QStringLiteral("НЕТ ИНТЕРНЕТА!");
}  // namespace sync_texts

// What a synchronisation run shows on the main window. The main window implements it; the run
// calls it on the window thread only, and waits for each call.
class SyncView {
public:
    virtual ~SyncView() = default;
    // The progress indicator: "lbl_inf_download", its picture and the progress bar with its timer.
    virtual bool indicator_visible() const = 0;
    // Showing it starts the bar at 0 and its animation; hiding it stops the animation.
    virtual void set_indicator_visible(bool visible) = 0;
    virtual void set_indicator_text(const QString& text) = 0;
    // The workplace was recognised: names in the identity labels, their captions shown.
    virtual void show_identity(const QString& point_name, const QString& workplace_name) = 0;
    // Not recognised or no internet: captions hidden, "ОШИБКА АВТОРИЗАЦИИ!" / "ПРОВЕРЬТЕ
    // ИНТЕРНЕТ!" in the identity labels and the "НЕТ ИНТЕРНЕТА!" panel shown.
    virtual void show_auth_error() = 0;
    virtual void hide_no_internet() = 0;
    virtual void set_last_sync(const QString& text) = 0;
    // Interval of the timer that starts the runs.
    virtual void set_sync_interval(int ms) = 0;
    // Message boxes, one after the other: what reloading the configuration after a run found wrong.
    virtual void show_messages(const QStringList& texts) = 0;
};

// Installs the view the runs report to (not owned); nullptr: runs show nothing.
void set_sync_view(SyncView* view);
SyncView* sync_view();

// "  Данные получены:    <dt_recieved>\n  Данные отправлены: <dt_send>\n" from the options on db,
// with "НЕ ПОЛУЧЕНО" / "НЕТ ДАННЫХ" while nothing has been received / sent yet.
QString last_sync_text(const QSqlDatabase& db);

// One synchronisation run in the background: login check, reference data down, documents up,
// remains, clean-up of old orders. Works on database connections of its own and hands every
// change of the window to the window thread, waiting until it is done. Made and started by
// TDM_SYNC::start on the window thread, where it copies what it reads of app_state and
// workplace_config; deletes itself once ThreadTerminate has run.
class TSyncThread : public QThread {
    Q_OBJECT
public:
    // warn_about_remains: the workplace setting as it was when the run started. Window thread.
    explicit TSyncThread(int warn_about_remains);

    // Window thread, after the thread has ended: forgets the run, schedules the next one and
    // reloads the workplace configuration (the download may have changed it).
    void ThreadTerminate(QObject* sender);

protected:
    void run() override;

private:
    // One complete run.
    void Execute();
    // Runs step on the window thread and waits for it.
    void ui(const std::function<void()>& step);
    void ui_log(const QString& text);
    // One stage of the run: its text on the indicator, then work.
    void stage(const QString& text, const std::function<void()>& work);
    // identity: as the run's login left it.
    void login_and_exchange(const WorkplaceIdentity& identity);

    const int warn_about_remains_;
    const SyncWorkplace workplace_;
    const WorkplaceIdentity identity_;
    const QString base_type_;
    QSqlDatabase ThConnection;
    QSqlDatabase ThConnection_logs;
};
