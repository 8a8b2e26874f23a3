#pragma once

#include <QString>

// Password hashes shared with the back office. Employee codes and workplace action passwords are
// stored there as salted MD5 texts; both sides must use the same two salts (build settings).

// Hash under which an employee's personal code is stored (s_employee.password).
QString employee_code_hash(const QString& code);
// Hash under which a workplace action password is stored (s_automated_point.pwd* columns).
QString action_password_hash(const QString& password);

// The local copy of the workplace password (for the offline login) never holds the text: a
// PBKDF2-HMAC-SHA256 hash with a random salt, "pbkdf2$<iterations>$<salt hex>$<hash hex>".
QString workplace_password_hash(const QString& password);
// True when the password matches a stored hash. Exact and case-sensitive.
bool workplace_password_matches(const QString& password, const QString& stored);
// True when the stored value has the form workplace_password_hash() writes. Anything else is a
// copy in the clear, left by an earlier version of the program or by an older workstation on a
// shared database.
bool is_workplace_password_hash(const QString& stored);
// Compares a password with such a copy in the clear: exact, case-sensitive; an empty copy never
// matches.
bool plain_workplace_password_matches(const QString& password, const QString& stored);
