#pragma once

#include <QString>

// Workplace passwords in the server's store: PBKDF2-HMAC-SHA256 with a random salt, in the same
// "pbkdf2$<iterations>$<salt hex>$<hash hex>" form the workstation uses for its local copy.
// Computed with OpenSSL, which keeps logins and start-up fast.
QString sim_password_hash(const QString& password);
bool sim_password_matches(const QString& password, const QString& stored);
