#pragma once

#include "sales/menu.h"

#include <QList>
#include <QString>

// Search as you type on the local SQLite file. Every keystroke of a name search would make
// SQLite read every name of the catalogue; instead the names of the whole menu are kept in
// memory, in menu order, and a search walks them until it has enough rows. The copy is read again
// whenever the database changed since (any connection), so it never shows stale names.
//
// Positions (pos_id) of at most `limit` rows whose upper-cased name or article code contains key,
// groups first, each by name. False when the names could not be read (the caller then asks the
// database directly).
bool find_menu_positions(const menu_context& ctx, const QString& key, int limit, QList<int>& positions);
