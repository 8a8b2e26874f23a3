#pragma once

#include "print/report_template.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace report {

// The rows a template's data band runs over ("f_data_set" in templates).
struct Dataset {
    QStringList columns;
    QList<QVariantList> rows;

    int column(const QString& name) const;  // case-insensitive; -1 when unknown
    QVariant value(int row, const QString& column) const;
    // Every row of an executed query.
    static Dataset from_query(QSqlQuery& q);
};

// One object placed on the page, in cells and lines from the top-left of the printable area.
struct PlacedObject {
    const Object* object = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    QStringList lines;   // text: the wrapped lines
    QString value;       // barcode: the data to encode
};

struct Layout {
    QList<PlacedObject> objects;
    double height_lines = 0;   // content height, lines
    // The page footer's objects start here; a label moves them to the bottom of its page.
    int page_footer_first = 0;
    double page_footer_top = 0;
};

// A template filled for one document: variable values, shown and hidden objects, the dataset.
// Values are always shown as the literal text they hold: a value is never read as an expression.
class Report {
public:
    // Reads the template and forgets everything of the previous document.
    bool load(const QString& path, QString& error);
    void load(const Template& t);
    const Template& page() const { return template_; }

    void set_variable(const QString& name, const QString& value);
    QString variable(const QString& name) const;
    // Finds the object by name, case-insensitively; false when the template has none.
    bool set_visible(const QString& object_name, bool visible);
    // Replaces what the object shows with this literal text.
    bool set_object_text(const QString& object_name, const QString& text);
    bool has_object(const QString& object_name) const;
    void set_dataset(const Dataset& data) { data_ = data; }
    const Dataset& dataset() const { return data_; }
    // Copies of the page printed; 0 or less keeps one.
    void set_page_count(int count) { page_count_ = count; }
    int page_count() const { return page_count_ > 0 ? page_count_ : 1; }

    Layout layout() const;

private:
    Object* find(const QString& object_name);

    Template template_;
    QHash<QString, QString> variables_;   // lower-case names
    Dataset data_;
    int page_count_ = 0;
};

// Expands the [expressions] of a template text. Exposed for tests.
struct ExpandContext {
    const QHash<QString, QString>* variables = nullptr;
    const Dataset* data = nullptr;
    int row = -1;          // current dataset row, -1 outside the data band
    int first = 0, last = -1;  // rows summed by SUM(): the current group, or every row
};
QString expand(const QString& content, const ExpandContext& ctx);

}  // namespace report
