/*
 * Checks the client that notes the address of each request and then either passes it to an inner
 * client or, with none given, fails it as offline through the task queue. A scripted inner client
 * keeps the callbacks it receives, so a test decides when an answer arrives. Recorded addresses
 * stay until takeRequests() collects them, while the count in flight falls with an answer or a
 * cancel.
 */
#include <gtest/gtest.h>

#include "platform/core/TaskQueue.h"
#include "platform/net/RecordingHttpClient.h"

namespace pelmo {
namespace {

// An inner client that answers each request with status 200 and the address as the body when told.
class ScriptedClient : public HttpClient {
public:
    struct Call {
        std::string url;
        OnComplete onComplete;
        HttpOptions options;
    };
    // The error callback is dropped, so this client can only succeed or stay silent. Ids start at
    // 101, as the call is stored before the size is read.
    Id get(const std::string& url, OnComplete onComplete, OnError, const HttpOptions& options) override {
        calls.push_back({url, std::move(onComplete), options});
        return 100 + static_cast<Id>(calls.size());
    }
    void cancel(Id id) override { cancelled.push_back(id); }

    std::vector<Call> calls;
    std::vector<Id> cancelled;
};

TEST(RecordingHttpClient, RecordsInOrderAndForwardsToTheInnerClient) {
    TaskQueue queue;
    ScriptedClient inner;
    RecordingHttpClient client(queue, &inner);
    HttpOptions options;
    options.totalTimeoutMs = 1234;
    std::string body;
    HttpClient::Id a = client.get(
        "http://a.test/1", [&](const HttpResponse& r) { body = r.body; }, nullptr, options);
    // Nothing is checked on the way: an ftp address is recorded and passed on, and missing
    // callbacks are allowed.
    HttpClient::Id b = client.get("ftp://b.test/2", nullptr, nullptr);
    client.cancel(b);

    EXPECT_EQ(client.takeRequests(), (std::vector<std::string>{"http://a.test/1", "ftp://b.test/2"}));
    EXPECT_TRUE(client.takeRequests().empty()) << "takeRequests must forget what it handed back";

    ASSERT_EQ(inner.calls.size(), 2u);
    // The caller gets the inner client's own id, which is why cancel() can pass it straight on.
    EXPECT_EQ(a, 101);
    EXPECT_EQ(inner.calls[0].options.totalTimeoutMs, 1234);
    EXPECT_EQ(inner.cancelled, (std::vector<HttpClient::Id>{b}));
    inner.calls[0].onComplete(HttpResponse{200, "page"});
    EXPECT_EQ(body, "page");
}

TEST(RecordingHttpClient, CountsRequestsInFlightUntilAnsweredOrCancelled) {
    TaskQueue queue;
    ScriptedClient inner;
    RecordingHttpClient client(queue, &inner);
    client.get("http://a.test/1", nullptr, nullptr);
    HttpClient::Id b = client.get("http://a.test/2", nullptr, nullptr);
    client.get("http://a.test/3", nullptr, nullptr);
    EXPECT_EQ(client.inFlight(), 3);
    // The caller gave no callback, yet answering works and lowers the count from 3 to 2: what the
    // inner client holds is the recorder's own callback.
    inner.calls[0].onComplete(HttpResponse{200, ""});
    EXPECT_EQ(client.inFlight(), 2);
    client.cancel(b);
    EXPECT_EQ(client.inFlight(), 1);
}

TEST(RecordingHttpClient, OfflineFailsEachRequestThroughTheQueue) {
    TaskQueue queue;
    // Without an inner client there is no network, so requests are recorded and then fail.
    RecordingHttpClient client(queue);
    std::vector<std::string> errors;
    int completions = 0;
    auto onComplete = [&](const HttpResponse&) { ++completions; };
    auto onError = [&](const std::string& m) { errors.push_back(m); };
    client.get("http://a.test/1", onComplete, onError);
    HttpClient::Id second = client.get("http://a.test/2", onComplete, onError);
    client.get("http://a.test/3", onComplete, onError);
    EXPECT_TRUE(errors.empty()) << "failed inside get()";
    client.cancel(second);

    queue.drain();
    EXPECT_EQ(errors, (std::vector<std::string>{"offline: http://a.test/1", "offline: http://a.test/3"}));
    EXPECT_EQ(completions, 0);
    // Cancelling the second request stops its error but does not remove it from the record.
    EXPECT_EQ(client.takeRequests().size(), 3u);
}

TEST(RecordingHttpClient, OfflineFailureQueuedBeforeDestructionIsDropped) {
    TaskQueue queue;
    int calls = 0;
    {
        RecordingHttpClient client(queue);
        client.get("http://a.test/", nullptr, [&](const std::string&) { ++calls; });
    }
    // The task outlives its client in the queue; it runs, which makes the count 1, but does not
    // call back.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pelmo
