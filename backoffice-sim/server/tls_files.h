#pragma once

#include <QString>

// A private certificate authority and a server certificate for 127.0.0.1 / localhost, kept in one
// folder. Clients trust ca.pem; the authority's key is thrown away once the server certificate is
// signed, so nothing else can ever be issued under it.
struct TlsFiles {
    QString ca_file;    // ca.pem
    QString cert_file;  // server.pem
    QString key_file;   // server.key (owner-readable only)
};

// Uses the files in dir when they are complete and valid, else makes new ones with the openssl
// command. Safe against several servers starting on the same folder at once. Empty text on
// success, else what went wrong.
QString ensure_tls_files(const QString& dir, TlsFiles* files);
