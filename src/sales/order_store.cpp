#include "sales/order_store.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/formats.h"
#include "core/interface_code.h"
#include "core/program_log.h"
#include "data/action_journal.h"
#include "data/db_base.h"
#include "data/local_settings.h"
#include "data/shift.h"
#include "data/sql.h"
#include "data/workplace_config.h"
#include "hall/hall_objects.h"
#include "sales/barcode.h"
#include "sales/item_discount.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>

#include <cmath>
#include <memory>

namespace {

const QString crlf = QStringLiteral("\r\n");

bool is_header_table(const QString& table)
{
    return table == QLatin1String("d_order") || table == QLatin1String("d_order_temp");
}

QSqlDatabase main_db() { return TDM_BASE::instance().dbConnect(); }

// The moment written as creationdt, dt, dtclose: the program's clock, so that both engines store
// the same text and tests can fix it.
QString now_text() { return sql_datetime(current_time()); }

QString error_of(const QSqlQuery& q)
{
    const QString text = q.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка базы данных") : text;
}

// Runs one bound statement; the database's error text on failure, else empty.
QString run(QSqlQuery& q, const QString& sql, const QVariantList& values = {})
{
    return exec_bound(q, sql, values) ? QString() : error_of(q);
}

// The statements every save runs, prepared once on the main connection and kept: SQLite spends
// more on preparing a statement than on running it. Qt keeps the values bound to a statement
// between runs, and binding one costs more than inserting it, so only values that differ from the
// last run are bound again. A reopened main connection prepares them anew. Window thread only.
class KeptStatement {
public:
    explicit KeptStatement(QString sql) : sql_(std::move(sql)) {}

    // INSERT, UPDATE: runs it; the database's error text on failure, else empty.
    QString run(const QVariantList& values)
    {
        QString error = exec(values);
        if (error.isEmpty()) {
            last_insert_id_ = query_->lastInsertId();
            rows_affected_ = query_->numRowsAffected();
            // Done with it: a statement left open would hold the connection's view of the file.
            query_->finish();
        }
        return error;
    }
    QVariant last_insert_id() const { return last_insert_id_; }
    int rows_affected() const { return rows_affected_; }

    // SELECT: the first row's columns (empty when there is none).
    QVariantList first_row(const QVariantList& values, QString& error)
    {
        QVariantList row;
        error = exec(values);
        if (!error.isEmpty())
            return row;
        if (query_->next())
            for (int c = 0; c < query_->record().count(); ++c)
                row << query_->value(c);
        query_->finish();
        return row;
    }

private:
    QString exec(const QVariantList& values)
    {
        QSqlDatabase db = main_db();
        if (!query_ || serial_ != main_connection_serial() || query_->driver() != db.driver()) {
            query_ = std::make_unique<QSqlQuery>(db);
            bound_.clear();
            serial_ = main_connection_serial();
            if (!query_->prepare(sql_)) {
                const QString error = error_of(*query_);
                query_.reset();
                return error;
            }
        }
        if (bound_.size() != values.size())
            bound_ = QVariantList(values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            const QVariant& last = bound_.at(i);
            if (last.metaType() != v.metaType() || last.isNull() != v.isNull() || last != v) {
                query_->bindValue(i, v);
                bound_[i] = v;
            }
        }
        if (query_->exec())
            return {};
        const QString error = error_of(*query_);
        // Whatever went wrong, the next run starts from a freshly prepared statement.
        query_.reset();
        return error;
    }

    QString sql_;
    std::unique_ptr<QSqlQuery> query_;
    QVariantList bound_;
    quint64 serial_ = 0;
    QVariant last_insert_id_;
    int rows_affected_ = 0;
};

// The kept statement of this text (made on first use, kept for the run).
KeptStatement& kept(const QString& sql)
{
    // Never destroyed, like the connection it runs on: no statement outlives the driver at exit,
    // and the statements stay reachable, so a leak checker does not count them.
    static auto* const statements = new QHash<QString, KeptStatement*>;
    KeptStatement*& statement = (*statements)[sql];
    if (!statement)
        statement = new KeptStatement(sql);
    return *statement;
}

// The failing write ends here: undo what the caller's transaction holds and say why, so that the
// window can tell the cashier at once.
// The hall map shows an open order on the table it was saved with, and on no other. A link that
// cannot be written is logged and holds no order back (the shift's close clears the links).
void keep_table_link(int order_id, int object_id)
{
    if (object_id > 0)
        (void)link_order_to_object(object_id, order_id, link_action::add);
    else
        (void)unlink_order(order_id);
}

order_write fail_write(const QString& text)
{
    if (in_transaction())
        if (const TransactionStep undone = rollback_transaction(); !undone)
            return {0, text + QStringLiteral("\r\n") + undone.error};
    return {0, text};
}

// A failing database write: as fail_write, and the reason goes to the program log.
order_write fail_save(const QString& prefix, const QString& error)
{
    add_log(prefix + error);
    return fail_write(prefix + error);
}

// The journal lines of one save reach the logs database in one commit: one flush to disk instead
// of one per line. Keeps whatever was written, also when the save failed; committed before any
// message box so that the logs database is never held while a cashier reads.
class JournalBatch {
public:
    JournalBatch() : db_(TDM_BASE::instance().dbLogs()) { open_ = db_.isOpen() && db_.transaction(); }
    ~JournalBatch() { commit(); }
    void commit()
    {
        if (open_)
            db_.commit();
        open_ = false;
    }
    JournalBatch(const JournalBatch&) = delete;
    JournalBatch& operator=(const JournalBatch&) = delete;

private:
    QSqlDatabase db_;
    bool open_ = false;
};

OrderDocuments default_documents;
OrderDocuments* installed_documents = nullptr;
OrderStoreHooks installed_hooks;

}  // namespace

