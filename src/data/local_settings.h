#pragma once

#include <QString>

// Per-user settings that must exist before any database is reachable. They live in two INI
// files in the user's config folder, readable by the owner only: the main store and the store
// shared with the launcher. Most values are kept scrambled; a few plain ones may be edited by
// hand or by the launcher.

// The value, or default_value when it is absent, empty or unreadable.
QString get_local_setting(const QString& key, const QString& default_value = {});
// Writes the value at once; visible to the next read, also from another window or thread.
// Returns false when the store could not be written.
bool set_local_setting(const QString& key, const QString& value);
// Removes the value (the next read gives the default).
void remove_local_setting(const QString& key);

// Folder of the two settings files.
QString local_settings_dir();
QString main_settings_file();
QString launcher_settings_file();

// Scrambling of stored values: direction +1 when storing, -1 when reading. Each UTF-16 unit at
// 1-based position i gets the key unit at index (i mod key length) added (or subtracted),
// modulo 65536. Returns the value unchanged when the key is empty.
QString scramble_setting(const QString& value, const QString& key, int direction);

bool is_plain_setting(const QString& key);
