#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class SharedCookieStore;

// One HTTP exchange with the back office, run to its end in the calling thread.
struct HttpRequest {
    QByteArray method = "GET";        // "GET" or "POST"
    QUrl url;
    QByteArray body;                  // POST only
    QByteArray content_type;          // POST only
    int connect_timeout_ms = 0;       // until the request is on the wire; 0 = no limit
    int read_timeout_ms = 0;          // between two signs of life of the answer; 0 = no limit
    SharedCookieStore* cookies = nullptr;
    QString ca_file;                  // PEM file of an authority trusted besides the system's; empty: none
};

struct HttpResult {
    enum class Failure { none, connect_timeout, read_timeout, host_not_found, status, tls, transport };

    bool ok() const { return failure == Failure::none; }

    Failure failure = Failure::none;
    int status = 0;                   // HTTP status, 0 when none was read
    QString body;                     // the answer as text (also of a non-2xx answer)
    QString error;                    // what went wrong, for logs and for callers that test texts
};

// Sends the request and waits in a local event loop, so a window thread keeps painting and a
// thread without an event loop of its own works too. Each thread keeps its connections (and TLS
// sessions) open between its requests. A POST goes out once: when the connection closes before
// the answer, it is a failure and is never sent again by this layer, because the server may
// already have acted on it.
// Redirects are not followed: any answer outside 2xx is a failure whose text holds the status
// line ("HTTP/1.1 302 Found"). Time-outs produce "Connect timed out." / "Read timed out.", an
// unknown host a text containing "Host not found". A refused TLS certificate is logged.
HttpResult run_http_request(const HttpRequest& request);

// On (the default), requests reuse the open connections of their thread. Off, every request opens
// its own connection with a full TLS handshake: only there to measure what reuse saves.
void set_http_connection_reuse(bool on);

// application/x-www-form-urlencoded body from name=value lines (names and values UTF-8,
// percent-encoded). A line without "=" is a field with an empty value.
QByteArray form_body(const QStringList& fields);