QString OrderDocuments::print_sub_ord(int, const QSqlDatabase&, const QString&) { return {}; }
QString OrderDocuments::print_order(int, const QSqlDatabase&) { return {}; }
QString OrderDocuments::printPrepay(int, const QSqlDatabase&) { return {}; }
QString OrderDocuments::print_ord_pay(int, const QSqlDatabase&) { return {}; }

void set_order_documents(OrderDocuments* documents) { installed_documents = documents; }
OrderDocuments& order_documents() { return installed_documents ? *installed_documents : default_documents; }

void set_order_store_hooks(const OrderStoreHooks& hooks) { installed_hooks = hooks; }

order_recalc_options stored_order_recalc_options()
{
    order_recalc_options options;
    options.round_sale = get_local_setting(QStringLiteral("round_sale")) == QLatin1String("1");
    options.item_percents = database_item_discounts(main_db());
    return options;
}

TDM_WORK_BASE& TDM_WORK_BASE::instance()
{
    static TDM_WORK_BASE store;
    return store;
}

// ---- numbers and lookups ----

namespace {

// Next idout of the shift in table. On MySQL two workstations may save into the same shift at the
// same moment: the shift's row is locked first, so savers of one shift queue up there, and the
// maximum is read with a locking read, which sees what the one before us committed.
int next_id_out(const QSqlDatabase& db, const QString& table, qint64 change_id, QString& error)
{
    const QString lock = sql_dialect::lock_for_update(db);
    if (!lock.isEmpty()) {
        kept(QStringLiteral("SELECT id FROM d_changes WHERE id=?") + lock).first_row({change_id}, error);
        if (!error.isEmpty())
            return 0;
    }
    const QVariantList last =
        kept(QStringLiteral("SELECT max(idout) FROM ") + table + QStringLiteral(" WHERE changeid=?") + lock)
            .first_row({change_id}, error);
    if (!error.isEmpty())
        return 0;
    if (last.isEmpty() || last.at(0).isNull())
        return 1;
    return last.at(0).toInt() + 1;
}

}  // namespace

QString TDM_WORK_BASE::get_id_out(const QString& table)
{
    if (!is_header_table(table))
        return {};
    QString error;
    const int next = next_id_out(main_db(), table, get_change_id(), error);
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Ошибка при получении номера счета... ") + error);
        return {};
    }
    return QString::number(next);
}

QString TDM_WORK_BASE::get_id_out_by_id(int id, const QString& table)
{
    if (!is_header_table(table))
        return QStringLiteral("0");
    QSqlQuery q(main_db());
    if (!exec_bound(q, QStringLiteral("SELECT idout FROM ") + table + QStringLiteral(" WHERE id=?"), {id}) || !q.next())
        return QStringLiteral("0");
    return q.value(0).toString();
}

QString TDM_WORK_BASE::get_value_by_id(const QString& field, const QString& table, const QSqlDatabase& db,
                                       const QString& default_value, const QVariant& id)
{
    if (!is_plain_identifier(field) || !is_plain_identifier(table))
        return default_value;
    QSqlQuery q(db);
    if (!exec_bound(q, QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE id=?"),
                    {id})
        || !q.next())
        return default_value;
    return q.value(0).toString();
}

QString TDM_WORK_BASE::getIdListFromStore(const memory_table& items, const QString& field)
{
    if (items.isEmpty())
        return QStringLiteral("0");
    QStringList values;
    for (const QVariantMap& row : items)
        values << row.value(field).toString();
    return values.join(QLatin1Char(','));
}

void TDM_WORK_BASE::reAssignMenuStorePrice(memory_table& items, int price_type)
{
    // The ids go in as bound numbers: one placeholder each.
    QVariantList values{price_type};
    QStringList marks;
    for (const QString& id : getIdListFromStore(items, QStringLiteral("itemid")).split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 item = id.toLongLong(&ok);
        if (ok) {
            values << item;
            marks << QStringLiteral("?");
        }
    }
    if (marks.isEmpty())
        return;
    QSqlQuery q(main_db());
    const QString sql = QStringLiteral("SELECT itemid,price FROM r_prices_types WHERE pricetypeid=? and itemid IN (") +
                        marks.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!exec_bound(q, sql, values)) {
        add_log(QStringLiteral("Ошибка при выборе цен по типу цены... ") + error_of(q));
        return;
    }
    while (q.next()) {
        const qint64 item = q.value(0).toLongLong();
        for (QVariantMap& row : items)
            if (row.value(QStringLiteral("itemid")).toLongLong() == item)
                row.insert(QStringLiteral("price"), q.value(1).toDouble());
    }
}

