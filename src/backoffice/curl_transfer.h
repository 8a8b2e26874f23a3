#pragma once

#include <QEventLoop>
#include <QTimer>
#include <curl/curl.h>
#include <map>
#include <memory>

class QSocketNotifier;

// The open connections, TLS sessions and name lookups of the calling thread, kept between its
// requests for as long as the thread runs. One per thread: libcurl does not support a connection
// cache used by several threads at once.
CURLSH* thread_connection_cache();

// Runs one libcurl transfer to its end in a local Qt event loop: libcurl's sockets are watched by
// socket notifiers and its timer is a QTimer, so the calling thread goes on with its own events
// (a window keeps painting) while the transfer runs. Requests started from those events run in
// loops of their own, with their own transfer.
class CurlTransfer {
public:
    explicit CurlTransfer(CURL* easy);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // libcurl's result of the transfer; CURLE_ABORTED_BY_CALLBACK after stop().
    CURLcode run();
    // Ends run() without waiting for the transfer; its connection is closed, never reused.
    void stop();

private:
    struct Watch;
    static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
    static int on_timer(CURLM* multi, long timeout_ms, void* self);
    void act(curl_socket_t socket, int events);

    CURL* easy_;
    CURLM* multi_;
    QEventLoop loop_;
    QTimer timer_;
    std::map<curl_socket_t, std::unique_ptr<Watch>> watches_;
    bool added_ = false;
    bool finished_ = false;
    bool stopped_ = false;
    CURLcode result_ = CURLE_OK;
};
