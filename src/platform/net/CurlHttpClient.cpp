/*
 * Runs HTTP GETs on one worker thread that drives a libcurl multi handle, and delivers results as
 * tasks on the TaskQueue. get() stores the callbacks in pending_, then puts a Transfer in the
 * inbox; the worker moves it to active_, performs it and posts the outcome. Whoever removes an id
 * from pending_ decides its fate, so a request gets at most one callback and none after cancel().
 * inboxMutex_ guards what callers and worker share, while active_ is left to the worker until it
 * has been joined.
 */
#include "platform/net/CurlHttpClient.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/core/TaskQueue.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/HttpAddress.h"

namespace pelmo {

namespace {

// How long the worker sleeps in curl_multi_poll when nothing happens; a wakeup cuts it short.
constexpr int IDLE_POLL_MS = 1000;
constexpr long MAX_REDIRECTS = 5;

}  // namespace

// One request and the buffers libcurl writes to. It lives on the heap because the easy handle
// keeps raw pointers to it and to error, so its address must not change while the transfer runs.
struct CurlHttpClient::Transfer {
    Id id = 0;
    std::string url;
    HttpOptions options;
    const CurlLibrary* curl = nullptr;  // with easy, by the worker
    CURL* easy = nullptr;
    std::string body;
    bool overCap = false;
    char error[CURL_ERROR_SIZE] = {};

    // easy is null for a request that was never started. A handle that was added to the multi
    // handle must be removed from it before this runs.
    ~Transfer() {
        if (easy) curl->easyCleanup(easy);
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // With a cap of 1000 and 900 bytes held, a chunk of 200 is refused and one of 100 still
        // fits. overCap lets finish() tell this abort from other write errors.
        if (t->body.size() + n > t->options.maxBodyBytes) {
            t->overCap = true;
            return 0;  // anything but n aborts the transfer
        }
        t->body.append(data, n);
        return n;
    }
};

// Moves the callbacks out under the lock and leaves the calling to the caller, so that a callback
// may itself use get() or cancel() without deadlock. False means the id was cancelled, already
// served or cleared by the destructor.
bool CurlHttpClient::Pending::take(Id id, Callbacks& out) {
    std::lock_guard lock(mutex);
    auto it = callbacks.find(id);
    if (it == callbacks.end()) return false;
    out = std::move(it->second);
    callbacks.erase(it);
    return true;
}

CurlHttpClient::CurlHttpClient(TaskQueue& queue) : queue_(queue), pending_(std::make_shared<Pending>()) {}

// The order matters: the worker is joined before active_ is touched without a lock, easy handles
// leave the multi handle before they are cleaned up, and the multi handle goes last. If multi_ is
// still null, the worker sees stopping_ on its first turn in serve().
CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(inboxMutex_);
        stopping_ = true;
        if (multi_) curl_->multiWakeup(multi_);
    }
    if (worker_.joinable()) worker_.join();
    for (auto& [id, t] : active_) curl_->multiRemoveHandle(multi_, t->easy);
    active_.clear();
    incoming_.clear();
    if (multi_) curl_->multiCleanup(multi_);
    // Queued tasks keep `pending_` alive; emptied, they call nothing.
    std::lock_guard lock(pending_->mutex);
    pending_->callbacks.clear();
}