// ---- saving ----

namespace {

// A barcode no non-deferred order has yet; after three clashes the last one is taken anyway, a
// failing look-up stops the attempts.
QString unique_order_barcode(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    QString code;
    for (int attempt = 0; attempt < 3; ++attempt) {
        code = random_order_barcode();
        if (!exec_bound(q, QStringLiteral("SELECT id FROM d_order WHERE barcode=?"), {code})) {
            add_log(QStringLiteral("Ошибка при проверке штрих-кода счета... ") + error_of(q));
            break;
        }
        if (!q.next())
            break;
    }
    return code;
}

// The id of this trading point's shift when it is open, else 0: its latest shift in one look-up.
qint64 open_shift_id()
{
    QString error;
    const QVariantList shift =
        kept(QStringLiteral("SELECT id,closed FROM d_changes WHERE idautomated_point=? ORDER BY id DESC LIMIT 1"))
            .first_row({app_state.idap}, error);
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Ошибка чтения состояния смены: ") + error);
        return 0;
    }
    return shift.size() == 2 && shift.at(1).toInt() == 0 ? shift.at(0).toLongLong() : 0;
}

QString order_journal_text(const QString& title, const QString& idout, const QString& client_name,
                           const QString& discount_word, const QString& service_word, const order_header_struct& h)
{
    return title + idout + crlf + QStringLiteral("Клиент: ") + client_name + crlf + discount_word +
           QString::number(h.discount_percent) + QStringLiteral("%:") + general_number(h.discount_sum) + crlf + service_word +
           QString::number(h.service_percent) + QStringLiteral("%:") + general_number(h.service_sum) + crlf +
           QStringLiteral("Итого: ") + general_number(h.total_sum);
}

}  // namespace

