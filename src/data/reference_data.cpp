#include "data/reference_data.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace {

QMutex mutex;
QHash<QString, quint64> changes;  // per table, how often it changed in this run
QList<std::function<void(const QString&)>> listeners;

}  // namespace

quint64 reference_data_generation(const QStringList& tables)
{
    QMutexLocker lock(&mutex);
    // A sum of counters that only grow moves whenever one of them does.
    quint64 generation = 0;
    for (const QString& table : tables)
        generation += changes.value(table.toLower());
    return generation;
}

void reference_data_changed(const QString& table)
{
    QList<std::function<void(const QString&)>> to_call;
    {
        QMutexLocker lock(&mutex);
        ++changes[table.toLower()];
        to_call = listeners;
    }
    for (const auto& listener : to_call)
        listener(table);
}

void on_reference_data_changed(std::function<void(const QString& table)> listener)
{
    QMutexLocker lock(&mutex);
    listeners.append(std::move(listener));
}
