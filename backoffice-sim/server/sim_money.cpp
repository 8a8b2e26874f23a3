/*
 * Serves the client deposit and gift certificate endpoints, plus the calls that set balances, add
 * certificates and list the journal and certificate rows. Each of the four endpoints answers
 * "empty" when there is no session workplace. Changes run through in_transaction, so a database
 * error rolls everything back and becomes a refusal carrying the database's text. Repeats are
 * recognised by keys: a write-off by workplace, idlink and client in sim_deposit_journal, a
 * certificate sale or use by the order_id key stored on the instance, so a resent request is
 * accepted without changing data again. Certificate instances move through the states new,
 * checked, sold and used.
 */
#include "sim_money.h"

#include "core/money.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>
#include <cmath>
#include <optional>

namespace sim_money {
namespace {

// First lines of certificate replies; a refusal adds its reason on a second line.
const QString certificate_accepted = QStringLiteral("001");
const QString certificate_refused = QStringLiteral("002");

SimServer::Reply text(const QString& body)
{
    SimServer::Reply r;
    r.body = body.toUtf8();
    return r;
}

SimServer::Reply refusal(const QString& first_line, const QString& reason)
{
    return text(first_line + QLatin1Char('\n') + reason);
}

// Values are bound by position in order; false on a prepare or exec failure, with the cause left
// in q.lastError().
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

QString now_text() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// A plain number as the workstation reads it: "532.8", "5000", "0".
QString number_text(double value) { return QString::number(value, 'g', 15); }

// Surrounding whitespace is trimmed; zero, negatives and non-integers such as "3.5" or "" give no
// value.
std::optional<int> positive_id(const QString& text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

// COALESCE turns a client with no rows into 0 rather than NULL; the sum over all of the client's
// rows passes through round_money. No value only when the query fails.
std::optional<double> client_deposit(const QSqlDatabase& db, int client_id)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT COALESCE(SUM(deposit),0) FROM d_balance WHERE clientid=?"), {client_id}) || !q.next())
        return std::nullopt;
    return round_money(q.value(0).toDouble());
}

// A failed query also reads as not existing.
bool client_exists(const QSqlDatabase& db, int client_id)
{
    QSqlQuery q(db);
    return run(q, QStringLiteral("SELECT id FROM s_clients WHERE id=?"), {client_id}) && q.next();
}

// Runs body inside one transaction of the store: committed when it answers without error text,
// rolled back otherwise. The reply is body's, or the database's error as a refusal.
template <typename Body>
SimServer::Reply in_transaction(SimStore& store, const QString& refused_line, Body body)
{
    // The body signals database failures through error; a refusal returned with error left empty
    // is committed like a success, so a body that has already written and must be undone has to
    // set error rather than just refuse.
    QSqlDatabase db = store.db();
    db.transaction();
    QString error;
    const SimServer::Reply reply = body(db, &error);
    if (!error.isEmpty()) {
        db.rollback();
        return refusal(refused_line, QStringLiteral("Ошибка базы данных: ") + error);
    }
    // A failed commit is rolled back and reported with the commit's own error.
    if (!db.commit()) {
        const QString commit_error = db.lastError().text();
        db.rollback();
        return refusal(refused_line, QStringLiteral("Ошибка базы данных: ") + commit_error);
    }
    return reply;
}

// ---- certificates ----

struct Instance {
    // Row id in sim_certificates, which the check reply returns and update_certificates takes.
    int id = 0;
    // Certificate type, matched against the certificate_id field of a check.
    int certificate_id = 0;
    // One of new, checked, sold, used, as add_certificate enforces.
    QString state;
    // "sale" or "use", the kind of the last check.
    QString checked_for;
    // order_id of the payment that sold or used the instance; the same key again means a repeat.
    QString sale_key;
    QString use_key;