order_write TDM_WORK_BASE::save_to_base(const order_header_struct& header, const order_table_type& lines,
                                        OrderTables tables)
{
    QSqlDatabase db = main_db();
    const qint64 change_id = open_shift_id();
    if (change_id == 0)
        return fail_write(QStringLiteral("Нельзя сохранить счёт, если смена закрыта!"));
    if (!is(app_state.interface_code, InterfaceCode::salon) && app_state.employee_id == 0)
        return fail_write(QStringLiteral("Не указан сотрудник при сохранении шапки счета!"));
    const bool temp = tables == OrderTables::deferred;
    const QString table = header_table(tables);
    JournalBatch journal;

    // Orders of the salon and of the tariff meters carry a barcode.
    QVariant barcode{QMetaType(QMetaType::QString)};  // NULL
    const int code = app_state.interface_code;
    if (!temp && (is(code, InterfaceCode::salon) || is(code, InterfaceCode::tariffs)))
        barcode = unique_order_barcode(db);

    const QString header_failure = QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! ");
    QString error;
    const int idout = next_id_out(db, table, change_id, error);
    if (!error.isEmpty()) {
        journal.commit();
        return fail_save(header_failure, error);
    }
    KeptStatement& insert = kept(QStringLiteral("INSERT INTO ") + table +
                                 QStringLiteral(" (idout,creationdt,t_certificate_id,parentid,changeid,employeeid,"
                                                "clientid,objectid,discountid,servicepercent,discountpercent,discountsum,"
                                                "printed,closed,guestcount,totalsum,idautomated_point,wpid,note,barcode,"
                                                "servicesum) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    error = insert.run({idout, now_text(), header.t_certificate_id, header.parent_id, change_id, header.employee_id,
                        header.client_id, header.object_id, header.discount_id, header.service_percent,
                        header.discount_percent, header.discount_sum, 0, 0, header.guest_count, header.total_sum,
                        header.idap, header.wpid, header.note, barcode, header.service_sum});
    const int order_id = error.isEmpty() ? insert.last_insert_id().toInt() : 0;
    if (error.isEmpty() && order_id <= 0)
        error = QStringLiteral("не получен номер новой строки");
    if (!error.isEmpty()) {
        journal.commit();
        return fail_save(header_failure, error);
    }
    const QVariantList client = kept(QStringLiteral("SELECT name FROM s_clients WHERE id=?")).first_row({header.client_id}, error);
    const QString client_name = client.isEmpty() ? QString() : client.at(0).toString();
    error.clear();  // the journal names no client then
    add_action_log(order_journal_text(QStringLiteral("Создание счета №"), QString::number(idout), client_name,
                                      QStringLiteral("Скидка: "), QStringLiteral("Обслуживание: "), header),
                   log_create);

    error = insert_lines(lines, order_id, tables, QString::number(idout));
    // Stock goes down once, when the order itself is saved: a deferred order is saved again as a
    // real one when it is billed or paid.
    if (error.isEmpty() && !temp && workplace_config.warn_about_remains == 1)
        error = conduct_order(lines);
    if (!error.isEmpty()) {
        journal.commit();
        return fail_save(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! "), error);
    }
    if (!temp)
        keep_table_link(order_id, header.object_id);
    // A new row has no idlink_online yet: the upload sends it without further marking.
    return {order_id, {}};
}

QString TDM_WORK_BASE::save_to_base_table(const order_table_type& lines, int order_id, OrderTables tables)
{
    return insert_lines(lines, order_id, tables, get_id_out_by_id(order_id, header_table(tables)));
}

QString TDM_WORK_BASE::insert_lines(const order_table_type& lines, int order_id, OrderTables tables,
                                    const QString& idout)
{
    // A refusal line carries coocked = -(the refused row's id) from the start, in its own table.
    KeptStatement& insert = kept(QStringLiteral("INSERT INTO ") + line_table(tables) +
                                 QStringLiteral(" (dt,orderid,parentid,itemid,note,printerid,complex,price,sum,quantity,"
                                                "servicesum,discountsum,printed,measure_id,salesum,coocked)"
                                                " VALUES (?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QString now = now_text();
    QString contents;
    for (const order_table_struct& line : lines) {
        const QString error =
            insert.run({now, order_id, line.item_id, line.note, line.division_id, line.complex == 1 ? 1 : 0, line.price,
                        line.sum, line.count, line.service_sum, line.discount_sum, line.printed, line.measure_id,
                        line.sale_sum, line.coocked < 0 ? line.coocked : 0});
        if (!error.isEmpty())
            return error;
        const int row_id = insert.last_insert_id().toInt();
        if (line.complex == 1) {
            const QString combo_error = save_to_base_table_combo(line.complex_array, row_id, tables, order_id);
            if (!combo_error.isEmpty())
                return combo_error;
        }
        contents += QLatin1Char('"') + line.item_name + QStringLiteral("\" X ") + general_number(line.count) + crlf;
    }
    add_action_log(QStringLiteral("Сохранение табличной части счета №") + idout + crlf + QStringLiteral("Содержимое - ") +
                       crlf + contents,
                   log_create);
    return {};
}

QString TDM_WORK_BASE::save_to_base_table_combo(const complex_array_type& components, int line_row_id,
                                                OrderTables tables, int order_id)
{
    if (components.isEmpty())
        return {};
    QSqlQuery q(main_db());
    if (!q.prepare(QStringLiteral("INSERT INTO ") + line_table(tables) +
                   QStringLiteral(" (dt,orderid,parentid,itemid,note,printerid,price,sum,quantity,servicesum,"
                                  "discountsum,measure_id,salesum) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        return error_of(q);
    const QString now = now_text();
    for (const complex_array& c : components) {
        const QVariantList values{now, order_id, line_row_id, c.item_id, c.note, c.division_id, c.price, c.sum,
                                  c.count, c.service_sum, c.discount_sum, c.measure_id, c.sale_sum};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            return error_of(q);
    }
    return {};
}

QString TDM_WORK_BASE::conduct_order(const order_table_type& lines)
{
    // Only rows that still have stock go down; one statement keeps it right when two
    // workstations sell the same item.
    QSqlQuery q(main_db());
    for (const order_table_struct& line : lines) {
        const QString error = run(q,
                                  QStringLiteral("UPDATE temp_remains SET quantity=quantity-? "
                                                 "WHERE item_id=? and warehouseid=? and quantity>0"),
                                  {line.count, line.item_id, workplace_config.warehouseid});
        if (!error.isEmpty())
            return error;
    }
    return {};
}

// ---- changing a stored order ----

namespace {

// The stored top-level lines of an order with their combo components, as recalc_order takes them.
QString read_stored_lines(QSqlQuery& q, const QString& table, int order_id, order_table_type& lines)
{
    QString error = run(q,
                        QStringLiteral("SELECT id,parentid,itemid,quantity,price,servicesum,discountsum,complex,salesum "
                                       "FROM ") + table + QStringLiteral(" WHERE orderid=? and parentid=0 ORDER BY id"),
                        {order_id});
    if (!error.isEmpty())
        return error;
    while (q.next()) {
        order_table_struct line;
        line.pos_id = q.value(0).toInt();
        line.parent_id = q.value(1).toInt();
        line.item_id = q.value(2).toInt();
        line.count = q.value(3).toDouble();
        line.price = q.value(4).toDouble();
        line.sum = line.count * line.price;
        line.service_sum = q.value(5).toDouble();
        line.discount_sum = q.value(6).toDouble();
        line.complex = q.value(7).toInt();
        line.sale_sum = q.value(8).toDouble();
        lines << line;
    }
    for (order_table_struct& line : lines) {
        error = run(q,
                    QStringLiteral("SELECT id,itemid,price,sum,quantity,printerid,note,measure_id FROM ") + table +
                        QStringLiteral(" WHERE parentid=? ORDER BY id"),
                    {line.pos_id});
        if (!error.isEmpty())
            return error;
        while (q.next()) {
            complex_array c;
            c.pos_id = q.value(0).toInt();
            c.item_id = q.value(1).toInt();
            // Fractional prices and weighed quantities of components are kept as stored.
            c.price = q.value(2).toDouble();
            c.sum = q.value(3).toDouble();
            c.count = q.value(4).toDouble();
            c.division_id = q.value(5).toInt();
            c.note = q.value(6).toString();
            c.measure_id = q.value(7).toInt();
            line.complex_array << c;
        }
        if (!line.complex_array.isEmpty())
            line.complex = 1;
    }
    return {};
}

order_recalc_options recalc_options()
{
    return installed_hooks.recalc_options ? installed_hooks.recalc_options() : stored_order_recalc_options();
}

}  // namespace

QString TDM_WORK_BASE::reSum_table(const order_header_struct& header, OrderTables tables)
{
    const QString failure = QStringLiteral("Ошибка при пересчете табличной части счета...");
    const QString table = line_table(tables);
    QSqlQuery q(main_db());
    order_table_type lines;
    const QString read_error = read_stored_lines(q, table, header.id, lines);
    if (!read_error.isEmpty()) {
        add_log(failure + read_error);
        return failure + read_error;
    }
    order_header_struct recalculated = header;
    recalc_order(recalculated, lines, recalc_options());

    const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET salesum=?,servicesum=?,discountsum=? WHERE id=?");
    QString first_error;
    auto write = [&](int row_id, double sale_sum, double service_sum, double discount_sum) {
        const QString error = run(q, update, {sale_sum, service_sum, discount_sum, row_id});
        if (!error.isEmpty()) {
            add_log(failure + error);
            if (first_error.isEmpty())
                first_error = failure + error;
        }
    };
    for (const order_table_struct& line : lines) {
        write(line.pos_id, line.sale_sum, line.service_sum, line.discount_sum);
        for (const complex_array& c : line.complex_array)
            write(c.pos_id, c.sale_sum, c.service_sum, c.discount_sum);
    }
    return first_error;
}

order_write TDM_WORK_BASE::update_to_base(const order_header_struct& header, const order_table_type& lines,
                                          OrderTables tables, int save_lines)
{
    const bool temp = tables == OrderTables::deferred;
    const QString table = header_table(tables);
    // The cashier is told the step that failed; the line's reason is in the program log.
    if (!reSum_table(header, tables).isEmpty())
        return fail_save(QStringLiteral("Ошибка выполнения запроса при обновлении табличной части счета! "), QString());
    JournalBatch journal;
    QSqlDatabase db = main_db();
    QSqlQuery q(db);
    QString error = run(q,
                        QStringLiteral("UPDATE ") + table +
                            QStringLiteral(" SET clientid=?,t_certificate_id=?,objectid=?,discountid=?,servicepercent=?,"
                                           "discountpercent=?,discountsum=?,guestcount=?,totalsum=?,servicesum=?,"
                                           "employeeid=?,note=? WHERE id=?"),
                        {header.client_id, header.t_certificate_id, header.object_id, header.discount_id,
                         header.service_percent, header.discount_percent, header.discount_sum, header.guest_count,
                         header.total_sum, header.service_sum, header.employee_id, header.note, header.id});
    if (!error.isEmpty()) {
        journal.commit();
        return fail_save(QStringLiteral("Ошибка выполнения запроса при сохранении шапки счета! "), error);
    }
    const QString client_name = get_value_by_id(QStringLiteral("name"), QStringLiteral("s_clients"), db, {}, header.client_id);
    const QString idout = get_id_out_by_id(header.id, table);
    // "Cкидка" begins with a Latin C in this journal line, as the reports that read it expect.
    add_action_log(order_journal_text(QStringLiteral("Изменение счета №"), idout, client_name, QStringLiteral("Cкидка "),
                                      QStringLiteral("Обслуживание "), header),
                   log_create);
    if (save_lines == 1)
        error = insert_lines(lines, header.id, tables, idout);
    if (error.isEmpty() && !temp)
        error = run(q, QStringLiteral("UPDATE d_order SET idlink_online=NULL WHERE id=?"), {header.id});
    if (!error.isEmpty()) {
        journal.commit();
        return fail_save(QStringLiteral("Ошибка выполнения запроса при сохранении табличной части счета! "), error);
    }
    if (!temp && header.closed == 0)
        keep_table_link(header.id, header.object_id);
    return {header.id, {}};
}

// ---- payment ----

namespace {

QString mixed_payment_rows(QSqlQuery& q, const order_header_struct& header, QString& journal)
{
    int cash_id = 0;
    int slip_id = 0;
    QString error = run(q, QStringLiteral("SELECT slipid,cashid FROM s_automated_point WHERE id=?"), {header.idap});
    if (!error.isEmpty())
        return error;
    if (q.next()) {
        slip_id = q.value(0).toInt();
        cash_id = q.value(1).toInt();
    }
    QSqlDatabase db = main_db();
    for (const pay_type_sum& pay : header.payTypes) {
        const int isgroup = pay.id_pay == cash_id ? 0 : pay.id_pay == slip_id ? 1 : -1;
        error = run(q,
                    QStringLiteral("INSERT INTO t_order_price_type (isgroup,orderid,pricetypeid,sum,sum_client) "
                                   "VALUES (?,?,?,?,?)"),
                    {isgroup, header.id, pay.id_pay, pay.sum_pay, pay.cash_pay});
        if (!error.isEmpty())
            return error;
        journal += QStringLiteral("Тип оплаты:") +
                   TDM_WORK_BASE::instance().get_value_by_id(QStringLiteral("name"), QStringLiteral("s_types_of_payment"),
                                                             db, {}, pay.id_pay) +
                   QStringLiteral(" Сумма:") + general_number(pay.sum_pay);
    }
    return {};
}

}  // namespace

QString TDM_WORK_BASE::pay_order(const order_header_struct& header, int closed)
{
    QSqlDatabase db = main_db();
    QSqlQuery q(db);
    // A payment changes the order the back office holds: the upload sends it again. Every
    // payment runs these, so they are kept prepared like the save's.
    // Only an unpaid order is paid: the cashier's list may be older than another cash desk's
    // payment of the same order, and a second payment would print a second receipt.
    KeptStatement& update =
        closed == 1 ? kept(QStringLiteral("UPDATE d_order SET dtclose=?,paymentid=?,emp_pay=?,closed=?,sumfromclient=?,"
                                          "idlink_online=NULL WHERE id=? AND closed=0"))
                    : kept(QStringLiteral("UPDATE d_order SET sumfromclient=?,idlink_online=NULL WHERE id=? AND closed=0"));
    QString error = closed == 1
        ? update.run({now_text(), header.payment_id, app_state.employee_id, closed, header.sum_from_client, header.id})
        : update.run({header.sum_from_client, header.id});
    if (error.isEmpty() && closed == 1 && update.rows_affected() < 1)
        return fail_write(QStringLiteral("Счет оплачен!")).error;
    // The guests have paid: their table shows free on the hall map. A link that cannot be removed
    // (logged) is cleared with the shift and holds no payment back.
    if (error.isEmpty() && closed == 1)
        (void)unlink_order(header.id);
    // The order's number and the payment type's name, for the journal.
    QVariantList names;
    if (error.isEmpty())
        names = kept(QStringLiteral("SELECT d.idout,(SELECT t.name FROM s_types_of_payment t WHERE t.id=?) FROM d_order d "
                                    "WHERE d.id=?"))
                    .first_row({header.payment_id, header.id}, error);
    const QString idout = names.isEmpty() ? QStringLiteral("0") : names.at(0).toString();
    if (error.isEmpty() && header.payment_id != 0) {
        add_action_log(QStringLiteral("Оплата счета №") + idout + crlf + QStringLiteral("Тип оплаты:") +
                           names.value(1).toString() + crlf + QStringLiteral("Итого:") + general_number(header.total_sum) + crlf + QStringLiteral("От клиента:") +
                           general_number(header.sum_from_client),
                       log_pay);
    } else if (error.isEmpty()) {
        if (header.payTypes.isEmpty())
            return fail_write(QStringLiteral("Список смешанных типов оплаты пуст!")).error;
        QString journal = QStringLiteral("Оплата счета №") + QString::number(header.id) + crlf;
        error = mixed_payment_rows(q, header, journal);
        if (error.isEmpty())
            add_action_log(journal + QStringLiteral("От клиента:") + general_number(header.sum_from_client) + crlf, log_pay);
    }
    if (error.isEmpty() && closed != 1 && header.payment_id != 0) {
        // A prepayment by one type is kept as its split row as well: the final payment adds a row
        // of its own, and together they make up the bill.
        order_header_struct prepayment = header;
        prepayment.payTypes = {{header.payment_id, header.sum_from_client, 0}};
        QString journal_unused;
        error = mixed_payment_rows(q, prepayment, journal_unused);
    }
    if (!error.isEmpty())
        return fail_save(QStringLiteral("Ошибка выполнения запроса при оплате счета! "), error).error;
    if (header.discount_percent > 0 && header.total_sum > 0) {
        const QString client_name =
            get_value_by_id(QStringLiteral("name"), QStringLiteral("s_clients"), db, QStringLiteral("<LOST>"), header.client_id);
        addNewManageMsg(QStringLiteral("Счет № ") + idout + QLatin1Char(';') + QStringLiteral(" Продажа со скидкой - ") +
                        client_name + QLatin1Char(';') + QStringLiteral(" Сумма чека:") +
                        general_number(header.total_sum + header.discount_sum) + QLatin1Char(';') + QStringLiteral(" Сумма скидки:") +
                        general_number(header.discount_sum) + QLatin1Char(';') + QStringLiteral(" Сотрудник:") +
                        app_state.employee_name + QLatin1Char(';') +
                        current_time().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    }
    return {};
}

bool TDM_WORK_BASE::read_order_header(int order_id, order_header_struct& header, OrderTables tables)
{
    QSqlQuery q(main_db());
    if (!exec_bound(q,
                    QStringLiteral("SELECT id,parentid,changeid,employeeid,paymentid,discountid,t_certificate_id,clientid,"
                                   "objectid,guestcount,printed,closed,servicepercent,discountpercent,servicesum,"
                                   "discountsum,totalsum,sumfromclient,idautomated_point,wpid,note FROM ") +
                        header_table(tables) + QStringLiteral(" WHERE id=?"),
                    {order_id})
        || !q.next())
        return false;
    header = order_header_struct{};
    header.id = q.value(0).toInt();
    header.parent_id = q.value(1).toInt();
    header.change_id = q.value(2).toInt();
    header.employee_id = q.value(3).toInt();
    header.payment_id = q.value(4).toInt();
    header.discount_id = q.value(5).toInt();
    header.t_certificate_id = q.value(6).toInt();
    header.client_id = q.value(7).toInt();
    header.object_id = q.value(8).toInt();
    header.guest_count = q.value(9).toInt();
    header.printed = q.value(10).toInt();
    header.closed = q.value(11).toInt();
    header.service_percent = q.value(12).toInt();
    header.discount_percent = q.value(13).toInt();
    header.service_sum = q.value(14).toDouble();
    header.discount_sum = q.value(15).toDouble();
    header.total_sum = q.value(16).toDouble();
    header.sum_from_client = q.value(17).toDouble();
    header.idap = q.value(18).toInt();
    header.wpid = q.value(19).toInt();
    header.note = q.value(20).toString();
    return true;
}

prepayment_result TDM_WORK_BASE::prePayOrder(const QSqlQuery& order)
{
    if (!order.isValid())
        return {false, QStringLiteral("Выберите счет...")};
    const int order_id = order.value(QStringLiteral("order_id")).toInt();
    const int printed = order.value(QStringLiteral("printed")).toInt();
    const int closed = order.value(QStringLiteral("closed")).toInt();
    const double prepaid = order.value(QStringLiteral("sumfromclient")).toDouble();
    if (closed == 1)
        return {false, QStringLiteral("Счет оплачен!")};
    if (printed == 1)
        return {false, QStringLiteral("Счет распетан!")};
    if (prepaid > 0)
        return {false, QStringLiteral("Счет предоплачен! Сумма предоплаты \"") + general_number(prepaid) + QLatin1Char('"')};
    if (printed != 0 || closed != 0 || prepaid != 0)
        return {};

    order_header_struct header;
    order_table_type lines;
    const bool loaded = installed_hooks.load_order ? installed_hooks.load_order(order_id, header, lines)
                                                   : read_order_header(order_id, header);
    if (!loaded)
        return {false, QStringLiteral("Произошла непредвиденная ошибка при загрузке шапки счета.")};
    if (header.id == 0 || !installed_hooks.ask_prepayment || !installed_hooks.ask_prepayment(header, lines))
        return {};
    if (const TransactionStep begun = begin_transaction(); !begun)
        return {false, begun.error};
    const QString pay_error = pay_order(header, 2);
    if (!pay_error.isEmpty())
        return {false, pay_error};
    const order_write committed = commit_if_sums_agree(header.id);
    if (committed.id == 0)
        return {false, committed.error};
    const QString print_error = order_documents().printPrepay(header.id, main_db());
    if (print_error.isEmpty())
        return {true, {}};
    const QString text = QStringLiteral("Предоплата сохранена, но произошла ошибка при печати чека предоплаты! ") + print_error;
    add_log(text);
    return {true, text};
}

printed_mark TDM_WORK_BASE::set_printed_order(int order_id) { return set_printed_order(order_id, main_db()); }

printed_mark TDM_WORK_BASE::set_printed_order(int order_id, const QSqlDatabase& db)
{
    QSqlQuery q(db);
    const QString error = run(q, QStringLiteral("UPDATE d_order SET printed=1,idlink_online=NULL WHERE id=?"), {order_id});
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Произошла ошибка при установке флага \"Распечатан\" ") + error);
        return {false, QStringLiteral("Произошла ошибка при установке флага \"Распечатан\"")};
    }
    if (installed_hooks.set_request_status) {
        const QString status_error = installed_hooks.set_request_status(order_id, 2);
        if (!status_error.isEmpty()) {
            add_log(QStringLiteral("Произошла ошибка при установке флага статуса счета в модуле \"Доставка\" ") + status_error);
            return {true, QStringLiteral("Произошла ошибка при установке флага статуса счета в модуле \"Доставка\"")};
        }
    }
    return {true, {}};
}

QString TDM_WORK_BASE::check_sum(int order_id, OrderTables tables)
{
    // Both sums in one look-up: the header's total and the total of its top-level lines.
    QString error;
    const QVariantList sums =
        kept(QStringLiteral("SELECT (SELECT (CASE WHEN totalsum IS NULL THEN 0 ELSE totalsum END) FROM ") + header_table(tables) +
             QStringLiteral(" WHERE id=?),(SELECT (CASE WHEN sum(salesum) IS NULL THEN 0 ELSE sum(salesum) END) FROM ") +
             line_table(tables) + QStringLiteral(" WHERE orderid=? and parentid=0)"))
            .first_row({order_id, order_id}, error);
    if (!error.isEmpty())
        return QStringLiteral("Ошибка при сравнении суммы шапки и табличной части счета... ") + error;
    const double header_sum = sums.value(0).toDouble();
    const double lines_sum = sums.value(1).toDouble();
    if (std::abs(header_sum - lines_sum) <= 1)
        return {};
    return QStringLiteral("Сумма табличной части (") + general_number(lines_sum) + QStringLiteral(") и шапки (") + general_number(header_sum) +
           QStringLiteral(") счета № ") + get_id_out_by_id(order_id, header_table(tables)) + QStringLiteral(" не совпадает!");
}

order_write TDM_WORK_BASE::commit_if_sums_agree(int order_id, OrderTables tables)
{
    const QString mismatch = check_sum(order_id, tables);
    if (!mismatch.isEmpty())
        return fail_write(mismatch);
    if (const TransactionStep committed = commit_transaction(); !committed)
        return {0, committed.error};
    return {order_id, {}};
}

bool TDM_WORK_BASE::check_open_order()
{
    QSqlQuery q(main_db());
    return exec_bound(q, QStringLiteral("SELECT id FROM d_order WHERE closed=0 and changeid=? LIMIT 1"), {get_change_id()})
        && q.next();
}

void TDM_WORK_BASE::addNewManageMsg(const QString& msg)
{
    QSqlDatabase db = main_db();
    QSqlQuery q(db);
    const QString title = get_value_by_id(QStringLiteral("name"), QStringLiteral("s_automated_point"), db,
                                          QStringLiteral("<LOST>"), app_state.idap);
    const QString error = run(q,
                              QStringLiteral("INSERT INTO z_manage_msg (workplace_id,change_id,title_msg,msg,dt) "
                                             "VALUES (?,?,?,?,?)"),
                              {app_state.wpid, get_change_id(db), title, msg, now_text()});
    if (!error.isEmpty())
        add_log(QStringLiteral("Ошибка при создании для управляющего ") + error);
}

// ---- indexes ----

namespace {

struct order_index {
    const char* name;
    const char* table;
    const char* columns;
};

// Fixed names and columns: nothing here comes from outside.
constexpr order_index order_indexes[] = {
    // The lines of one order (top-level ones: parentid 0) and the components of one combo line.
    {"ix_t_order_order", "t_order", "orderid,parentid"},
    {"ix_t_order_parent", "t_order", "parentid"},
    {"ix_t_order_temp_order", "t_order_temp", "orderid,parentid"},
    {"ix_t_order_temp_parent", "t_order_temp", "parentid"},
    // A shift's orders in number order; its next number is the last entry of the shift.
    {"ix_d_order_change", "d_order", "changeid,idout"},
    {"ix_d_order_temp_change", "d_order_temp", "changeid,idout"},
    // The split rows of one paid order: the cash desk's list asks for them order by order.
    {"ix_t_order_price_type_order", "t_order_price_type", "orderid"},
};

// Names of the indexes the order tables have now, in lower case (MySQL ignores their case).
QString existing_order_indexes(const QSqlDatabase& db, QSet<QString>& names)
{
    QSqlQuery q(db);
    const QString error = sql_dialect::is_mysql(db)
        ? run(q,
              QStringLiteral("SELECT DISTINCT index_name FROM information_schema.statistics "
                             "WHERE table_schema=DATABASE() AND table_name IN (?,?,?,?,?)"),
              {QStringLiteral("d_order"), QStringLiteral("d_order_temp"), QStringLiteral("t_order"),
               QStringLiteral("t_order_temp"), QStringLiteral("t_order_price_type")})
        : run(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index'"));
    while (error.isEmpty() && q.next())
        names.insert(q.value(0).toString().toLower());
    return error;
}

QString create_missing_order_indexes(const QSqlDatabase& db)
{
    QSet<QString> present;
    QString error = existing_order_indexes(db, present);
    if (!error.isEmpty())
        return error;
    QSqlQuery q(db);
    for (const order_index& ix : order_indexes) {
        const QString name = QLatin1String(ix.name);
        if (present.contains(name))
            continue;
        // MySQL commits the caller's transaction before DDL; on SQLite a rollback of the caller
        // would take the index away again while we remember it as made.
        if (db.connectionName() == db_names::main && in_transaction())
            return QStringLiteral("индексы не создаются во время транзакции");
        error = run(q, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                           .arg(name, QLatin1String(ix.table), QLatin1String(ix.columns)));
        if (!error.isEmpty())
            return QStringLiteral("индекс ") + name + QStringLiteral(": ") + error;
    }
    return {};
}

}  // namespace

QString ensure_order_indexes(const QSqlDatabase& db)
{
    static QMutex mutex;
    static QSet<QString> done;
    const QString key = db.connectionName() + QLatin1Char('|') + db.hostName() + QLatin1Char('|') + db.databaseName();
    QMutexLocker lock(&mutex);
    if (done.contains(key))
        return {};
    const QString error = create_missing_order_indexes(db);
    if (!error.isEmpty()) {
        add_log(QStringLiteral("Не удалось создать индексы таблиц счетов: ") + error);
        return error;
    }
    done.insert(key);
    return {};
}

// ---- barcodes ----

QString random_order_barcode(QRandomGenerator& random)
{
    QString code;
    for (int group = 0; group < 3; ++group) {
        code += QString::number(random.bounded(1, 10));
        for (int i = 0; i < 3; ++i)
            code += QString::number(random.bounded(0, 9));
    }
    return code + QString::number(ean13_check_digit(code));
}

QString random_order_barcode() { return random_order_barcode(*QRandomGenerator::global()); }
