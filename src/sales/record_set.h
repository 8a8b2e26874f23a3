#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Rows read for the cashier to pick one from (prepared notes, price types, units): the column
// names as the statement gave them and the values, with the row the pick-list dialog left current.
// Filled from a query by whoever reads the database; the dialog never sees any SQL.
struct record_set {
    QStringList columns;
    QList<QVariantList> rows;
    int current = -1;  // the chosen row once a choice was made

    int column(const QString& name) const { return columns.indexOf(name); }
    // The value of a column in a row; an invalid QVariant for an unknown column or row.
    QVariant value(int row, const QString& name) const;
    // The same in the current row.
    QVariant current_value(const QString& name) const { return value(current, name); }
};

// Every row the executed query holds, its column names as aliased by the statement.
record_set record_set_from_query(QSqlQuery& q);

// Which columns the pick list shows: the field names and their headers, the third one optional.
struct record_columns {
    QString first_field;
    QString second_field;
    QString first_header;
    QString second_header;
    QString third_field;
    QString third_header;
};

// Lets the cashier pick one row: true with data.current set to the chosen row, false when
// cancelled. The windows show the pick-list dialog (choose_record); tests answer from a script.
using record_chooser = std::function<bool(record_set& data, const record_columns& columns)>;
