#include "sales/record_set.h"

#include <QSqlRecord>

QVariant record_set::value(int row, const QString& name) const
{
    const int c = column(name);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows.at(row).value(c);
}

record_set record_set_from_query(QSqlQuery& q)
{
    record_set data;
    const QSqlRecord record = q.record();
    for (int c = 0; c < record.count(); ++c)
        data.columns << record.fieldName(c);
    while (q.next()) {
        QVariantList row;
        row.reserve(data.columns.size());
        for (int c = 0; c < data.columns.size(); ++c)
            row << q.value(c);
        data.rows << row;
    }
    return data;
}
