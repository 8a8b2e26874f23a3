#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Receipts printed for sales not yet saved, by sale key, kept in "fiscal_sales.json" in the
// program folder so that neither a failed commit nor a restart makes a sale fiscalised twice.
// An entry lives from the receipt's print to the sale's commit (or to the cashier giving it up).
struct pending_receipt {
    QString sale_key;
    int order_id = 0;
    double total = 0;
    int device_kind = 0;
    int receipt_number = 0;  // the device's, 0 where the kind has none
    QDateTime printed;
};

namespace fiscal_sales {

QString register_file();
std::optional<pending_receipt> find(const QString& sale_key);
// Empty text, else why the entry could not be written.
QString add(const pending_receipt& receipt);
void remove(const QString& sale_key);

}  // namespace fiscal_sales
