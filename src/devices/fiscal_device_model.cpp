/*
 * Simulates a fiscal registrar kept in memory and on disk: one model per device name holds the
 * shift, the open document and its roll lines, the counters and the cash drawer, all behind one
 * recursive mutex. refresh reads fault switches from the local settings, and these decide link,
 * paper, refused close and cutter failure for the calls that follow. register_item and pay open,
 * fill and close a fiscal document, while plain lines form a slip that a cut, a report or the next
 * receipt ends. Every finished roll is appended to a text journal, and the state is saved as JSON
 * after changes and reloaded by the constructor.
 */
#include "devices/fiscal_device_model.h"

#include "core/app_state.h"
#include "core/clock.h"
#include "core/program_log.h"
#include "data/local_settings.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <memory>

namespace {

// Standard mutexes, so that ThreadSanitizer sees every hand-over between threads.
using Lock = std::lock_guard<std::recursive_mutex>;

// Gives the settings key of a switch inside the fault group, such as "fiscal_device/paper_out".
QString setting_key(const QString& switch_name) { return fiscal_fault_group + u'/' + switch_name; }

QString doc_title(FiscalDocKind kind)
{
    switch (kind) {
    case FiscalDocKind::sale: return QStringLiteral("ПРОДАЖА");
    case FiscalDocKind::return_sale: return QStringLiteral("ВОЗВРАТ ПРОДАЖИ");
    case FiscalDocKind::buy: return QStringLiteral("ПОКУПКА");
    case FiscalDocKind::cash_in: return QStringLiteral("ВНЕСЕНИЕ");
    case FiscalDocKind::cash_out: return QStringLiteral("ВЫПЛАТА");
    default: return {};
    }
}

// Pads on the left only: a 15-character text gets (32 - 15) / 2 = 8 blanks, and a text wider than
// the roll gets none.
QString centred(const QString& text)
{
    const int pad = std::max<int>(0, (FiscalDeviceModel::roll_width - text.size()) / 2);
    return QString(pad, u' ') + text;
}

// Zero-padded to four digits, so 7 becomes "0007", while larger numbers keep all their digits.
QString number_text(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

// Money paid out of the drawer by a document of this kind.
bool pays_out(FiscalDocKind kind) { return kind == FiscalDocKind::return_sale || kind == FiscalDocKind::buy; }

}  // namespace

bool fiscal_fault_on(const QString& switch_name)
{
    const QString value = get_local_setting(setting_key(switch_name)).trimmed();
    // Only "1" or "true" in any letter case turns a switch on; an absent setting or any other
    // value leaves it off.
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString FiscalDeviceModel::summary() const
{
    Lock lock(mutex_);
    const QString shift = !shift_open_ ? QStringLiteral("смена закрыта")
                                       : QStringLiteral("смена открыта с ")
                                             + shift_started_.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    // The first arg call fills %1 to %3, and each later call fills the lowest placeholder still
    // left.
    return QStringLiteral("%1: %2, %3, последний чек №%4, Z-отчетов %5, в кассе %6.\nЖурнал: %7")
        .arg(title_, linked_ ? QStringLiteral("связь есть") : QStringLiteral("нет связи"), shift)
        .arg(number_text(receipt_number_))
        .arg(z_number_)
        .arg(fiscal_amount_text(drawer_), journal_file());
}

QString fiscal_amount_text(qint64 kopecks)
{
    // The sign is split off so the kopeck part comes from the absolute value: -5 gives "-0.05" and
    // 150007 gives "1500.07".
    const QString sign = kopecks < 0 ? QStringLiteral("-") : QString();
    const qint64 a = std::llabs(kopecks);
    return sign + QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString fiscal_roll_line(const QString& left, const QString& right)
{
    // room is the width the left text may take, leaving one blank before the right text. With
    // right "=100.00" (7 characters), room is 32 - 7 - 1 = 24, so the left text is cut to 24,
    // padded to 25, and the right text fills the last 7 columns.
    const int room = FiscalDeviceModel::roll_width - int(right.size()) - 1;
    // A right text of 31 characters or more leaves no room, so only the right text is kept, cut to
    // the roll width.
    if (room <= 0)
        return right.left(FiscalDeviceModel::roll_width);
    return left.left(room).leftJustified(room + 1, u' ') + right.rightJustified(FiscalDeviceModel::roll_width - room - 1);
}

FiscalDeviceModel& FiscalDeviceModel::instance(const QString& name)
{
    // Models are never removed from the map, so the returned reference stays valid for the whole
    // run. The static mutex makes first creation safe between threads.
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<FiscalDeviceModel>> models;
    const std::lock_guard lock(mutex);
    auto& model = models[name];
    if (!model) {
        // Unknown names get their upper-cased name as the title, which heads every journal block.
        const QString title = name == QLatin1String("shtrih") ? QStringLiteral("ШТРИХ-LIGHT-ФР-К")
                              : name == QLatin1String("atol") ? QStringLiteral("АТОЛ")
                                                              : name.toUpper();
        model = std::make_shared<FiscalDeviceModel>(name, title);
    }
    return *model;
}

FiscalDeviceModel::FiscalDeviceModel(QString name, QString title) : name_(std::move(name)), title_(std::move(title))
{
    // State from the previous run is loaded before any caller can reach the model.
    load_state();
}

QString FiscalDeviceModel::state_file() const
{
    return app_state.program_dir + QStringLiteral("/fiscal_device_") + name_ + QStringLiteral(".json");
}

void FiscalDeviceModel::save_state() const
{
    // The link and fault flags are not saved; refresh reads them again from the settings.
    const QJsonObject o{
        {"shift_open", shift_open_},
        {"shift_started", shift_started_.toString(Qt::ISODate)},
        {"document", int(doc_)},
        {"roll", QJsonArray::fromStringList(roll_)},
        {"pending", QJsonArray::fromStringList(pending_)},
        {"document_total", doc_total_},
        {"document_cash", doc_cash_},
        {"document_card", doc_card_},
        {"interrupted", interrupted_},
        {"report_interrupted", report_interrupted_},
        {"waiting_for_cut", waiting_for_cut_},
        {"receipt_number", receipt_number_},
        {"z_number", z_number_},
        {"drawer", drawer_},
        {"sales", sales_},
        {"returns", returns_},
        {"buys", buys_},
        {"cash_in", cash_in_},
        {"cash_out", cash_out_},
    };
    // QSaveFile replaces the old file only on commit, so a failure part-way keeps the previous
    // state.
    QSaveFile f(state_file());
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        add_log(QStringLiteral("Состояние ФР не сохранено: ") + f.fileName() + QStringLiteral(": ") + f.errorString());
}

void FiscalDeviceModel::load_state()
{
    QFile f(state_file());
    if (!f.open(QIODevice::ReadOnly))
        return;  // a new device
    // Unparsable or missing content gives an empty object, so every field falls back to false,
    // zero or empty.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const auto strings = [&o](const char* key) {
        QStringList list;
        for (const QJsonValue& v : o.value(QLatin1String(key)).toArray())
            list << v.toString();
        return list;
    };
    const auto number = [&o](const char* key) { return qint64(o.value(QLatin1String(key)).toDouble()); };
    shift_open_ = o.value("shift_open").toBool();
    shift_started_ = QDateTime::fromString(o.value("shift_started").toString(), Qt::ISODate);
    const int doc = o.value("document").toInt();
    // A document kind outside the enum's range, from a damaged file, is treated as no document.
    doc_ = doc >= int(FiscalDocKind::none) && doc <= int(FiscalDocKind::cash_out) ? FiscalDocKind(doc) : FiscalDocKind::none;
    roll_ = strings("roll");
    pending_ = strings("pending");
    doc_total_ = number("document_total");
    doc_cash_ = number("document_cash");
    doc_card_ = number("document_card");
    interrupted_ = o.value("interrupted").toBool();
    report_interrupted_ = o.value("report_interrupted").toBool();
    waiting_for_cut_ = o.value("waiting_for_cut").toBool();
    receipt_number_ = int(number("receipt_number"));
    z_number_ = int(number("z_number"));
    drawer_ = number("drawer");
    sales_ = number("sales");
    returns_ = number("returns");
    buys_ = number("buys");
    cash_in_ = number("cash_in");
    cash_out_ = number("cash_out");
}

bool FiscalDeviceModel::refresh()
{
    Lock lock(mutex_);
    // Each refresh replaces the four standing faults, so a switch turned off takes effect at the
    // next refresh.
    linked_ = !fiscal_fault_on(QStringLiteral("no_link"));
    paper_ = !fiscal_fault_on(QStringLiteral("paper_out"));
    close_refused_ = fiscal_fault_on(QStringLiteral("close_refused"));
    cutter_fault_ = fiscal_fault_on(QStringLiteral("cutter_fault"));
    // Without a link the one-shot switches stay set and are applied at the first refresh that
    // finds the device answering.
    if (!linked_)
        return false;
    // The two states a crash or a long night leave behind happen once; the device then goes on.
    if (fiscal_fault_on(QStringLiteral("open_document"))) {
        // The switch is removed before the state is applied, so the crash document is created once
        // and not at every refresh.
        remove_local_setting(setting_key(QStringLiteral("open_document")));
        apply_crash_document();
        save_state();
    }
    if (fiscal_fault_on(QStringLiteral("shift_over_24h"))) {
        remove_local_setting(setting_key(QStringLiteral("shift_over_24h")));
        if (!shift_open_)
            open_shift();
        // Backdated by shift_hours + 1 = 25 hours, so shift_over_24h is true at once and
        // open_fiscal refuses new documents until a Z report closes the shift.
        shift_started_ = current_time().addSecs(-(shift_hours + 1) * 3600);
        save_state();
    }
    return true;
}

void FiscalDeviceModel::apply_crash_document()
{
    // An already open fiscal document stands in for the crash, so nothing is added.
    if (fiscal_document_open())
        return;
    if (!shift_open_)
        open_shift();
    // A slip in progress goes to the journal first, so its lines do not end up in the sale.
    end_slip();
    doc_ = FiscalDocKind::sale;
    roll_ << doc_title(doc_) << QStringLiteral("Чек") << fiscal_roll_line(QStringLiteral("1 x 100.00"), QStringLiteral("=100.00"));
    // One item at 100.00, that is 10000 kopecks, matching the roll line; nothing is paid yet.
    doc_total_ = 10000;
}

bool FiscalDeviceModel::linked() const
{
    Lock lock(mutex_);
    return linked_;
}

bool FiscalDeviceModel::shift_open() const
{
    Lock lock(mutex_);
    return shift_open_;
}

bool FiscalDeviceModel::shift_over_24h() const
{
    Lock lock(mutex_);
    // A shift started at 10:00 yesterday turns true at 10:00 today, after 86400 seconds by
    // current_time.
    return shift_open_ && shift_started_.secsTo(current_time()) >= shift_hours * 3600;
}

FiscalDocKind FiscalDeviceModel::open_document() const
{
    Lock lock(mutex_);
    // An empty slip is reported as no document, although doc_ stays slip until end_slip runs or a
    // receipt takes it over.
    if (doc_ == FiscalDocKind::slip && roll_.isEmpty())
        return FiscalDocKind::none;
    return doc_;
}

bool FiscalDeviceModel::fiscal_document_open() const
{
    Lock lock(mutex_);
    // A slip is not fiscal: only the sale, return, buy and cash kinds count.
    return doc_ != FiscalDocKind::none && doc_ != FiscalDocKind::slip;
}

bool FiscalDeviceModel::print_interrupted() const
{
    Lock lock(mutex_);
    return interrupted_;
}

bool FiscalDeviceModel::waiting_for_cut() const
{
    Lock lock(mutex_);
    return waiting_for_cut_;
}

qint64 FiscalDeviceModel::document_total() const
{
    Lock lock(mutex_);
    return doc_total_;
}

qint64 FiscalDeviceModel::document_paid() const
{
    Lock lock(mutex_);
    // Cash and card collected so far by partial payments; zero after every close or cancel.
    return doc_cash_ + doc_card_;
}

int FiscalDeviceModel::receipt_number() const
{
    Lock lock(mutex_);
    return receipt_number_;
}

int FiscalDeviceModel::z_number() const
{
    Lock lock(mutex_);
    return z_number_;
}

qint64 FiscalDeviceModel::drawer() const
{
    Lock lock(mutex_);
    return drawer_;
}

qint64 FiscalDeviceModel::shift_sales() const
{
    Lock lock(mutex_);
    return sales_;
}

qint64 FiscalDeviceModel::shift_returns() const
{
    Lock lock(mutex_);
    return returns_;
}

qint64 FiscalDeviceModel::shift_buys() const
{
    Lock lock(mutex_);
    return buys_;
}

qint64 FiscalDeviceModel::shift_cash_in() const
{
    Lock lock(mutex_);
    return cash_in_;
}

qint64 FiscalDeviceModel::shift_cash_out() const
{
    Lock lock(mutex_);
    return cash_out_;
}

FiscalError FiscalDeviceModel::ready_to_print() const
{
    // Reads fields without locking, because every caller already holds mutex_.
    if (!linked_)
        return FiscalError::no_link;
    if (interrupted_)
        return FiscalError::print_interrupted;
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::print_line(const QString& text)
{
    Lock lock(mutex_);
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    // With no document open, a line starts a slip even when the paper is out, so the waiting line
    // belongs to that slip.
    if (doc_ == FiscalDocKind::none)
        doc_ = FiscalDocKind::slip;
    if (!paper_) {
        // The line waits in pending_ until continue_print moves it onto the roll. Until then
        // ready_to_print makes further prints fail with print_interrupted.
        pending_ << text;
        interrupted_ = true;
        return FiscalError::paper_out;
    }
    roll_ << text;
    return FiscalError::none;
}

void FiscalDeviceModel::open_shift()
{
    shift_open_ = true;
    shift_started_ = current_time();
}

FiscalError FiscalDeviceModel::open_fiscal(FiscalDocKind kind)
{
    // Callers hold the lock. The checks run in order: readiness, the same kind already open (more
    // lines for it), another fiscal document, an expired shift, then paper.
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    if (doc_ == kind)
        return FiscalError::none;
    if (fiscal_document_open())
        return FiscalError::document_open;
    if (shift_open_ && shift_over_24h())
        return FiscalError::shift_over_24h;
    if (!paper_) {
        interrupted_ = true;
        return FiscalError::paper_out;
    }
    // The shift opens with its first fiscal document.
    if (!shift_open_)
        open_shift();
    // Text printed before the registration is the head of the receipt.
    doc_ = kind;
    // Slip lines already on the roll stay above the title as the head of the receipt.
    roll_ << doc_title(kind);
    doc_total_ = doc_cash_ = doc_card_ = 0;
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::register_item(FiscalDocKind kind, const QString& name, qint64 price, double quantity,
                                             int department, int tax_group)
{
    Lock lock(mutex_);
    // Rejected before open_fiscal, so a bad line never opens a document.
    if (price < 0 || quantity <= 0)
        return FiscalError::bad_amount;
    if (const FiscalError e = open_fiscal(kind); e != FiscalError::none)
        return e;
    // Rounded to whole kopecks: price 1999 at quantity 1.5 gives 2998.5, which becomes 2999.
    const qint64 sum = std::llround(double(price) * quantity);
    doc_total_ += sum;
    roll_ << name.left(roll_width)
          << fiscal_roll_line(QString::number(quantity, 'g', 10) + QStringLiteral(" x ") + fiscal_amount_text(price),
                              u'=' + fiscal_amount_text(sum))
          << fiscal_roll_line(QStringLiteral("Отдел ") + QString::number(department),
                              tax_group > 0 ? QStringLiteral("Налог гр.") + QString::number(tax_group) : QString());
    save_state();
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::pay(qint64 cash, qint64 card, bool partial_allowed)
{
    Lock lock(mutex_);
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    // Cash deposits and withdrawals are closed by cash_operation itself and take no payments.
    if (!fiscal_document_open() || doc_ == FiscalDocKind::cash_in || doc_ == FiscalDocKind::cash_out)
        return FiscalError::no_document;
    if (cash < 0 || card < 0)
        return FiscalError::bad_amount;
    const qint64 paid_cash = doc_cash_ + cash;
    const qint64 paid_card = doc_card_ + card;
    // Only cash gives change, so card money alone may not exceed the total. On a 10000 total, a
    // card payment of 12000 is refused, while 12000 in cash closes with 2000 change.
    if (paid_card > doc_total_)
        return FiscalError::payment_short;  // a card pays no change
    // A refused or failed close returns before doc_cash_ and doc_card_ are updated, so none of
    // this payment is recorded and the caller can try again with the same amounts.
    const bool covered = paid_cash + paid_card >= doc_total_;
    if (!covered && !partial_allowed)
        return FiscalError::payment_short;
    if (covered) {
        if (close_refused_)
            return FiscalError::close_refused;
        if (!paper_) {
            interrupted_ = true;
            return FiscalError::paper_out;
        }
        const qint64 change = paid_cash + paid_card - doc_total_;
        // For returns and buys the drawer pays out the net cash: a 5000 total paid with 6000 cash
        // gives 1000 change and needs 5000 in the drawer.
        if (pays_out(doc_) && paid_cash - change > drawer_)
            return FiscalError::not_enough_cash;
        close_document(paid_cash, paid_card, change);
        save_state();
        return FiscalError::none;
    }
    // A partial payment is only added up; the receipt stays open for the next pay call.
    doc_cash_ = paid_cash;
    doc_card_ = paid_card;
    save_state();
    return FiscalError::none;
}

void FiscalDeviceModel::close_document(qint64 cash, qint64 card, qint64 change)
{
    // Change comes out of the cash, so only net cash reaches the drawer: 6000 cash with 1000
    // change on a 5000 sale adds 5000. Card money never touches the drawer.
    const qint64 net_cash = cash - change;
    switch (doc_) {
    case FiscalDocKind::sale: sales_ += doc_total_; drawer_ += net_cash; break;
    case FiscalDocKind::return_sale: returns_ += doc_total_; drawer_ -= net_cash; break;
    case FiscalDocKind::buy: buys_ += doc_total_; drawer_ -= net_cash; break;
    default: break;
    }
    // Incremented before footer() runs, so the footer shows this receipt's own number.
    ++receipt_number_;
    roll_ << fiscal_roll_line(QStringLiteral("ИТОГ"), u'=' + fiscal_amount_text(doc_total_));
    if (cash > 0)
        roll_ << fiscal_roll_line(QStringLiteral("НАЛИЧНЫМИ"), u'=' + fiscal_amount_text(cash));
    if (card > 0)
        roll_ << fiscal_roll_line(QStringLiteral("КАРТОЙ"), u'=' + fiscal_amount_text(card));
    if (change > 0)
        roll_ << fiscal_roll_line(QStringLiteral("СДАЧА"), u'=' + fiscal_amount_text(change));
    append_journal(roll_ + footer());
    roll_.clear();
    doc_ = FiscalDocKind::none;
    doc_total_ = doc_cash_ = doc_card_ = 0;
    // With the cutter fault on, the document is still closed, but waiting_for_cut stays set until
    // a cut succeeds.
    if (cutter_fault_)
        waiting_for_cut_ = true;
}

QStringList FiscalDeviceModel::footer() const
{
    // The shift number is z_number_ + 1, because z_number_ counts the shifts already closed by Z
    // reports.
    return {fiscal_roll_line(QStringLiteral("ЧЕК №") + number_text(receipt_number_),
                             QStringLiteral("СМЕНА №") + number_text(z_number_ + 1)),
            current_time().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))};
}

FiscalError FiscalDeviceModel::cancel_document()
{
    Lock lock(mutex_);
    // Only the link is needed. Paper and an interrupted print do not block a cancel, and the open
    // receipt's waiting lines are dropped.
    if (!linked_)
        return FiscalError::no_link;
    if (!fiscal_document_open())
        return FiscalError::none;  // nothing to cancel: the device is already clean
    // Cancelling registers nothing; the roll is kept for the journal, marked as cancelled.
    roll_ << centred(QStringLiteral("ЧЕК АННУЛИРОВАН")) << footer();
    pending_.clear();
    interrupted_ = false;
    // The cancelled roll still goes to the journal, while the counters, the drawer and the receipt
    // number stay as they were.
    append_journal(roll_);
    roll_.clear();
    doc_ = FiscalDocKind::none;
    doc_total_ = doc_cash_ = doc_card_ = 0;
    save_state();
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::cash_operation(FiscalDocKind kind, qint64 amount)
{
    Lock lock(mutex_);
    if (amount <= 0)
        return FiscalError::bad_amount;
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    // The drawer is checked before a document opens, so a refused withdrawal leaves nothing on the
    // roll.
    if (kind == FiscalDocKind::cash_out && amount > drawer_)
        return FiscalError::not_enough_cash;
    if (const FiscalError e = open_fiscal(kind); e != FiscalError::none)
        return e;
    roll_ << fiscal_roll_line(QStringLiteral("СУММА"), u'=' + fiscal_amount_text(amount));
    if (kind == FiscalDocKind::cash_in) {
        cash_in_ += amount;
        drawer_ += amount;
    } else {
        cash_out_ += amount;
        drawer_ -= amount;
    }
    // Cash operations are numbered like receipts and close at once, without using doc_total_.
    ++receipt_number_;
    append_journal(roll_ + footer());
    roll_.clear();
    doc_ = FiscalDocKind::none;
    save_state();
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::report(bool z)
{
    Lock lock(mutex_);
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    // A report needs no fiscal document open. Any slip is ended first, so its lines reach the
    // journal before the report.
    if (fiscal_document_open())
        return FiscalError::document_open;
    if (z && !shift_open_)
        return FiscalError::shift_closed;
    end_slip();
    QStringList lines{centred(z ? QStringLiteral("ОТЧЁТ С ГАШЕНИЕМ") : QStringLiteral("ОТЧЁТ БЕЗ ГАШЕНИЯ")),
                      fiscal_roll_line(QStringLiteral("СМЕНА №") + number_text(z_number_ + 1),
                                       shift_open_ ? QStringLiteral("ОТКРЫТА") : QStringLiteral("ЗАКРЫТА")),
                      fiscal_roll_line(QStringLiteral("ПРОДАЖИ"), u'=' + fiscal_amount_text(sales_)),
                      fiscal_roll_line(QStringLiteral("ВОЗВРАТЫ"), u'=' + fiscal_amount_text(returns_)),
                      fiscal_roll_line(QStringLiteral("ПОКУПКИ"), u'=' + fiscal_amount_text(buys_)),
                      fiscal_roll_line(QStringLiteral("ВНЕСЕНИЯ"), u'=' + fiscal_amount_text(cash_in_)),
                      fiscal_roll_line(QStringLiteral("ВЫПЛАТЫ"), u'=' + fiscal_amount_text(cash_out_)),
                      fiscal_roll_line(QStringLiteral("НАЛИЧНОСТЬ В КАССЕ"), u'=' + fiscal_amount_text(drawer_)),
                      fiscal_roll_line(QStringLiteral("ПОСЛЕДНИЙ ЧЕК №"), number_text(receipt_number_))};
    if (z) {
        // Only a Z resets the shift counters; the drawer and the receipt number carry over into
        // the next shift.
        ++z_number_;
        lines << fiscal_roll_line(QStringLiteral("ГАШЕНИЕ №"), number_text(z_number_)) << centred(QStringLiteral("СМЕНА ЗАКРЫТА"));
        shift_open_ = false;
        shift_started_ = {};
        sales_ = returns_ = buys_ = cash_in_ = cash_out_ = 0;
    }
    lines << current_time().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The report is in the device's memory before it is printed: with no paper its print waits.
    report_interrupted_ = !paper_;
    if (!paper_) {
        // The report lines wait in pending_ under a slip, and continue_print sends them straight
        // to the journal.
        doc_ = FiscalDocKind::slip;
        pending_ << lines;
        interrupted_ = true;
        save_state();
        return FiscalError::none;
    }
    append_journal(lines);
    if (cutter_fault_)
        waiting_for_cut_ = true;
    save_state();
    return FiscalError::none;
}

bool FiscalDeviceModel::report_print_interrupted() const
{
    Lock lock(mutex_);
    return report_interrupted_;
}

FiscalError FiscalDeviceModel::continue_print()
{
    Lock lock(mutex_);
    if (!linked_)
        return FiscalError::no_link;
    // Nothing to continue is not an error.
    if (!interrupted_)
        return FiscalError::none;
    if (!paper_)
        return FiscalError::paper_out;
    interrupted_ = false;
    if (report_interrupted_) {
        // A report has no document of its own: it goes to the journal as soon as it is printed.
        report_interrupted_ = false;
        append_journal(pending_);
        // doc_ falls back to none when the roll is empty, so the slip opened for the waiting
        // report does not linger.
        doc_ = roll_.isEmpty() ? FiscalDocKind::none : doc_;
    } else {
        // For an interrupted line or receipt, the waiting lines join the roll of the open document
        // or slip.
        roll_ << pending_;
    }
    pending_.clear();
    save_state();
    return FiscalError::none;
}

void FiscalDeviceModel::end_slip()
{
    if (doc_ != FiscalDocKind::slip)
        return;
    // An empty slip is dropped without writing a journal block.
    if (!roll_.isEmpty())
        append_journal(roll_);
    roll_.clear();
    doc_ = FiscalDocKind::none;
}

FiscalError FiscalDeviceModel::cut()
{
    Lock lock(mutex_);
    if (const FiscalError e = ready_to_print(); e != FiscalError::none)
        return e;
    // A failed cut keeps the slip open, so its lines stay on the roll.
    if (cutter_fault_) {
        waiting_for_cut_ = true;
        save_state();
        return FiscalError::cutter_fault;
    }
    waiting_for_cut_ = false;
    end_slip();
    save_state();
    return FiscalError::none;
}

FiscalError FiscalDeviceModel::feed(int lines)
{
    Lock lock(mutex_);
    // Each blank line counts as a printed line, so feeding starts a slip. The count is clamped to
    // 0..20: a negative count does nothing and 50 feeds 20.
    for (int i = 0; i < std::clamp(lines, 0, 20); ++i)
        if (const FiscalError e = print_line(QString()); e != FiscalError::none)
            return e;
    return FiscalError::none;
}

void FiscalDeviceModel::append_journal(const QStringList& lines)
{
    QFile f(journal_file());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        add_log(QStringLiteral("Электронный журнал ФР не записан: ") + f.fileName() + QStringLiteral(": ") + f.errorString());
        return;
    }
    // Each block starts with the centred device title and ends with a rule of 32 '=' characters.
    QString block = centred(title_) + u'\n';
    // The roll wraps what does not fit on a line.
    for (const QString& line : lines) {
        // Lines longer than the roll are split every 32 characters, so a 70-character line gives
        // lines of 32, 32 and 6.
        for (qsizetype at = 0; at < line.size(); at += roll_width)
            block += line.mid(at, roll_width) + u'\n';
        // An empty line makes no pass of the loop above, so it is written here as a blank line.
        if (line.isEmpty())
            block += u'\n';
    }
    block += QString(roll_width, u'=') + u'\n';
    f.write(block.toUtf8());
}

QString FiscalDeviceModel::journal_file() const
{
    return app_state.program_dir + QStringLiteral("/fiscal_journal_") + name_ + QStringLiteral(".txt");
}

void FiscalDeviceModel::reset()
{
    Lock lock(mutex_);
    // The fault flags read as no fault until the next refresh reads the settings again.
    linked_ = paper_ = true;
    close_refused_ = cutter_fault_ = false;
    shift_open_ = false;
    shift_started_ = {};
    doc_ = FiscalDocKind::none;
    roll_.clear();
    pending_.clear();
    doc_total_ = doc_cash_ = doc_card_ = 0;
    interrupted_ = report_interrupted_ = waiting_for_cut_ = false;
    receipt_number_ = z_number_ = 0;
    drawer_ = sales_ = returns_ = buys_ = cash_in_ = cash_out_ = 0;
    // The state file is removed instead of rewritten, so a later load_state finds nothing; the
    // journal file is kept.
    QFile::remove(state_file());
}