    bool used() const { return state == QLatin1String("used"); }
    // A check for use is accepted only for a sold certificate, so such a check means sold too.
    bool sold() const
    {
        // A check for sale leaves state "checked" with checked_for "sale", which does not count as
        // sold: the instance can still be sold, and a use is refused as not sold.
        return state == QLatin1String("sold") || used()
            || (state == QLatin1String("checked") && checked_for == QLatin1String("use"));
    }
};

// Column order matches the indexes instance_from reads; change both together.
const QString instance_columns = QStringLiteral("id,certificate_id,state,checked_for,sale_key,use_key");

// Advances the query to its first row; no value when there is none.
std::optional<Instance> instance_from(QSqlQuery& q)
{
    if (!q.next())
        return std::nullopt;
    return Instance{q.value(0).toInt(),     q.value(1).toInt(),     q.value(2).toString(),
                    q.value(3).toString(),  q.value(4).toString(),  q.value(5).toString()};
}

// The refusal text for a move of this kind, empty when the certificate may take it.
QString sale_refusal(const Instance& c)
{
    // Used is tested before sold so a used certificate reports that reason; new instances and ones
    // checked for sale pass.
    if (c.used())
        return QStringLiteral("Сертификат уже использован");
    if (c.sold())
        return QStringLiteral("Сертификат уже продан");
    return {};
}

QString use_refusal(const Instance& c)
{
    if (c.used())
        return QStringLiteral("Сертификат уже использован");
    if (!c.sold())
        return QStringLiteral("Сертификат не продан");
    return {};
}

const QString not_found = QStringLiteral("Сертификат не найден");

// type=sale: every listed instance is sold under the key, or none is.
SimServer::Reply sell_certificates(SimStore& store, const QStringList& ids, const QString& key)
{
    // Two passes: every id is checked before any update, so one refusal leaves all instances
    // unchanged. With "5;6" where 6 is used, the reply refuses and 5 stays unsold. An id already
    // sold under this key is skipped, so a resent sale is accepted.
    return in_transaction(store, certificate_refused, [&](QSqlDatabase& db, QString* error) {
        QList<int> to_sell;
        for (const QString& piece : ids) {
            // A piece that is not a positive number is refused as not found.
            const std::optional<int> id = positive_id(piece);
            if (!id)
                return refusal(certificate_refused, not_found);
            QSqlQuery q(db);
            if (!run(q, QStringLiteral("SELECT %1 FROM sim_certificates WHERE id=?").arg(instance_columns), {*id})) {
                *error = q.lastError().text();
                return SimServer::Reply{};
            }
            const std::optional<Instance> c = instance_from(q);
            if (!c)
                return refusal(certificate_refused, not_found);
            if (c->sale_key == key)
                continue;  // sold by this very payment before
            if (const QString reason = sale_refusal(*c); !reason.isEmpty())
                return refusal(certificate_refused, reason);
            to_sell << *id;
        }
        for (int id : to_sell) {
            QSqlQuery q(db);
            if (!run(q, QStringLiteral("UPDATE sim_certificates SET state='sold',sale_key=?,dt=? WHERE id=?"),
                     {key, now_text(), id})) {
                *error = q.lastError().text();
                return SimServer::Reply{};
            }
        }
        return text(certificate_accepted);
    });
}

SimServer::Reply use_certificate(SimStore& store, const QString& id_text, const QString& key)
{
    return in_transaction(store, certificate_refused, [&](QSqlDatabase& db, QString* error) {
        // A single id; one trailing ';' is dropped, so "7;" and "7" both work, while "7;8" fails
        // positive_id and is refused as not found.
        QString trimmed = id_text.trimmed();
        if (trimmed.endsWith(QLatin1Char(';')))
            trimmed.chop(1);
        const std::optional<int> id = positive_id(trimmed);
        if (!id)
            return refusal(certificate_refused, not_found);
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT %1 FROM sim_certificates WHERE id=?").arg(instance_columns), {*id})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        const std::optional<Instance> c = instance_from(q);
        if (!c)
            return refusal(certificate_refused, not_found);
        // The same key again answers accepted without touching the row.
        if (c->use_key == key)
            return text(certificate_accepted);  // used by this very payment before
        if (const QString reason = use_refusal(*c); !reason.isEmpty())
            return refusal(certificate_refused, reason);
        if (!run(q, QStringLiteral("UPDATE sim_certificates SET state='used',use_key=?,dt=? WHERE id=?"),
                 {key, now_text(), *id})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        return text(certificate_accepted);
    });
}

bool known_kind(const QString& kind) { return kind == QLatin1String("sale") || kind == QLatin1String("use"); }

}  // namespace

// A missing or non-positive clientid answers balance 0 rather than refusing, and client existence
// is not checked, so an unknown id also gives "0"; "error" comes only from a failed sum query.
SimServer::Reply get_deposit(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text(QStringLiteral("empty"));
    const std::optional<int> client = positive_id(r.fields.value(QStringLiteral("clientid")));
    // Example: deposit rows of 300 and 232.8 answer "532.8".
    const std::optional<double> balance = client ? client_deposit(store.db(), *client) : 0.0;
    return text(balance ? number_text(*balance) : QStringLiteral("error"));
}

// Checked before any transaction: value must parse, be finite and stay positive after round_money,
// and idlink must be present. This endpoint reads client_id, unlike clientid in get_deposit.
SimServer::Reply set_deposit(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text(QStringLiteral("empty"));
    const QString refused = QStringLiteral("error");
    const std::optional<int> client = positive_id(r.fields.value(QStringLiteral("client_id")));
    const QString idlink = r.fields.value(QStringLiteral("idlink")).trimmed();
    bool number = false;
    const double value = r.fields.value(QStringLiteral("value")).trimmed().toDouble(&number);
    if (!number || !std::isfinite(value) || round_money(value) <= 0)
        return refusal(refused, QStringLiteral("Сумма списания должна быть положительным числом"));
    if (idlink.isEmpty())
        return refusal(refused, QStringLiteral("Не указан счет списания"));
    const double amount = round_money(value);
    return in_transaction(store, refused, [&](QSqlDatabase& db, QString* error) {
        if (!client || !client_exists(db, *client))
            return refusal(refused, QStringLiteral("Клиент не найден"));
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT id FROM sim_deposit_journal WHERE workplace_id=? AND idlink=? AND client_id=?"),
                 {workplace_id, idlink, *client})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        // The journal row for this workplace, idlink and client marks a write-off already done.
        if (q.next())
            return text(QStringLiteral("ok"));  // this payment was written off before
        const std::optional<double> balance = client_deposit(db, *client);
        if (!balance) {
            *error = QStringLiteral("d_balance");
            return SimServer::Reply{};
        }
        // A shortfall refuses the whole amount; nothing is written off in part.
        if (*balance < amount)
            return refusal(refused, QStringLiteral("Недостаточно средств на депозите клиента"));
        // Through the table itself, so that its edit date moves and the next download brings it.
        if (!run(q, QStringLiteral("UPDATE d_balance SET deposit=round(deposit-?,2) WHERE id=(SELECT MIN(id) FROM "
                                   "d_balance WHERE clientid=?)"),
                 {amount, *client})
            || !run(q, QStringLiteral("INSERT INTO sim_deposit_journal (workplace_id,client_id,employee_id,idlink,value,"
                                      "balance_after,dt) VALUES (?,?,?,?,?,?,?)"),
                    {workplace_id, *client, r.fields.value(QStringLiteral("employee_id")).toInt(), idlink, amount,
                     round_money(*balance - amount), now_text()})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        return text(QStringLiteral("ok"));
    });
}

// The type must be sale or use and order_id, trimmed, becomes the key. A use gets the raw id text;
// a sale splits it on ';', skipping empties, so "5;6;" gives 5 and 6.
SimServer::Reply update_certificates(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text(QStringLiteral("empty"));
    const QString kind = r.fields.value(QStringLiteral("type"));
    const QString ids = r.fields.value(QStringLiteral("t_certificate_id"));
    const QString key = r.fields.value(QStringLiteral("order_id")).trimmed();
    if (!known_kind(kind))
        return refusal(certificate_refused, QStringLiteral("Неизвестная операция с сертификатом"));
    if (key.isEmpty())
        return refusal(certificate_refused, QStringLiteral("Не указан счет"));
    if (kind == QLatin1String("use"))
        return use_certificate(store, ids, key);
    const QStringList list = ids.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (list.isEmpty())
        return refusal(certificate_refused, not_found);
    return sell_certificates(store, list, key);
}

// The instance is found by barcode and certificate type; an empty barcode is refused without
// reading the result, and a non-number certificate_id becomes 0, which add_certificate never
// stores.
SimServer::Reply check_certificate(SimStore& store, int workplace_id, const SimServer::Request& r)
{
    if (workplace_id <= 0)
        return text(QStringLiteral("empty"));
    const QString kind = r.fields.value(QStringLiteral("type"));
    if (!known_kind(kind))
        return refusal(certificate_refused, QStringLiteral("Неизвестная операция с сертификатом"));
    const QString barcode = r.fields.value(QStringLiteral("bar_code")).trimmed();
    const int type = r.fields.value(QStringLiteral("certificate_id")).trimmed().toInt();
    return in_transaction(store, certificate_refused, [&](QSqlDatabase& db, QString* error) {
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT %1 FROM sim_certificates WHERE barcode=? AND certificate_id=?").arg(instance_columns),
                 {barcode, type})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        const std::optional<Instance> c = barcode.isEmpty() ? std::nullopt : instance_from(q);
        if (!c)
            return refusal(certificate_refused, not_found);
        const QString reason = kind == QLatin1String("sale") ? sale_refusal(*c) : use_refusal(*c);
        if (!reason.isEmpty())
            return refusal(certificate_refused, reason);
        // Checking overwrites state with "checked" even on a sold instance, which is why sold()
        // counts a check for use as sold. Nothing is keyed here, so a check can be repeated.
        if (!run(q, QStringLiteral("UPDATE sim_certificates SET state='checked',checked_for=?,dt=? WHERE id=?"),
                 {kind, now_text(), c->id})) {
            *error = q.lastError().text();
            return SimServer::Reply{};
        }
        // The instance id on the second line is the id update_certificates looks up.
        return text(certificate_accepted + QLatin1Char('\n') + QString::number(c->id));
    });
}

// Empty result on success, otherwise the error text. MIN over no rows still gives one row with
// NULL, which is how a client without rows is recognised; that client gets a new row with id MAX+1
// and 0 points.
QString set_balance(SimStore& store, int client_id, double value)
{
    if (client_id <= 0 || !std::isfinite(value))
        return QStringLiteral("client_id and value are required");
    QSqlDatabase db = store.db();
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("SELECT MIN(id) FROM d_balance WHERE clientid=?"), {client_id}) || !q.next())
        return q.lastError().text();
    const bool has_row = !q.isNull(0);
    const int row = q.value(0).toInt();
    db.transaction();
    // The other rows of the client give up their deposit, so the client's sum is the value.
    const bool ok = has_row
        ? run(q, QStringLiteral("UPDATE d_balance SET deposit=0 WHERE clientid=? AND id<>? AND deposit<>0"), {client_id, row})
            && run(q, QStringLiteral("UPDATE d_balance SET deposit=? WHERE id=?"), {round_money(value), row})
        : run(q, QStringLiteral("INSERT INTO d_balance (id,clientid,points,deposit) VALUES ((SELECT COALESCE(MAX(id),0)+1 "
                                "FROM d_balance),?,0,?)"),
              {client_id, round_money(value)});
    if (!ok) {
        const QString error = q.lastError().text();
        db.rollback();
        return error;
    }
    return db.commit() ? QString() : db.lastError().text();
}