HttpClient::Id CurlHttpClient::get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options) {
    Id id = nextId_++;
    {
        // Registered before anything can fail or start, since a result whose id is not in pending_
        // is dropped silently.
        std::lock_guard lock(pending_->mutex);
        pending_->callbacks[id] = {std::move(onComplete), std::move(onError)};
    }
    // Refusals travel through the queue like any failure, so the caller never sees a callback
    // run inside get().
    if (std::string why = httpAddressProblem(url); !why.empty()) {
        postError(id, "GET refused: " + why);
        return id;
    }
    if (options.connectTimeoutMs < 0 || options.totalTimeoutMs < 0) {
        postError(id, "GET " + url + " refused: negative timeout in HttpOptions (connect " + std::to_string(options.connectTimeoutMs) +
                          " ms, total " + std::to_string(options.totalTimeoutMs) + " ms)");
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->url = url;
    t->options = options;
    std::string unavailable;
    {
        // failAll() sets unavailable_ and empties the inbox under this same lock, so a request is
        // either swept up there or sees the flag here; none is left waiting.
        std::lock_guard lock(inboxMutex_);
        if (unavailable_) {
            unavailable = unavailableWhy_;
        } else {
            incoming_.push_back(std::move(t));
            // The thread starts with the first accepted request. Until it has published multi_ no
            // wakeup is needed, because serve() reads the inbox before its first poll.
            if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
            if (multi_) curl_->multiWakeup(multi_);
        }
    }
    if (!unavailable.empty()) postError(id, "GET " + url + " failed: " + unavailable);
    return id;
}

void CurlHttpClient::cancel(Id id) {
    bool owed;
    {
        std::lock_guard lock(pending_->mutex);
        // Erasing the callbacks silences even a result already queued. The inbox entry that
        // follows merely ends the transfer early, and is skipped when nothing was owed.
        owed = pending_->callbacks.erase(id) > 0;
    }
    if (!owed) return;
    std::lock_guard lock(inboxMutex_);
    cancelled_.push_back(id);
    if (multi_) curl_->multiWakeup(multi_);
}

void CurlHttpClient::postError(Id id, std::string message) {
    // The task holds pending_ rather than this, so it can still run after the client is destroyed.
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

void CurlHttpClient::run() {
    std::string why;
    const CurlLibrary* curl = CurlLibrary::get(&why);
    CURLM* multi = curl ? curl->multiInit() : nullptr;
    if (curl && !multi) why = "curl_multi_init failed";
    if (!multi) return failAll(why);
    {
        // Both pointers are published together under the lock, because other threads take a
        // non-null multi_ as leave to call through curl_.
        std::lock_guard lock(inboxMutex_);
        curl_ = curl;
        multi_ = multi;
    }
    serve();
}

// Ends the worker's life without a multi handle: waiting requests fail now, and later ones fail in
// get() through the flag. The thread stays joinable, so get() does not start another.
void CurlHttpClient::failAll(const std::string& why) {
    std::vector<std::unique_ptr<Transfer>> waiting;
    {
        std::lock_guard lock(inboxMutex_);
        unavailable_ = true;
        unavailableWhy_ = "libcurl is not available (" + why + ")";
        waiting.swap(incoming_);
        cancelled_.clear();
    }
    std::fprintf(stderr, "pelmo: no HTTP: %s\n", unavailableWhy_.c_str());
    for (auto& t : waiting) postError(t->id, "GET " + t->url + " failed: " + unavailableWhy_);
}

void CurlHttpClient::serve() {
    std::vector<std::unique_ptr<Transfer>> arrived;
    std::vector<Id> dropped;
    for (;;) {
        {
            // Swapping empties the inbox in one short step, so get() and cancel() are not held up
            // while libcurl works.
            std::lock_guard lock(inboxMutex_);
            if (stopping_) return;
            arrived.swap(incoming_);
            dropped.swap(cancelled_);
        }
        for (auto& t : arrived) start(std::move(t));
        arrived.clear();
        // After the starts, so that a request cancelled right after get() is found here.
        for (Id id : dropped) {
            auto it = active_.find(id);
            // The transfer has already finished or failed to start, so there is nothing to stop.
            if (it == active_.end()) continue;
            curl_->multiRemoveHandle(multi_, it->second->easy);
            active_.erase(it);
        }
        dropped.clear();

        int running = 0;
        curl_->multiPerform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_->multiInfoRead(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            curl_->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            // The private pointer carries the request's id as a number, not an address, and must
            // not be dereferenced.
            auto it = active_.find(static_cast<Id>(reinterpret_cast<std::intptr_t>(priv)));
            // Copied now, because removing the handle from the multi handle invalidates msg.
            CURLcode result = msg->data.result;
            if (it == active_.end()) {
                curl_->multiRemoveHandle(multi_, msg->easy_handle);
                continue;
            }
            curl_->multiRemoveHandle(multi_, it->second->easy);
            // finish() still reads the status from the easy handle, so the entry is erased, and
            // the handle freed with it, only afterwards.
            finish(*it->second, result);
            active_.erase(it);
        }
        // A wakeup sent since the inbox was read is not lost: libcurl remembers it and this poll
        // returns at once.
        curl_->multiPoll(multi_, nullptr, 0, IDLE_POLL_MS, nullptr);
    }
}

// Takes ownership of the transfer. On either failure t goes out of scope here, which frees the
// easy handle if there is one, and the error is posted like any other.
void CurlHttpClient::start(std::unique_ptr<Transfer> t) {
    CURL* easy = curl_->easyInit();
    if (!easy) {
        postError(t->id, "GET " + t->url + " failed: curl_easy_init failed");
        return;
    }
    t->curl = curl_;
    t->easy = easy;
    curl_->easySetopt(easy, CURLOPT_URL, t->url.c_str());
    curl_->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_->easySetopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_->easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, t->options.connectTimeoutMs);
    curl_->easySetopt(easy, CURLOPT_TIMEOUT_MS, t->options.totalTimeoutMs);
    // A declared length over the cap fails before any byte; the write callback catches the rest.
    curl_->easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->options.maxBodyBytes));
    // Keeps libcurl from using signals for timeouts, which do not mix with a worker thread.
    curl_->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_->easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_->easySetopt(easy, CURLOPT_USERAGENT, "pelmo/1.0");
    curl_->easySetopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_->easySetopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_->easySetopt(easy, CURLOPT_ERRORBUFFER, t->error);
    curl_->easySetopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<std::intptr_t>(t->id)));
    CURLMcode rc = curl_->multiAddHandle(multi_, easy);
    if (rc != CURLM_OK) {
        postError(t->id, "GET " + t->url + " failed: " + curl_->multiStrerror(rc));
        return;
    }
    Id id = t->id;
    active_[id] = std::move(t);
}

// The cap is tested first, since a transfer aborted by onData ends with a libcurl write error that
// would hide the real cause.
void CurlHttpClient::finish(Transfer& t, int curlCode) {
    auto code = static_cast<CURLcode>(curlCode);
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        postError(t.id, "GET " + t.url + " failed: response body larger than " + std::to_string(t.options.maxBodyBytes) + " bytes");
        return;
    }
    if (code != CURLE_OK) {
        std::string message = "GET " + t.url + " failed: " + curl_->easyStrerror(code);
        if (t.error[0] != '\0') message += std::string(" (") + t.error + ")";
        postError(t.id, std::move(message));
        return;
    }
    // An HTTP error status such as 404 also arrives here, because libcurl counts it as a completed
    // transfer; onComplete has to look at the status.
    HttpResponse response;
    curl_->easyGetinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(t.body);
    postComplete(t.id, std::move(response));
}

}  // namespace pelmo
