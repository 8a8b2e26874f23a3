#include "backoffice/curl_transfer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// What a thread keeps of libcurl between its requests: the connection cache and the multi handles
// that drive transfers (one per transfer running at a time; a new one costs a socket pair).
class ThreadCurl {
public:
    ThreadCurl()
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~ThreadCurl()
    {
        for (CURLM* multi : idle_)
            curl_multi_cleanup(multi);
        curl_share_cleanup(share_);
    }
    ThreadCurl(const ThreadCurl&) = delete;
    ThreadCurl& operator=(const ThreadCurl&) = delete;

    CURLSH* share() const { return share_; }
    CURLM* take_multi()
    {
        if (idle_.empty())
            return curl_multi_init();
        CURLM* multi = idle_.back();
        idle_.pop_back();
        return multi;
    }
    void give_back(CURLM* multi) { idle_.push_back(multi); }

private:
    CURLSH* share_ = nullptr;
    std::vector<CURLM*> idle_;
};

ThreadCurl& thread_curl()
{
    thread_local ThreadCurl curl;
    return curl;
}

}  // namespace

CURLSH* thread_connection_cache() { return thread_curl().share(); }

// The notifiers of one socket. They are switched off rather than deleted when libcurl lets go of
// the socket: libcurl may do so from inside one of their own signals.
struct CurlTransfer::Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

CurlTransfer::CurlTransfer(CURL* easy) : easy_(easy), multi_(thread_curl().take_multi())
{
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlTransfer::on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlTransfer::on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlTransfer::~CurlTransfer()
{
    // Removing an unfinished transfer closes its connection; a finished one stays cached.
    if (added_)
        curl_multi_remove_handle(multi_, easy_);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, nullptr);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, nullptr);
    thread_curl().give_back(multi_);
}

CURLcode CurlTransfer::run()
{
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    added_ = true;
    if (!finished_ && !stopped_)
        loop_.exec();
    return stopped_ ? CURLE_ABORTED_BY_CALLBACK : result_;
}

void CurlTransfer::stop()
{
    stopped_ = true;
    loop_.quit();
}

int CurlTransfer::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    auto* t = static_cast<CurlTransfer*>(self);
    auto it = t->watches_.find(socket);
    if (it == t->watches_.end()) {
        if (what == CURL_POLL_REMOVE)
            return 0;
        auto w = std::make_unique<Watch>();
        w->read = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        w->write = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        QObject::connect(w->read.get(), &QSocketNotifier::activated, w->read.get(),
                         [t, socket] { t->act(socket, CURL_CSELECT_IN); });
        QObject::connect(w->write.get(), &QSocketNotifier::activated, w->write.get(),
                         [t, socket] { t->act(socket, CURL_CSELECT_OUT); });
        it = t->watches_.emplace(socket, std::move(w)).first;
    }
    it->second->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    it->second->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    return 0;
}

int CurlTransfer::on_timer(CURLM*, long timeout_ms, void* self)
{
    // libcurl must not be driven from inside this call: the timer fires from the event loop.
    auto* t = static_cast<CurlTransfer*>(self);
    if (timeout_ms < 0)
        t->timer_.stop();
    else
        t->timer_.start(int(std::min<long>(timeout_ms, std::numeric_limits<int>::max())));
    return 0;
}

void CurlTransfer::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_ && !finished_) {
            finished_ = true;
            result_ = msg->data.result;
            loop_.quit();
        }
    }
}
