#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The reference data of the local database (goods, menus, prices, stop list, clients, ...) comes
// from the back office, and only the synchronisation writes it. What the program builds from it
// and keeps in memory (the menu's name index, the menu levels of the sales window) belongs to one
// generation of the tables it was read from and is built again for the next.

// The generation of the given tables: it moves on whenever rows of one of them change.
quint64 reference_data_generation(const QStringList& tables);

// The synchronisation calls it after rows of a reference table were written and committed. The
// table's generation moves on first (whatever was kept from it is stale from now on), then the
// listeners run on the calling thread, so that what they rebuild is ready before the
// synchronisation run ends.
void reference_data_changed(const QString& table);

// A listener for the rest of the run. It is called on the thread that announced the change (the
// synchronisation thread): it must not touch windows or the main connection.
void on_reference_data_changed(std::function<void(const QString& table)> listener);
