/*
 * Exercises `CurlHttpClient` against a local `ContentServer`: answers, refusals, errors, limits,
 * cancelling and the end of the client's life. Requests mostly go out through `fetch`, whose
 * callbacks write into an `Outcome`. Nothing is delivered until the test's own thread drains the
 * `TaskQueue`, so a test starts a request, lets `await` drain, and then reads the outcome. Tests
 * of the fixture share one server but have their own queue and client; the lifetime tests build
 * all three themselves, to choose when the client ends or first needs libcurl.
 */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "platform/core/TaskQueue.h"
#include "platform/net/CurlHttpClient.h"
#include "support/ContentServer.h"

namespace pelmo {
namespace {

using test::ContentServer;
using test::drainUntil;

// What one request delivered, and on which thread.
struct Outcome {
    // Raised by both callbacks, so 1 after a drain means that exactly one of them ran, once.
    int calls = 0;
    std::optional<HttpResponse> response;
    std::optional<std::string> error;
    std::thread::id thread;
    bool done() const { return calls > 0; }
};

class CurlHttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ContentServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // `out` is captured by reference and written when the queue is drained, so it has to stay
    // alive and in place until then. The id returned is what `cancel` takes.
    HttpClient::Id fetch(const std::string& url, Outcome& out, const HttpOptions& options = {}) {
        return client.get(
            url,
            [&out](const HttpResponse& r) {
                ++out.calls;
                out.response = r;
                out.thread = std::this_thread::get_id();
            },
            [&out](const std::string& message) {
                ++out.calls;
                out.error = message;
                out.thread = std::this_thread::get_id();
            },
            options);
    }

    // Runs the queue until the request finished; fails the test if it never does.
    void await(const Outcome& out) {
        // A failed assertion here returns from this helper alone and the test goes on, so a caller
        // still has to assert `response` or `error` before reading through it.
        ASSERT_TRUE(drainUntil(queue, [&] { return out.done(); })) << "request never finished";
    }

    static ContentServer* server;
    // Declared before `client`, which is built from it: members are destroyed in reverse order, so
    // the queue is still there when the client ends.
    TaskQueue queue;
    CurlHttpClient client{queue};
};

ContentServer* CurlHttpClientTest::server = nullptr;

TEST_F(CurlHttpClientTest, CompletesOnTheDrainingThreadWithStatusAndBody) {
    Outcome out;
    fetch(server->url("/echo?a=1&b=%ED%95%9C"), out);
    EXPECT_EQ(out.calls, 0) << "a callback ran outside the queue";
    await(out);
    ASSERT_TRUE(out.response) << out.error.value_or("");
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.response->status, 200);
    // The echo gives back the query string as it was sent, so the escapes show that the client did
    // not rewrite them.
    EXPECT_EQ(out.response->body, "a=1&b=%ED%95%9C");
    EXPECT_EQ(out.thread, std::this_thread::get_id());
}

TEST_F(CurlHttpClientTest, AnyAnswerFromTheServerCompletes) {
    // An HTTP error status is still an answer, so 404 and 500 arrive as a response and not as an
    // error.
    for (long status : {201L, 204L, 404L, 500L, 503L}) {
        SCOPED_TRACE(status);
        Outcome out;
        fetch(server->url("/status/" + std::to_string(status)), out);
        await(out);
        ASSERT_TRUE(out.response) << out.error.value_or("");
        EXPECT_EQ(out.response->status, status);
        EXPECT_EQ(out.response->body, status == 204 ? "" : "status " + std::to_string(status) + "\n");
    }
}

TEST_F(CurlHttpClientTest, ServesTheGamePagesFromTheContentFolder) {
    Outcome out;
    fetch(server->url("/install/pelmo_install.php?ram=77&os=2"), out);
    await(out);
    ASSERT_TRUE(out.response) << out.error.value_or("");
    EXPECT_EQ(out.response->status, 200);
    EXPECT_EQ(out.response->body, "ok\n");
}

TEST_F(CurlHttpClientTest, FollowsRedirectsToHttp) {
    Outcome out;
    // %3F and %3D keep the inner "?" and "=" inside the value of `to`, which decodes to /echo?r=1.
    // The status checked below is that of the final page, not of the redirect.
    fetch(server->url("/redirect?to=/echo%3Fr%3D1"), out);
    await(out);
    ASSERT_TRUE(out.response) << out.error.value_or("");
    EXPECT_EQ(out.response->status, 200);
    EXPECT_EQ(out.response->body, "r=1");
}

TEST_F(CurlHttpClientTest, UpperCaseSchemeIsStillHttp) {
    Outcome out;
    fetch("HTTP://127.0.0.1:" + std::to_string(server->port()) + "/echo?u=1", out);
    await(out);
    ASSERT_TRUE(out.response) << out.error.value_or("");
    EXPECT_EQ(out.response->body, "u=1");
}