// A failed query gives an empty array.
QJsonArray deposit_journal(const SimStore& store)
{
    QJsonArray out;
    QSqlQuery q(store.db());
    if (q.exec(QStringLiteral("SELECT id,workplace_id,client_id,employee_id,idlink,value,balance_after,dt "
                              "FROM sim_deposit_journal ORDER BY id")))
        while (q.next())
            out.append(QJsonObject{{"id", q.value(0).toInt()},
                                   {"workplace_id", q.value(1).toInt()},
                                   {"client_id", q.value(2).toInt()},
                                   {"employee_id", q.value(3).toInt()},
                                   {"idlink", q.value(4).toString()},
                                   {"value", q.value(5).toDouble()},
                                   {"balance_after", q.value(6).toDouble()},
                                   {"dt", q.value(7).toString()}});
    return out;
}

// Empty result on success, otherwise the reason. An id of 0 or less takes MAX+1; INSERT OR REPLACE
// with an existing id overwrites that row. The barcode is stored trimmed, and new_id may be null.
QString add_certificate(SimStore& store, const Certificate& c, int* new_id)
{
    static const QStringList states{QStringLiteral("new"), QStringLiteral("checked"), QStringLiteral("sold"),
                                    QStringLiteral("used")};
    if (!states.contains(c.state))
        return QStringLiteral("state must be new, checked, sold or used");
    if (c.barcode.trimmed().isEmpty() || c.certificate_id <= 0)
        return QStringLiteral("certificate_id and barcode are required");
    QSqlQuery q(store.db());
    int id = c.id;
    if (id <= 0) {
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id),0)+1 FROM sim_certificates")) || !q.next())
            return q.lastError().text();
        id = q.value(0).toInt();
    }
    if (!run(q, QStringLiteral("INSERT OR REPLACE INTO sim_certificates (id,certificate_id,barcode,state,checked_for,sale_key,"
                               "use_key,dt) VALUES (?,?,?,?,?,?,?,?)"),
             {id, c.certificate_id, c.barcode.trimmed(), c.state, c.checked_for, c.sale_key, c.use_key, now_text()}))
        return q.lastError().text();
    if (new_id)
        *new_id = id;
    return {};
}

// A failed query gives an empty array; rows come in id order.
QJsonArray certificates(const SimStore& store)
{
    QJsonArray out;
    QSqlQuery q(store.db());
    if (q.exec(QStringLiteral("SELECT id,certificate_id,barcode,state,checked_for,sale_key,use_key,dt FROM sim_certificates "
                              "ORDER BY id")))
        while (q.next())
            out.append(QJsonObject{{"id", q.value(0).toInt()},
                                   {"certificate_id", q.value(1).toInt()},
                                   {"barcode", q.value(2).toString()},
                                   {"state", q.value(3).toString()},
                                   {"checked_for", q.value(4).toString()},
                                   {"sale_key", q.value(5).toString()},
                                   {"use_key", q.value(6).toString()},
                                   {"dt", q.value(7).toString()}});
    return out;
}

}  // namespace sim_money
