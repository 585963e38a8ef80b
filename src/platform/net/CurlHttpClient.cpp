/*
 * Runs HTTP GETs on one worker thread around a libcurl multi handle and hands the results back as
 * tasks on a TaskQueue. get() stores the callbacks in pending_ and passes a Transfer through the
 * inbox; the worker starts it, drives it and posts the outcome. The posted task takes the
 * callbacks out by id before calling one, so a request gets at most one callback, and a cancel
 * wins by erasing them first. The inbox and pending_ each have a mutex; active_ has none and
 * belongs to the worker until the destructor has joined it.
 */
#include "platform/net/CurlHttpClient.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/core/Check.h"
#include "platform/core/TaskQueue.h"
#include "platform/net/HttpAddress.h"

namespace pelmo {

namespace {

// How long the worker sleeps in curl_multi_poll when nothing happens; a wakeup cuts it short.
constexpr int IDLE_POLL_MS = 1000;
constexpr long MAX_REDIRECTS = 5;

// Global setup is done once per process, even when several clients are created on different
// threads.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        PELMO_CHECK(rc == CURLE_OK, std::string("pelmo: curl_global_init failed: ") + curl_easy_strerror(rc));
    });
}

}  // namespace

// One request with its libcurl handle. libcurl keeps raw pointers to this object and its error
// buffer, so it has to stay at one address while the handle is in use.
struct CurlHttpClient::Transfer {
    Id id = 0;
    std::string url;
    HttpOptions options;
    CURL* easy = nullptr;
    std::string body;
    bool overCap = false;
    char error[CURL_ERROR_SIZE] = {};

    // A handle that was added to the multi handle has to be removed from it before this runs.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Checked before appending, so the body never grows past the cap: with a cap of 10 and 8
        // bytes held, a block of 2 fits and a block of 3 aborts.
        if (t->body.size() + n > t->options.maxBodyBytes) {
            t->overCap = true;
            return 0;  // anything but n aborts the transfer
        }
        t->body.append(data, n);
        return n;
    }
};

// Finds and removes under one lock. The caller runs the callback after the lock is released, so a
// callback may itself call get() or cancel() without a deadlock.
bool CurlHttpClient::Pending::take(Id id, Callbacks& out) {
    std::lock_guard lock(mutex);
    auto it = callbacks.find(id);
    if (it == callbacks.end()) return false;
    out = std::move(it->second);
    callbacks.erase(it);
    return true;
}

