#pragma once

#include "sales/menu.h"

#include <QList>
#include <QString>

// Search as you type on the local SQLite file. Every keystroke of a name search would make
// SQLite read every name of the catalogue; instead the names of the whole menu are kept in
// memory, in menu order, and a search walks them until it has enough rows.
//
// The copy belongs to one generation of the goods and menus (reference_data.h). When the
// synchronisation announces new rows of them, the copy is read again on the synchronisation's
// thread before its run ends; until then the previous copy serves. No keystroke reads the names:
// the sales window starts their first reading, off the window thread, when it opens.

// Positions (pos_id) of at most `limit` rows whose upper-cased name or article code contains key,
// groups first, each by name. False when the names could not be read: the caller then asks the
// database.
bool find_menu_positions(const menu_context& ctx, const QString& key, int limit, QList<int>& positions);

// Starts reading the copy for this menu in the background unless it is current or being read.
// The sales window calls it when it opens, so that the first keystroke finds the copy ready.
void prepare_menu_search(const menu_context& ctx);

// Whether a search for this menu would walk a current copy now (not ask the database).
bool menu_search_current(const menu_context& ctx);
// Tests and benchmarks: waits until no copy is being read in the background.
void wait_for_menu_search();