TEST_F(CurlHttpClientTest, RefusesOtherAddressesThroughTheQueue) {
    struct Case {
        std::string url;
        std::string reason;
    };
    // Schemes are reported in lower case, as FILE shows, and a control character is written as an
    // escape: the newline between a and b comes out as \x0a.
    const Case cases[] = {
        {"ftp://127.0.0.1/x", "only http and https addresses are allowed, not ftp"},
        {"file:///etc/passwd", "only http and https addresses are allowed, not file"},
        {"FILE:///etc/passwd", "only http and https addresses are allowed, not file"},
        {"javascript:alert(1)", "only http and https addresses are allowed, not javascript"},
        {"", "empty address"},
        {"127.0.0.1/echo", "no scheme"},
        {"http:///echo", "no host"},
        {"http:127.0.0.1/echo", "lacks \"//\""},
        {"http://127.0.0.1/a\nb", "control character: \"http://127.0.0.1/a\\x0ab\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome out;
        fetch(c.url, out);
        // A refusal needs no network, yet it has to wait for the drain like an answer, so that no
        // callback runs before `get` returns.
        EXPECT_EQ(out.calls, 0) << "refusal delivered inside get()";
        await(out);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.calls, 1);
        EXPECT_NE(out.error->find(c.reason), std::string::npos) << *out.error;
    }
}

TEST_F(CurlHttpClientTest, RefusesRedirectsToOtherSchemes) {
    for (std::string target : {"ftp://127.0.0.1/", "file:///etc/passwd"}) {
        SCOPED_TRACE(target);
        Outcome out;
        std::string url = server->url("/redirect?to=" + target);
        // The first address is plain http and passes the check on schemes; the refusal comes once
        // the server answers with the redirect, and the error names the address asked for.
        fetch(url, out);
        await(out);
        ASSERT_TRUE(out.error) << "followed a redirect to " << target << ", status " << out.response->status;
        EXPECT_NE(out.error->find(url), std::string::npos) << *out.error;
        EXPECT_NE(out.error->find("not supported"), std::string::npos) << *out.error;
    }
}

TEST_F(CurlHttpClientTest, ConnectionRefusedIsAnError) {
    // A bound socket that never listens: connecting to its port is refused at once.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zeroed `addr`, lets the system pick a free port; `getsockname` then
    // tells which, in network byte order, hence `ntohs`.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    Outcome out;
    fetch(url, out);
    // The socket stays open until the answer is in, which keeps the port taken so that nothing
    // else listens on it meanwhile.
    await(out);
    ::close(fd);
    ASSERT_TRUE(out.error);
    EXPECT_NE(out.error->find("Couldn't connect to server"), std::string::npos) << *out.error;
    EXPECT_NE(out.error->find(url), std::string::npos) << *out.error;
}

TEST_F(CurlHttpClientTest, TotalTimeoutEndsASlowAnswer) {
    Outcome out;
    HttpOptions options;
    options.totalTimeoutMs = 200;
    std::string url = server->url("/slow?ms=4000");
    fetch(url, out, options);
    await(out);
    ASSERT_TRUE(out.error) << "completed with status " << out.response->status;
    EXPECT_NE(out.error->find("Timeout was reached"), std::string::npos) << *out.error;
    EXPECT_NE(out.error->find(url), std::string::npos) << *out.error;
}

TEST_F(CurlHttpClientTest, BodyCapCountsWhatArrivesWithOrWithoutALength) {
    struct Case {
        int bytes;
        bool chunked;
        bool fits;
    };
    // The cap is inclusive: 1000 bytes fit and 1001 do not. Chunked answers state no length
    // beforehand, so there the excess shows only by counting as the body arrives.
    const Case cases[] = {
        {1000, false, true}, {1001, false, false}, {1000, true, true}, {1001, true, false}, {200000, true, false},
    };
    for (const auto& c : cases) {
        std::string url = server->url("/bytes?n=" + std::to_string(c.bytes) + (c.chunked ? "&chunked=1" : ""));
        SCOPED_TRACE(url);
        Outcome out;
        HttpOptions options;
        options.maxBodyBytes = 1000;
        fetch(url, out, options);
        await(out);
        if (c.fits) {
            ASSERT_TRUE(out.response) << out.error.value_or("");
            EXPECT_EQ(out.response->body, std::string(static_cast<std::size_t>(c.bytes), 'x'));
        } else {
            ASSERT_TRUE(out.error) << "a body of " << c.bytes << " bytes got through a cap of 1000";
            EXPECT_NE(out.error->find("response body larger than 1000 bytes"), std::string::npos) << *out.error;
            EXPECT_NE(out.error->find(url), std::string::npos) << *out.error;
        }
    }
}

TEST_F(CurlHttpClientTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
    constexpr int N = 24;
    // Sized once and not grown afterwards: each request holds a reference to its element, which a
    // reallocation would leave dangling.
    std::vector<Outcome> outs(N);
    for (int i = 0; i < N; ++i) fetch(server->url("/echo?i=" + std::to_string(i)), outs[i]);
    ASSERT_TRUE(drainUntil(queue, [&] {
        for (auto& o : outs)
            if (!o.done()) return false;
        return true;
    }));
    for (int i = 0; i < N; ++i) {
        ASSERT_TRUE(outs[i].response) << i << ": " << outs[i].error.value_or("");
        EXPECT_EQ(outs[i].calls, 1);
        EXPECT_EQ(outs[i].response->body, "i=" + std::to_string(i));
    }
}

