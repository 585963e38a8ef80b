#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/core/Random.h"
#include "platform/core/TaskQueue.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/store/MemoryStore.h"
#include "report/MyDB.h"
#include "support/ContentServer.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::ContentServer;
using test::GameHarness;
using test::TempFolder;
using Requests = std::vector<std::string>;

// The client on its own: a record in memory, and requests recorded and passed to a real client
// (or, offline, failed).
struct Client {
    explicit Client(bool online = false) {
        if (online) curl = std::make_unique<CurlHttpClient>(queue);
        http = std::make_unique<RecordingHttpClient>(queue, curl.get());
    }
    MyDB::Link link() { return {*http, random, alive}; }
    // Runs the completions of every request sent so far.
    void settle() {
        test::drainUntil(queue, [&] { return http->inFlight() == 0; });
        queue.drain();
    }

    TaskQueue queue;
    std::unique_ptr<CurlHttpClient> curl;
    std::unique_ptr<RecordingHttpClient> http;
    SeededRandom random{7};
    MemoryStore so;
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);
};

// "…?ram=123&a=1" → "…?ram=R&a=1", with ram checked to lie in 1 to 99999.
std::string withoutRam(const std::string& url) {
    static const std::regex RAM("ram=([0-9]+)");
    std::smatch m;
    if (!std::regex_search(url, m, RAM)) return url + " (no ram)";
    const int ram = std::stoi(m[1]);
    EXPECT_GE(ram, 1);
    EXPECT_LE(ram, 99999);
    return std::regex_replace(url, RAM, "ram=R");
}

TEST(MyDB, RecordOperationsSendTheirKeysInOrderWithSafeValues) {
    Client c;
    c.so.set("kiroku", 12.5);
    c.so.set("total", 1e21);
    c.so.set("unic_id", std::string("a b&c=d/한"));
    c.so.set("bouei", std::int32_t(7));
    // conbo never saved
    using Op = void (*)(const MyDB::Link&, const std::string&, const std::string&, KeyValueStore&);
    struct Case {
        Op op;
        const char* address;
    } cases[] = {
        {MyDB::_regist_kiroku, "http://srv.test/ver1/pelmo_regist_kiroku.php?ram=R&kiroku=12.5&total=1e%2B21"},
        {MyDB::_update_kiroku,
         "http://srv.test/ver1/pelmo_update_kiroku.php?ram=R&kiroku=12.5&total=1e%2B21&unic_id=a%20b%26c%3Dd%2F%ED%95%9C"},
        {MyDB::_update_total, "http://srv.test/ver1/pelmo_update_total.php?ram=R&total=1e%2B21&unic_id=a%20b%26c%3Dd%2F%ED%95%9C"},
        {MyDB::_regist_conbo, "http://srv.test/ver1/pelmo_regist_conbo.php?ram=R&kiroku=undefined"},
        {MyDB::_update_conbo, "http://srv.test/ver1/pelmo_update_conbo.php?ram=R&conbo=undefined&unic_id=a%20b%26c%3Dd%2F%ED%95%9C"},
        {MyDB::_regist_bouei, "http://srv.test/ver1/pelmo_regist_bouei.php?ram=R&bouei=7"},
        {MyDB::_update_bouei, "http://srv.test/ver1/pelmo_update_bouei.php?ram=R&bouei=7&unic_id=a%20b%26c%3Dd%2F%ED%95%9C"},
    };
    for (const Case& k : cases) {
        k.op(c.link(), "srv.test", "pelmo", c.so);
        const Requests sent = c.http->takeRequests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(withoutRam(sent[0]), k.address);
    }
    // Offline, every one of them fails: nothing is saved.
    const int flushes = c.so.flushCount();
    c.settle();
    EXPECT_EQ(c.so.flushCount(), flushes);
    EXPECT_FALSE(c.so.get("kiroku_db"));
    EXPECT_FALSE(c.so.get("bouei_db"));
}

