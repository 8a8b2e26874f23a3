#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <mutex>

// One fiscal registrar as the program drives it: its link, its cash shift, the document open on
// it, its counters and cash drawer, its paper and cutter. Both driver layers of a device ("AddIn.DrvFR"
// and "AddIn.FprnM45", fiscal and plain-printer use) act on the same model, so they share one
// journal, one paper state and one open document. Every finished receipt, slip and report is
// appended to the electronic journal "fiscal_journal_<name>.txt" in the program folder, laid out
// as the 32-character roll prints it. Its memory outlives the program (see state_file).
//
// Amounts are kept in kopecks. Every call takes the model's lock; a caller that must keep a whole
// receipt together holds a FiscalSession around it, so that another thread (a kitchen ticket in
// plain-printer mode) waits instead of printing into or cancelling that receipt.
//
// Faults are switched in the local settings group "fiscal_device" (values "1"/"true"):
//   no_link         the device does not answer
//   paper_out       no paper: the print that needs it is interrupted and must be continued
//   open_document   a sale left open by a crash (applied once, then the switch is cleared)
//   shift_over_24h  the shift was opened more than 24 hours ago (applied once, then cleared)
//   close_refused   the device refuses to close a receipt
//   cutter_fault    the cutter fails: a cut is refused and the device waits for a cut
//   no_driver       the driver object cannot be created (see fiscal_drivers.h)
// The device reads them when the program connects to it, enables it, asks its status or continues
// a print, as a real device is found in a new state when it is next reached.

enum class FiscalDocKind { none, slip, sale, return_sale, buy, cash_in, cash_out };

// What a model operation came to; each driver layer turns it into its own code and text.
enum class FiscalError {
    none,
    no_link,
    paper_out,          // no paper: the print is interrupted
    print_interrupted,  // a print waits to be continued
    shift_over_24h,
    shift_closed,
    document_open,      // a document of another kind is open
    no_document,
    payment_short,      // the payments do not cover the receipt, or a card pays more than due
    not_enough_cash,    // paying out more than the drawer holds
    close_refused,
    cutter_fault,
    bad_amount,
};

// The settings group the switches are read from.
inline const QString fiscal_fault_group = QStringLiteral("fiscal_device");
bool fiscal_fault_on(const QString& switch_name);

class FiscalDeviceModel {
public:
    static constexpr int roll_width = 32;
    static constexpr qint64 shift_hours = 24;

    // The model of the named device ("shtrih", "atol"); lives for the whole run.
    static FiscalDeviceModel& instance(const QString& name);

    explicit FiscalDeviceModel(QString name, QString title);

    // Reads the fault switches (see above); true when the device answers.
    bool refresh();
    bool linked() const;

    // Device state.
    bool shift_open() const;
    bool shift_over_24h() const;  // open and started 24 hours ago or more by the program clock
    FiscalDocKind open_document() const;  // a slip counts only while it has lines
    bool fiscal_document_open() const;
    bool print_interrupted() const;
    bool waiting_for_cut() const;  // a cut failed after a document
    qint64 document_total() const;  // registered in the open document
    qint64 document_paid() const;
    int receipt_number() const;    // of the last closed fiscal document
    int z_number() const;          // Z reports taken
    qint64 drawer() const;
    qint64 shift_sales() const;
    qint64 shift_returns() const;
    qint64 shift_buys() const;
    qint64 shift_cash_in() const;
    qint64 shift_cash_out() const;

    // A line of text: into the open document, or onto a slip that the next cut ends (or that
    // becomes the head of the next receipt). With no paper the line waits for the print to be
    // continued.
    FiscalError print_line(const QString& text);
    // Registers one line of a sale, return or buy, opening the document of that kind.
    FiscalError register_item(FiscalDocKind kind, const QString& name, qint64 price, double quantity,
                              int department, int tax_group);
    // Adds a payment to the open document, which closes once the payments cover it. Without
    // partial_allowed the payments must cover it now. Only cash gives change.
    FiscalError pay(qint64 cash, qint64 card, bool partial_allowed);
    FiscalError cancel_document();
    // Deposit or withdrawal of cash as a document of its own.
    FiscalError cash_operation(FiscalDocKind kind, qint64 amount);
    // X (no reset) or Z report; a Z closes the shift. The report is registered even with no paper;
    // its print is then interrupted (report_print_interrupted tells).
    FiscalError report(bool z);
    bool report_print_interrupted() const;
    FiscalError continue_print();
    // Feeds the paper and cuts, ending the slip.
    FiscalError cut();
    FiscalError feed(int lines);

    // What the device's own settings dialog would tell a technician: link, shift, counters, drawer.
    QString summary() const;

    QString journal_file() const;
    // The device's memory (shift, counters, drawer, open document) survives a restart of the
    // program as a real device's does: it is kept in "fiscal_device_<name>.json" in the program
    // folder, written after every change that registers something.
    QString state_file() const;

    // Tests: back to a new device (shift closed, counters zero, empty drawer, paper in).
    void reset();

    std::recursive_mutex& mutex() { return mutex_; }

private:
    FiscalError ready_to_print() const;
    FiscalError open_fiscal(FiscalDocKind kind);
    void close_document(qint64 cash, qint64 card, qint64 change);
    void end_slip();
    void append_journal(const QStringList& lines);
    QStringList footer() const;
    void open_shift();
    void apply_crash_document();
    void save_state() const;
    void load_state();

    mutable std::recursive_mutex mutex_;
    QString name_;
    QString title_;
    bool linked_ = true;
    bool paper_ = true;
    bool close_refused_ = false;
    bool cutter_fault_ = false;
    bool shift_open_ = false;
    QDateTime shift_started_;
    FiscalDocKind doc_ = FiscalDocKind::none;
    QStringList roll_;     // lines of the open document or slip
    QStringList pending_;  // lines waiting for paper
    qint64 doc_total_ = 0;
    qint64 doc_cash_ = 0;
    qint64 doc_card_ = 0;
    bool interrupted_ = false;
    bool report_interrupted_ = false;
    bool waiting_for_cut_ = false;
    int receipt_number_ = 0;
    int z_number_ = 0;
    qint64 drawer_ = 0;
    qint64 sales_ = 0;
    qint64 returns_ = 0;
    qint64 buys_ = 0;
    qint64 cash_in_ = 0;
    qint64 cash_out_ = 0;
};

// Holds a device for a whole operation (a receipt from its first line to its close).
class FiscalSession {
public:
    explicit FiscalSession(FiscalDeviceModel& model) : lock_(model.mutex()) {}

private:
    std::unique_lock<std::recursive_mutex> lock_;
};

// Kopecks as the roll prints them: 150000 -> "1500.00".
QString fiscal_amount_text(qint64 kopecks);
// A roll line: left text, right text flush right, at least one blank between (cut to the width).
QString fiscal_roll_line(const QString& left, const QString& right);
