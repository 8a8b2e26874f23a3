#pragma once

#include "print/report.h"

#include <QFuture>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

struct order_header_struct;
class PlainPrinter;

// The templates the documents are drawn from: files "<name>.tpl" in the reports folder. The
// start-up refuses to run without any of them rather than fail at the first print.
inline const QStringList document_templates = {
    QStringLiteral("schet"), QStringLiteral("schet_58"), QStringLiteral("fiscschet"), QStringLiteral("fiscschet_58"),
    QStringLiteral("subschet"), QStringLiteral("subschet_58"), QStringLiteral("unsubschet"),
    QStringLiteral("unsubschet_58"), QStringLiteral("prePay"), QStringLiteral("cash_in_out"),
    QStringLiteral("doc_request"), QStringLiteral("sticker"), QStringLiteral("sticker_desc_price"),
    QStringLiteral("sticker_small"), QStringLiteral("tarif_barcode"),
};

// The print service: every non-fiscal paper document of the workstation, rendered from the
// templates in the reports folder onto a printer chosen by name ("pdf:<folder>" included).
//
// Every operation returns an empty text when the document was printed or there was nothing to
// print, else the error text (several failures of one document one per line). Nothing is shown
// here: where the document's rules say the user is told, the window shows the returned text;
// those failures are also written to the program log.
//
// Each document builds its own report, so calls from the window thread and the print thread do
// not share one; con is the connection of the calling thread.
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

    // Runs a print job on a worker thread with its own database connection, so the window stays
    // responsive while a document renders or a printer is slow. The journal lines the job writes
    // are handed to the window thread. The job sees the workplace configuration as it stood when
    // the job was started.
    QFuture<QString> run_in_background(std::function<QString(const QSqlDatabase& con)> job);

private:
    TDM_PRINT() { create(); }
    bool load(report::Report& r, const QString& name, QString& error) const;
    QString plain_mode_print(int order_id, const QSqlDatabase& con, const QString& type_);
    QString kitchen_printer(const QString& sysname) const;

    PlainPrinter* plain_printer_ = nullptr;
};
