/*
 * Confirms gift certificates with the back office and routes the cashier's check through a
 * replaceable checker. post_certificate_check first tests the workplace session, then posts kind,
 * barcode and certificate type and turns the two-line reply into a certificate_check_reply.
 * certificate_of_item reads which certificate type an item is sold as. check_certificate calls
 * whatever checker set_certificate_checker last stored in installed_checker, and until one is
 * stored every check is refused with a message.
 */
#include "sales/certificate_check.h"

#include "backoffice/endpoints.h"
#include "backoffice/http_client.h"
#include "backoffice/workplace_session.h"
#include "core/program_log.h"
#include "core/prompts.h"
#include "data/db_base.h"
#include "data/sql.h"

#include <QSqlError>

namespace {

certificate_checker installed_checker;

constexpr int check_timeout_ms = 10000;

}  // namespace

certificate_check_reply post_certificate_check(const QString& kind, const QString& barcode, int certificate_id)
{
    // Starts with status no_connection, so the early return below reports that status with only
    // the message set.
    certificate_check_reply out;
    // The light check: the back office is reachable and still knows this workplace's session.
    if (!WorkplaceLogin(TDM_BASE::instance().dbConnect()).checkConnection(true)) {
        out.message = QStringLiteral("Отсутствует подключение к интернету, использовать сертификат нельзя!");
        return out;
    }
    const QString reply = TDM_HTTP::instance().postQuery(
        endpoints::check_certificate,
        {QStringLiteral("type=") + kind, QStringLiteral("bar_code=") + barcode,
         QStringLiteral("certificate_id=") + QString::number(certificate_id)},
        check_timeout_ms);
    // The reply is read as lines: the first must be exactly "001" to go on, the second carries the
    // refusal text or the instance id; value() gives an empty string for a missing line, so a
    // one-line reply is still handled.
    const QStringList lines = reply.split(QLatin1Char('\n'));
    const QString first = lines.value(0).trimmed();
    const QString second = lines.value(1).trimmed();
    if (first != QLatin1String("001")) {
        out.status = certificate_check_reply::Status::refused;
        // A reply without the back office's reason (a failed request, "empty") still says what happened.
        out.message = second.isEmpty() ? QStringLiteral("Сертификат не подтвержден сервером: ") + reply.trimmed() : second;
        return out;
    }
    bool number = false;
    out.instance_id = second.toInt(&number);
    // Example: "001\n42" yields instance 42 and accepted; "001\nabc" or "001\n0" fails here and
    // the id is reset to 0.
    if (!number || out.instance_id <= 0) {
        out.status = certificate_check_reply::Status::no_instance;
        out.instance_id = 0;
        out.message = QStringLiteral("Сервер не указал номер сертификата: ") + second;
        add_log(QStringLiteral("Проверка сертификата: ") + out.message);
        return out;
    }
    out.status = certificate_check_reply::Status::accepted;
    return out;
}

int certificate_of_item(const QSqlDatabase& db, int item_id)
{
    QSqlQuery q(db);
    // The lowest id wins when an item is linked to several certificate types.
    if (!exec_bound(q, QStringLiteral("SELECT id FROM s_certificates WHERE itemid=? ORDER BY id LIMIT 1"), {item_id})) {
        add_log(QStringLiteral("Ошибка чтения сертификата товара: ") + q.lastError().text());
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

void set_certificate_checker(certificate_checker checker) { installed_checker = std::move(checker); }

bool check_certificate(const QString& kind, int certificate_id, int& instance_id)
{
    // Cleared first so a caller never sees a stale id after a refusal or a missing checker.
    instance_id = 0;
    if (!installed_checker) {
        show_message(QStringLiteral("Проверка сертификатов на этом рабочем месте недоступна."));
        return false;
    }
    return installed_checker(kind, certificate_id, instance_id);
}