TEST(MyDB, AnsweredRecordOperationsKeepThePlayersIdAndTheAcknowledgedValues) {
    TempFolder root;
    std::filesystem::create_directories(root.path() + "/ver1");
    std::ofstream(root.path() + "/ver1/pelmo_regist_kiroku.php") << "rank=3&unic_id=ab%20c+d&x=1";
    std::ofstream(root.path() + "/ver1/pelmo_update_conbo.php") << "ok";
    ContentServer server(root.path());
    const std::string domain = "127.0.0.1:" + std::to_string(server.port());
    Client c(true);
    c.so.set("kiroku", 40.0);
    c.so.set("total", 900.0);
    c.so.set("conbo_db", 5.0);  // conbo never saved: its acknowledged copy goes too
    MyDB::_regist_kiroku(c.link(), domain, "pelmo", c.so);
    MyDB::_update_conbo(c.link(), domain, "pelmo", c.so);
    c.settle();
    EXPECT_EQ(c.so.flushedValue("unic_id"), StoreValue(std::string("ab c d")));
    EXPECT_EQ(c.so.flushedValue("kiroku_db"), StoreValue(40.0));
    EXPECT_EQ(c.so.flushedValue("total_db"), StoreValue(900.0));
    EXPECT_FALSE(c.so.get("conbo_db"));
}

TEST(MyDB, AnAnswerAfterTheRecordHasGoneWritesNothing) {
    ContentServer server;
    Client c(true);
    MyDB::_install(c.link(), "127.0.0.1:" + std::to_string(server.port()), "pelmo", c.so, 2);
    c.alive.reset();
    c.settle();
    EXPECT_FALSE(c.so.get("install"));
}

// --- The install report in the game -------------------------------------------------------------

GameHarness::Options reporting(const std::string& domain, const std::string& device = "desktop") {
    GameHarness::Options o;
    o.network = true;
    o.domain = domain;
    o.device = device;
    return o;
}

std::string installAddress(const std::string& domain, int os) {
    return "http://" + domain + "/install/pelmo_install.php?ram=R&os=" + std::to_string(os);
}

// The reports the game sent since the last look (the full-screen web ad's page, which the first
// start of the game screen asks for too, left out).
Requests sent(GameHarness& h) {
    Requests out;
    for (const std::string& r : h.platform().requestLog().takeRequests())
        if (r.find("/app_cm/") == std::string::npos) out.push_back(withoutRam(r));
    return out;
}

// A loopback port that nobody listens on any more.
std::string closedDomain() {
    int port = 0;
    {
        ContentServer gone;
        port = gone.port();
    }
    return "127.0.0.1:" + std::to_string(port);
}

TEST(InstallReport, WithTheServerDownItIsSentAgainAtEachStartOfTheGameScreen) {
    const std::string domain = closedDomain();
    GameHarness h(reporting(domain));
    h.frames(12);
    EXPECT_EQ(sent(h), Requests{installAddress(domain, 2)});
    h.frames(5);
    EXPECT_FALSE(h.main().state.so.get("install"));
    // Not from the shop; again when the game screen starts once more.
    h.main().toShop();
    h.frames(12);
    EXPECT_EQ(sent(h), Requests{});
    h.main().toGame();
    h.frames(12);
    EXPECT_EQ(sent(h), Requests{installAddress(domain, 2)});
    // And at the next launch.
    h.restart();
    h.frames(12);
    EXPECT_EQ(sent(h), Requests{installAddress(domain, 2)});
    EXPECT_FALSE(h.main().state.so.get("install"));
}

TEST(InstallReport, AnyAnswerCountsAnErrorPageTooAndThenNoReportGoesOut) {
    TempFolder empty;
    ContentServer notFound(empty.path());  // answers 404 to the install script
    ContentServer pages;                   // the real install page
    for (ContentServer* server : {&notFound, &pages}) {
        const std::string domain = "127.0.0.1:" + std::to_string(server->port());
        GameHarness h(reporting(domain));
        h.frames(12);
        EXPECT_EQ(sent(h), Requests{installAddress(domain, 2)});
        h.frames(2);
        EXPECT_EQ(h.main().state.so.get("install"), StoreValue(std::int32_t(1)));
        h.main().toShop();
        h.frames(12);
        h.main().toGame();
        h.frames(12);
        // Flushed with the answer: a restart without any other save still has it.
        h.restart();
        h.frames(12);
        EXPECT_EQ(sent(h), Requests{});
        EXPECT_EQ(h.main().state.so.get("install"), StoreValue(std::int32_t(1)));
    }
}

TEST(InstallReport, TheOsNumberIsOneOnIosAndTwoElsewhere) {
    const std::string domain = closedDomain();
    for (const auto& [device, os] : {std::pair{"ios", 1}, {"android", 2}, {"desktop", 2}}) {
        SCOPED_TRACE(device);
        GameHarness h(reporting(domain, device));
        h.frames(12);
        EXPECT_EQ(sent(h), Requests{installAddress(domain, os)});
    }
}

}  // namespace
}  // namespace pelmo
