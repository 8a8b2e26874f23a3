#pragma once

#include "print/report.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct order_header_struct;
struct WorkplaceConfig;
class PlainPrinter;

// The templates the documents are drawn from: files "<name>.tpl" in the reports folder. The
// start-up refuses to run without any of them rather than fail at the first print.
inline const QStringList document_templates = {
    QStringLiteral("schet"), QStringLiteral("schet_58"), QStringLiteral("fiscschet"), QStringLiteral("fiscschet_58"),
    QStringLiteral("subschet"), QStringLiteral("subschet_58"), QStringLiteral("unsubschet"),
    QStringLiteral("unsubschet_58"), QStringLiteral("prePay"), QStringLiteral("cash_in_out"),
    QStringLiteral("doc_request"), QStringLiteral("sticker"), QStringLiteral("sticker_desc_price"),
    QStringLiteral("sticker_small"), QStringLiteral("tarif_barcode"), QStringLiteral("test_slip"),
    QStringLiteral("test_slip_58"),
};

// A print job handed to the print worker thread. The caller keeps it to read the result; the
// hand-over is guarded by the job's own mutex, so the result is complete once finished() is true.
class BackgroundPrint {
public:
    using Job = std::function<QString(const QSqlDatabase& con)>;
    BackgroundPrint(Job job, std::function<void()> notify, const WorkplaceConfig& config);
    ~BackgroundPrint();

    bool finished() const;
    // Empty until finished.
    QString result() const;
    // Blocks the calling thread until the job is done (not for the window thread: it waits in an event loop).
    QString wait() const;

private:
    friend class TDM_PRINT;
    void finish(const QString& result);

    Job job_;
    std::function<void()> notify_;
    std::unique_ptr<const WorkplaceConfig> config_;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool finished_ = false;
    QString result_;
};

// While it lives, documents printed on the calling thread read this configuration instead of the
// window thread's, which a synchronisation may reload at any moment.
class PrintConfigScope {
public:
    explicit PrintConfigScope(const WorkplaceConfig& config);
    ~PrintConfigScope();
    PrintConfigScope(const PrintConfigScope&) = delete;
    PrintConfigScope& operator=(const PrintConfigScope&) = delete;

private:
    const WorkplaceConfig* previous_;
};

// The print service: every non-fiscal paper document of the workstation, rendered from the
// templates in the reports folder onto a printer chosen by name ("pdf:<folder>" included).
//
// Every operation returns an empty text when the document was printed or there was nothing to
// print, else the error text (several failures of one document one per line). Nothing is shown
// here: where the document's rules say the user is told, the window shows the returned text;
// those failures are also written to the program log.
//
// The window thread's documents (through the print worker) and the print queue thread's may come
// at the same moment; one document prints at a time, whichever thread asks. con is the connection
// of the calling thread.
class TDM_PRINT {
public:
    static TDM_PRINT& instance();

    // Captures the installed printers and the system default; done when the module is first used,
    // so printers installed later are seen at the next start.
    void create();
    QStringList list_prn;
    QString default_system_printer;
    // Text of the last tile chosen in the loyalty window, printed on paid-bill copies.
    QString loyalty_text;

    // Folder of the templates: the program folder's "reports".
    QString reports_dir() const;
    // "pre", "final", "sub": the configured printer, else the system default.
    QString resolve_printer(const QString& kind) const;

    QString print_order(int order_id, const QSqlDatabase& con);
    QString print_ord_pay(int order_id, const QSqlDatabase& con, const QString& point_inf);
    // type_ "sub": new items; anything else ("unsub", "refuse"): refused items.
    QString print_sub_ord(int order_id, const QSqlDatabase& con, const QString& type_);
    QString printPrepay(int order_id, const QSqlDatabase& con);
    QString print_cash_operation(const QString& type_, const QString& org, const QString& client, const QString& value,
                                 const QString& employee, const QString& comment, const QString& number,
                                 const QString& type_in_out);
    QString print_doc_request(const QString& req_num, const QString& client_name, const order_header_struct& header,
                              const report::Dataset& mem);
    // type_ "items": b_id is an item id, else an s_shtrih id; rg_type 0, 1, 2 chooses the layout.
    QString print_sticker(int b_id, const QString& type_, const QString& printer_name, int rg_type, int page_count,
                          int price_id);
    QString print_tarif_barcode(int orderid);

    // Plain-printer mode (option useFRLikePrinter with which_fr_use 2 or 3) prints through this
    // device (not owned; nullptr: plain-printer mode prints nothing).
    void set_plain_printer(PlainPrinter* device) { plain_printer_ = device; }
    static QStringList plain_bill_lines(const QVariantMap& header, const report::Dataset& lines, const QString& type_);
    static QStringList plain_kitchen_lines(const QStringList& head, const QStringList& body);

    // Runs a print job on the print worker thread with its own database connection, so the window
    // stays responsive while a document renders or a printer is slow. Jobs run one after another in
    // the order given. notify (may be empty) is called on the worker as soon as the result can be
    // read. The journal lines the job writes are handed to the window thread. The job sees the
    // workplace configuration as it stood when the job was given.
    std::shared_ptr<BackgroundPrint> run_in_background(BackgroundPrint::Job job, std::function<void()> notify = {});
    // Finishes the jobs already given and ends the worker thread (program exit; also on destruction).
    // Jobs given afterwards answer with an error.
    void stop_worker();

    ~TDM_PRINT();
    TDM_PRINT(const TDM_PRINT&) = delete;
    TDM_PRINT& operator=(const TDM_PRINT&) = delete;

private:
    TDM_PRINT();
    void worker_loop();
    bool load(report::Report& r, const QString& name, QString& error) const;
    QString plain_mode_print(int order_id, const QSqlDatabase& con, const QString& type_);
    QString kitchen_printer(const QString& sysname) const;

    PlainPrinter* plain_printer_ = nullptr;

    // One document at a time: held around every document operation above.
    std::mutex document_mutex_;

    std::mutex queue_mutex_;  // guards jobs_, stopping_ and worker_
    std::condition_variable queue_changed_;
    std::deque<std::shared_ptr<BackgroundPrint>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};
