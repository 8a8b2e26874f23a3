#pragma once

#include "sales/order_model.h"
#include "sales/record_set.h"

#include <QSqlDatabase>
#include <QString>

// Notes for the kitchen on an order line: prepared notes of s_note (for the item, for its group,
// or for every item) and notes typed by hand. A line shows its notes in brackets after its plain
// name, "Суп(без лука, острый)", and the kitchen ticket prints them from the line's note.

// The first row of the line's note choice: it takes every note off the line.
inline constexpr int remove_notes_id = 0;

// The prepared notes an item may take, as rows "id", "name", ordered by id. With with_remove the
// row "Убрать примечания" (id 0) comes first. Empty text, else why they could not be read.
QString read_prepared_notes(const QSqlDatabase& db, int item_id, bool with_remove, record_set& notes);

// Appends a prepared note (", " between notes) and shows the notes after the plain name.
void add_line_note(order_table_struct& line, const QString& note);
// Takes every note off: the plain name again.
void clear_line_notes(order_table_struct& line);
// A note typed by hand replaces the line's notes; an empty one clears them.
void set_manual_note(order_table_struct& line, const QString& text);

// Why a line takes no note of its own, empty when it may: a saved (or put-aside) line is in the
// kitchen's hands already, a combo line takes notes on its parts inside the combo window.
QString line_note_refusal(const order_table_struct& line);

// The order comment as the memo gives it: each line followed by a line break; a text that ended
// in a line break does not gain an empty line.
QString order_note_text(const QString& memo_text);