CurlHttpClient::CurlHttpClient(TaskQueue& queue) : queue_(queue), pending_(std::make_shared<Pending>()) {
    initCurlOnce();
    multi_ = curl_multi_init();
    PELMO_CHECK(multi_, "pelmo: curl_multi_init failed");
    // Started after multi_ is set, because the worker uses it right away.
    worker_ = std::thread([this] { run(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(inboxMutex_);
        stopping_ = true;
    }
    // Cuts the worker's poll short, so the join need not wait for the idle time to pass.
    curl_multi_wakeup(multi_);
    worker_.join();
    // The worker is gone by now, so active_ can be used here. Handles leave the multi handle
    // before they are cleaned up, and the multi handle goes last.
    for (auto& [id, t] : active_) curl_multi_remove_handle(multi_, t->easy);
    active_.clear();
    incoming_.clear();
    curl_multi_cleanup(multi_);
    // Queued tasks keep `pending_` alive; emptied, they call nothing.
    std::lock_guard lock(pending_->mutex);
    pending_->callbacks.clear();
}

HttpClient::Id CurlHttpClient::get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options) {
    Id id = nextId_++;
    {
        // Stored before anything is posted or sent, so that even the quickest outcome finds its
        // callbacks.
        std::lock_guard lock(pending_->mutex);
        pending_->callbacks[id] = {std::move(onComplete), std::move(onError)};
    }
    // Refusals travel through the queue like any failure, so the caller never sees a callback
    // run inside get().
    if (std::string why = httpAddressProblem(url); !why.empty()) {
        postError(id, "GET refused: " + why);
        return id;
    }
    // Zero passes: libcurl takes it as no limit for the total time and as its own default for
    // connecting.
    if (options.connectTimeoutMs < 0 || options.totalTimeoutMs < 0) {
        postError(id, "GET " + url + " refused: negative timeout in HttpOptions (connect " + std::to_string(options.connectTimeoutMs) +
                          " ms, total " + std::to_string(options.totalTimeoutMs) + " ms)");
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->url = url;
    t->options = options;
    {
        std::lock_guard lock(inboxMutex_);
        incoming_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
    return id;
}

// Erasing the callbacks is what cancels: an outcome already in the queue then finds nothing to
// call. Telling the worker only ends the transfer itself.
void CurlHttpClient::cancel(Id id) {
    bool owed;
    {
        std::lock_guard lock(pending_->mutex);
        owed = pending_->callbacks.erase(id) > 0;
    }
    // The id is unknown, already answered or already cancelled, so the worker has nothing to hear.
    if (!owed) return;
    {
        std::lock_guard lock(inboxMutex_);
        cancelled_.push_back(id);
    }
    curl_multi_wakeup(multi_);
}

void CurlHttpClient::postError(Id id, std::string message) {
    // Captures pending_ and not this, as the task may run after the client is destroyed.
    queue_.post([pending = pending_, id, message = std::move(message)] {
        Pending::Callbacks cb;
        if (pending->take(id, cb) && cb.onError) cb.onError(message);
    });
}

void CurlHttpClient::postComplete(Id id, HttpResponse response) {
    queue_.post([pending = pending_, id, response = std::move(response)] {
        Pending::Callbacks cb;
        if (pending->take(id, cb) && cb.onComplete) cb.onComplete(response);
    });
}

// Each round empties the inbox, starts and drops transfers, lets libcurl work, hands over what has
// finished and then sleeps until there is traffic or a wakeup.
void CurlHttpClient::run() {
    std::vector<std::unique_ptr<Transfer>> arrived;
    std::vector<Id> dropped;
    for (;;) {
        {
            std::lock_guard lock(inboxMutex_);
            if (stopping_) return;
            // Swapping keeps the lock short. Both local lists were cleared in the round before, so
            // the inbox gets empty ones back.
            arrived.swap(incoming_);
            dropped.swap(cancelled_);
        }
        for (auto& t : arrived) start(std::move(t));
        arrived.clear();
        // After the starts, so that a request cancelled right after get() is found here.
        for (Id id : dropped) {
            auto it = active_.find(id);
            // The transfer has already finished or could not be started.
            if (it == active_.end()) continue;
            curl_multi_remove_handle(multi_, it->second->easy);
            active_.erase(it);
        }
        dropped.clear();

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto it = active_.find(static_cast<Id>(reinterpret_cast<std::intptr_t>(priv)));
            // Copied now, since the message is no longer valid once its handle is removed.
            CURLcode result = msg->data.result;
            if (it == active_.end()) {
                curl_multi_remove_handle(multi_, msg->easy_handle);
                continue;
            }
            curl_multi_remove_handle(multi_, it->second->easy);
            // Comes before the erase, which destroys the transfer it reads.
            finish(*it->second, result);
            active_.erase(it);
        }
        // A wakeup sent before this call is not lost: it makes the poll return at once, so a get()
        // that arrives during the round is picked up without waiting.
        curl_multi_poll(multi_, nullptr, 0, IDLE_POLL_MS, nullptr);
    }
}

void CurlHttpClient::start(std::unique_ptr<Transfer> t) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        postError(t->id, "GET " + t->url + " failed: curl_easy_init failed");
        return;
    }
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    // Set for the address and again for redirects, so that a redirect cannot lead to another
    // scheme such as file.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, t->options.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t->options.totalTimeoutMs);
    // A declared length over the cap fails before any byte; the write callback catches the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->options.maxBodyBytes));
    // Keeps libcurl from using signals for timeouts, which do not mix with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "pelmo/1.0");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    // The id itself is packed into the pointer value, so run() can find the transfer in active_
    // with nothing to dereference.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<std::intptr_t>(t->id)));
    CURLMcode rc = curl_multi_add_handle(multi_, easy);
    // The transfer was not added, so returning here destroys it and frees its handle.
    if (rc != CURLM_OK) {
        postError(t->id, "GET " + t->url + " failed: " + curl_multi_strerror(rc));
        return;
    }
    Id id = t->id;
    // Moving the owning pointer leaves the object where it is, so the addresses given to libcurl
    // stay good.
    active_[id] = std::move(t);
}

void CurlHttpClient::finish(Transfer& t, int curlCode) {
    auto code = static_cast<CURLcode>(curlCode);
    // Tested first, because an abort by the write callback would otherwise be reported as a plain
    // write error.
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        postError(t.id, "GET " + t.url + " failed: response body larger than " + std::to_string(t.options.maxBodyBytes) + " bytes");
        return;
    }
    if (code != CURLE_OK) {
        std::string message = "GET " + t.url + " failed: " + curl_easy_strerror(code);
        // libcurl's buffer often says more than the general text for the code, but it may be
        // empty.
        if (t.error[0] != '\0') message += std::string(" (") + t.error + ")";
        postError(t.id, std::move(message));
        return;
    }
    // An HTTP error status such as 404 also arrives here as a completed response, leaving the
    // caller to look at the status.
    HttpResponse response;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(t.body);
    postComplete(t.id, std::move(response));
}

}  // namespace pelmo