TEST_F(CurlHttpClientTest, ACallbackMayStartTheNextRequest) {
    Outcome second;
    bool firstDone = false;
    // Calls `get` directly because this request needs its own callback, which runs inside the
    // drain. The second completion passes through the same queue, so the single `await` below
    // carries both requests.
    client.get(
        server->url("/echo?step=1"),
        [&](const HttpResponse&) {
            firstDone = true;
            fetch(server->url("/echo?step=2"), second);
        },
        [](const std::string& m) { FAIL() << m; });
    await(second);
    EXPECT_TRUE(firstDone);
    ASSERT_TRUE(second.response) << second.error.value_or("");
    EXPECT_EQ(second.response->body, "step=2");
}

TEST_F(CurlHttpClientTest, CancelledInFlightRequestNeverCallsBack) {
    Outcome cancelled, later;
    HttpClient::Id id = fetch(server->url("/slow?ms=100"), cancelled);
    client.cancel(id);
    // Asked for after the cancelled one and slower, so it finishes after it would have.
    fetch(server->url("/slow?ms=400"), later);
    await(later);
    EXPECT_TRUE(later.response) << later.error.value_or("");
    EXPECT_EQ(cancelled.calls, 0);
}

TEST_F(CurlHttpClientTest, CancelAfterTheAnswerIsQueuedStillWins) {
    Outcome out;
    HttpClient::Id id = fetch(server->url("/echo?q=1"), out);
    // Wait, without draining, until the worker has queued the completion.
    for (int i = 0; i < 1000 && queue.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A non-empty queue means that the completion is posted but has not run. The wait above gives
    // up after 1000 rounds of 5 ms, about five seconds.
    ASSERT_FALSE(queue.empty()) << "the completion was never queued";
    client.cancel(id);
    client.cancel(id);         // twice is harmless
    client.cancel(id + 1000);  // so is an id never given
    // `drain` counts the task that was queued: it still runs, but must call nothing for a
    // cancelled request.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(out.calls, 0);
}

TEST(CurlHttpClientLifetime, NoCallbackAfterDestruction) {
    ContentServer server;
    TaskQueue queue;
    int calls = 0;
    {
        CurlHttpClient client(queue);
        // Takes either a response or an error message, so it can stand as both callbacks and
        // counts whichever comes.
        auto count = [&calls](auto&&) { ++calls; };
        // One answered and queued before the client goes, two still on the wire.
        client.get(server.url("/echo?done=1"), count, count);
        for (int i = 0; i < 1000 && queue.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(queue.empty()) << "never answered";
        client.get(server.url("/slow?ms=2000"), count, count);
        client.get(server.url("/slow?ms=10"), count, count);
    }
    // The completion queued before the client was destroyed is still waiting and runs now, when it
    // must no longer call back.
    queue.drain();
    EXPECT_EQ(calls, 0);
}

// libcurl is not linked into the program: the client's worker loads it with the first request
// that needs the network, and nothing before that (a refused address included) loads it.
TEST(CurlHttpClientLifetime, LoadsLibcurlWithItsFirstRequestAndNotBefore) {
    auto loaded = [] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process. Such a handle
        // counts as a reference, so it is closed again to leave the state as it was found.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (lib) dlclose(lib);
        return lib != nullptr;
    };
    // Being loaded is a state of the whole process, so the checks below tell something only if the
    // library starts out absent.
    ASSERT_FALSE(loaded()) << "something linked libcurl into the test";
    ContentServer server;
    TaskQueue queue;
    CurlHttpClient client(queue);
    int answers = 0, errors = 0;
    client.get("ftp://example.com/", [&](auto&&) { ++answers; }, [&](auto&&) { ++errors; });
    ASSERT_TRUE(drainUntil(queue, [&] { return errors == 1; }));
    EXPECT_FALSE(loaded()) << "a refused address loaded libcurl";
    client.get(server.url("/echo?x=1"), [&](auto&&) { ++answers; }, [&](auto&&) { ++errors; });
    ASSERT_TRUE(drainUntil(queue, [&] { return answers == 1; }));
    EXPECT_TRUE(loaded());
}

TEST(CurlHttpClientLifetime, EndsWhileItsWorkerIsStillLoadingLibcurl) {
    ContentServer server;
    TaskQueue queue;
    int calls = 0;
    for (int i = 0; i < 3; ++i) {
        // The client ends with each pass, right after its request and without waiting, so how far
        // its worker has got is left to timing. The drain comes after all three are gone and must
        // deliver nothing.
        CurlHttpClient client(queue);
        client.get(server.url("/echo?soon=1"), [&](auto&&) { ++calls; }, [&](auto&&) { ++calls; });
    }
    queue.drain();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pelmo
