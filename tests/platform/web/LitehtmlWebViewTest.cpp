/*
 * Loads real pages over HTTP from a local content server into a web view and checks what it then
 * shows, links to and reports. The fixture writes its pages to a temporary folder once for the
 * suite, while each test gets a new queue, client, stage and view. Answers arrive only while the
 * task queue is drained, so a test starts a load, drains until the view is quiet, then reads its
 * title, links, requests or pixels. The last two tests use no fixture: one destroys views and
 * stages in awkward orders, the other loads the game's shipped pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "PictureBytes.h"
#include "platform/core/TaskQueue.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageStyle.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::ContentServer;
using test::drainUntil;

// Lines of 40 units from the top of the area, so that a test knows where each one lies.
const char* const FIRST_PAGE = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><title>  첫
   페이지 </title>
<script>document.title = "스크립트"; document.write("<p>스크립트가 쓴 글</p>");</script>
<style>body { margin: 0 } p { margin: 0; line-height: 40px; font-size: 20px }</style></head><body>
<p><a href="second.html">둘째로</a></p>
<p>오늘도 달콤한 하루</p>
<p><a href="javascript:go()">스크립트 링크</a></p>
<p><a href="sub/../second.html?from=first"><b>굵은</b> 링크</a></p>
</body></html>)html";
const char* const SECOND_PAGE = R"html(<html><head><title>둘째 페이지</title></head><body><p>여기는 둘째</p></body></html>)html";
// The first picture states no size, so the link under it can only find its final place once the
// picture has come. The second has a fixed size and names a file that is never written.
const char* const PICTURE_PAGE = R"html(<title>그림</title><body style="margin:0">
<img src="pictures/wide.png"><p style="margin:0;line-height:40px"><a href="second.html">아래 링크</a></p>
<img src="pictures/missing.png" width="10" height="10"></body>)html";

// With the linked sheets applied, p.a covers y 0 to 40, p.b 40 to 80 and div.c 80 to 110, with the
// body's background below. The boxes are empty, so their heights come from the sheets alone.
const char* const STYLED_PAGE = R"html(<title>스타일</title><link rel="stylesheet" href="css/page.css">
<link rel="stylesheet" href="css/missing.css"><style>p.b { background: #00ff00 }</style>
<body><p class="a"></p><p class="b"></p><div class="c"></div></body>)html";

// The web view with its stage, its client and a content server over a folder of fixture pages.
class LitehtmlWebViewTest : public ::testing::Test {
protected:
    // The root must be set before the first write, and each folder made before a file goes into
    // it, because an ofstream creates no folders and write() reports no failure.
    static void SetUpTestSuite() {
        temp = new test::TempDir;
        root = new fs::path(temp->path());
        write("first.html", FIRST_PAGE);
        write("second.html", SECOND_PAGE);
        write("pictures.html", PICTURE_PAGE);
        fs::create_directories(*root / "pictures");
        write("pictures/wide.png", test::pictureBytes("png", 200, 100, 0xff0000));
        write("styled.html", STYLED_PAGE);
        fs::create_directories(*root / "css");
        write("css/page.css",
              "@import \"more.css\";\n@import url( 'gone.css' );\nbody { margin: 0; background: #123456 }\np { margin: 0; height: 40px; "
              "background: #ff0000 }");
        write("css/more.css", "div.c { height: 30px; background: #0000ff }");
        server = new ContentServer(root->string());
        auto loaded = PageStyle::load(PELMO_ASSET_DIR);
        ASSERT_TRUE(loaded) << loaded.error();
        style = new std::shared_ptr<PageStyle>(loaded.value());
    }
    // The server goes before the folder it serves. If the style failed to load its pointer is
    // still null, and deleting null does nothing.
    static void TearDownTestSuite() {
        delete style;
        delete server;
        delete root;
        delete temp;
    }
    // Binary mode keeps the PNG's bytes unchanged. The temporary stream closes at the end of the
    // statement, so the file is complete before the server starts.
    static void write(const std::string& name, const std::string& text) { std::ofstream(*root / name, std::ios::binary) << text; }

    LitehtmlWebViewTest() {
        view.onComplete = [this](const std::string& t) { completed.push_back(t); };
        view.onError = [this](const std::string& m) { errors.push_back(m); };
    }

    // Both conditions are needed: a page stops loading and reports completion while its pictures
    // may still be on their way.
    bool settle() {
        return drainUntil(queue, [&] { return !view.loading() && view.resourcesLoading() == 0; });
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on after it.
    void loadAndSettle(const std::string& path) {
        view.load(server->url(path));
        ASSERT_TRUE(settle()) << "the load of " << path << " never finished";
    }

    // Runs the queue until a request slower than the ones a test dropped has finished, so that a
    // dropped load that still called back would have done so by then.
    void outlast(const std::string& path) {
        // Success and failure both count as done, since only the time that passes matters. The
        // request goes to curl directly, beside the client the view uses, but its callbacks run
        // from the same queue.
        bool done = false;
        curl.get(
            server->url(path), [&](const HttpResponse&) { done = true; }, [&](const std::string&) { done = true; });
        ASSERT_TRUE(drainUntil(queue, [&] { return done; }));
    }

    // A tap at a point of the view's area.
    void tap(double x, double y) {
        // Turns a point of the area into stage units: with the area at (80, 283), tap(10, 20)
        // presses and releases at (90, 303).
        const Point p{view.area().x + x, view.area().y + y};
        stage.pointerPress(p);
        stage.pointerRelease(p);
    }

    static test::TempDir* temp;
    static fs::path* root;
    static ContentServer* server;
    static std::shared_ptr<PageStyle>* style;
    // The order of these members matters, as they are destroyed in reverse: the view goes before
    // the stage it is attached to and the client it loads with, and the clients go before the
    // queue.
    TaskQueue queue;
    CurlHttpClient curl{queue};
    RecordingHttpClient http{queue, &curl};
    Stage stage;
    LitehtmlWebView view{http, *style};
    std::vector<std::string> completed;
    std::vector<std::string> errors;
};

test::TempDir* LitehtmlWebViewTest::temp = nullptr;
fs::path* LitehtmlWebViewTest::root = nullptr;
ContentServer* LitehtmlWebViewTest::server = nullptr;
std::shared_ptr<PageStyle>* LitehtmlWebViewTest::style = nullptr;

TEST_F(LitehtmlWebViewTest, LoadCompletesWithTheDocumentsTitleAndRunsNoScript) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    // The title in the markup has spaces around it and a line break inside; it is reported
    // trimmed, with the inner run as one space.
    EXPECT_EQ(completed, std::vector<std::string>{"첫 페이지"});
    // The message is evaluated only when the expectation fails, so errors[0] is never read from an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(view.title(), "첫 페이지");
    EXPECT_EQ(view.location(), server->url("/first.html"));
    EXPECT_TRUE(view.hasPage());
    // What a script would have written is not there: the fourth line is still the bold link.
    EXPECT_EQ(view.linkAt({10, 140}), server->url("/second.html?from=first"));
}

TEST_F(LitehtmlWebViewTest, FailedRequestsAreLoadErrorsAndEveryAnswerIsAPage) {
    struct Failure {
        std::string url;
        std::string message;
        HttpOptions options;
    };
    // A limit of 200 ms against an answer that takes 3000 ms makes the timeout certain without a
    // long wait.
    HttpOptions quick;
    quick.totalTimeoutMs = 200;
    const Failure failures[] = {
        {"http://127.0.0.1:1/", "Couldn't connect to server", {}},
        {"file:///etc/passwd", "only http and https", {}},
        {server->url("/slow?ms=3000"), "Timeout was reached", quick},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.url);
        // The options are given at construction, so each case needs a view of its own.
        LitehtmlWebView v(http, *style, nullptr, c.options);
        std::vector<std::string> got;
        v.onError = [&](const std::string& m) { got.push_back(m); };
        v.onComplete = [&](const std::string&) { got.push_back("completed"); };
        v.load(c.url);
        ASSERT_TRUE(drainUntil(queue, [&] { return !v.loading(); }));
        // Both callbacks append to the same vector, so a size of one rules out a second report of
        // either kind; the searches below then show that it was the error.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NE(got[0].find(c.message), std::string::npos) << got[0];
        EXPECT_NE(got[0].find(c.url), std::string::npos) << got[0];
        EXPECT_EQ(v.title(), "");
    }

    // A server's answer, whatever its status, is a page with the title it has (none here), as
    // in a browser; the game judges it by that title.
    for (const char* path : {"/status/404", "/status/500", "/status/204", "/missing.html"}) {
        SCOPED_TRACE(path);
        // Cleared on each pass so that the count below belongs to this path alone.
        completed.clear();
        loadAndSettle(path);
        ASSERT_EQ(completed.size(), 1u);
        EXPECT_EQ(completed[0], view.title());
        EXPECT_TRUE(view.hasPage());
    }
    // Holds the completion of the last path in the loop, so "/missing.html" has to stay at the end
    // of that list.
    EXPECT_EQ(completed[0], "404 Not Found");  // the content server's own 404 page
    EXPECT_TRUE(errors.empty()) << errors[0];
}

// Three loads are started and only the last may report: the first is stopped, the second replaced
// while it is pending.
TEST_F(LitehtmlWebViewTest, StopAndANewLoadDropThePendingOne) {
    view.load(server->url("/slow?ms=150"));
    view.stop();
    EXPECT_FALSE(view.loading());
    view.load(server->url("/slow?ms=100"));
    loadAndSettle("/second.html");
    // 300 ms is longer than the 150 and 100 ms of the dropped requests, so their answers would
    // have come by now.
    outlast("/slow?ms=300");
    EXPECT_EQ(completed, std::vector<std::string>{"둘째 페이지"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(LitehtmlWebViewTest, TakesItsAreaOnTopOfTheStage) {
    // Something must already be on the stage, or being on top would prove nothing.
    stage.addChild(std::make_unique<Container>());
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");

    Container* r = view.root();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "webView");
    EXPECT_EQ(stage.childAt(stage.numChildren() - 1), r);
    EXPECT_TRUE(r->visible);
    EXPECT_EQ(r->x, 80);
    EXPECT_EQ(r->y, 283);
    // The root's first child is a shape whose box has the size of the area.
    auto* canvas = dynamic_cast<Shape*>(r->childAt(0));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->boxWidth, 480);
    EXPECT_EQ(canvas->boxHeight, 400);
    const PixelOverlay* picture = view.picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 480);
    EXPECT_EQ(picture->height, 400);
    EXPECT_EQ(picture->dest.x, 80);

    // The game adds a screen later; the view floats back over it on the next frame.
    stage.addChild(std::make_unique<Container>());
    stage.tick();
    EXPECT_EQ(stage.childAt(stage.numChildren() - 1), r);
    // Presses on the page do not reach what lies beneath it.
    EXPECT_EQ(stage.targetAt({100, 650}), r);

    // A second view opened later is above the first, and they keep that order over the game's screens.
    LitehtmlWebView second(http, *style);
    second.attach(stage);
    stage.addChild(std::make_unique<Container>());
    // Several frames, because two views that each moved to the top on every tick could trade
    // places from one frame to the next.
    for (int i = 0; i < 3; ++i) {
        stage.tick();
        EXPECT_EQ(stage.childAt(stage.numChildren() - 1), second.root());
        EXPECT_EQ(stage.childAt(stage.numChildren() - 2), r);
    }
}

TEST_F(LitehtmlWebViewTest, AnAreaOffTheStageShowsNothing) {
    view.attach(stage);
    loadAndSettle("/first.html");
    struct Case {
        Rect area;
        bool visible;
    };
    // The edge lies between -400 and -399: at -400 the area ends exactly at the stage's top and
    // nothing shows, at -399 one row remains. The visible cases that follow hidden ones check that
    // the view comes back.
    const Case cases[] = {
        {{80, -1000, 480, 400}, false},    {{80, -400, 480, 400}, false}, {{80, -399, 480, 400}, true},
        {{-3000, -3000, 480, 400}, false}, {{80, 283, 480, 400}, true},   {{80, 283, 0, 400}, false},
    };
    for (const auto& c : cases) {
        view.setArea(c.area);
        EXPECT_EQ(view.root()->visible, c.visible) << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height;
        EXPECT_EQ(view.picture() != nullptr, c.visible);
        // The area is kept as it was asked for, even while the view is hidden.
        EXPECT_EQ(view.area().y, c.area.y);
    }
    view.setArea({80, -1000, 480, 400});
    EXPECT_NE(stage.targetAt({100, 10}), view.root());
}

TEST_F(LitehtmlWebViewTest, ALinkTapAsksTheListenerAndFollowsUnlessPrevented) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    // Forgets the request of the first load, so that what is taken later comes from the taps.
    http.takeRequests();
    std::vector<std::string> asked;
    bool prevent = true;
    view.onLocationChanging = [&](LocationChange& c) {
        asked.push_back(c.url);
        if (prevent) c.preventDefault();
    };

    tap(10, 20);  // on "둘째로", resolved against the page
    EXPECT_EQ(asked, std::vector<std::string>{server->url("/second.html")});
    EXPECT_TRUE(http.takeRequests().empty()) << "a prevented change still loaded";
    EXPECT_EQ(view.location(), server->url("/first.html"));

    // Press on the link, release elsewhere: no tap. Plain text, the line beside a link and a
    // script's link are no links.
    stage.pointerPress({90, 303});
    // The press is at (10, 20) of the area, on the first line's link; the release is at (10, 60),
    // on the plain second line.
    stage.pointerRelease({90, 343});
    tap(10, 60);
    tap(400, 20);
    tap(10, 100);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(view.linkAt({10, 100}), "");

    prevent = false;
    tap(10, 140);  // inside the <b> of the fourth line's link
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], server->url("/second.html?from=first"));
    // Read before the queue is drained: the tap itself starts the load, and the location changes
    // at once, without waiting for the answer.
    EXPECT_EQ(http.takeRequests(), std::vector<std::string>{server->url("/second.html?from=first")});
    EXPECT_EQ(view.location(), server->url("/second.html?from=first"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(completed.back(), "둘째 페이지");
    // The second page has no links, so the first page's link must be gone from this point.
    EXPECT_EQ(view.linkAt({10, 20}), "");
}

TEST_F(LitehtmlWebViewTest, PicturesAreFetchedThroughTheClientAndLayTheirPageOutAgain) {
    view.attach(stage);
    view.setArea({0, 0, 480, 400});
    view.load(server->url("/pictures.html"));
    // Waits for the page alone, not for settle(), to look at the layout while the pictures are
    // still pending.
    ASSERT_TRUE(drainUntil(queue, [&] { return !view.loading(); }));
    ASSERT_EQ(completed, std::vector<std::string>{"그림"});
    // Before its picture comes, the link is near the top.
    EXPECT_EQ(view.linkAt({10, 120}), "");
    ASSERT_TRUE(settle());
    // The page comes first, then its pictures in the order in which it names them.
    EXPECT_EQ(http.takeRequests(), (std::vector<std::string>{server->url("/pictures.html"), server->url("/pictures/wide.png"),
                                                             server->url("/pictures/missing.png")}));
    // The picture is 100 high: the link is below it now. The missing one is no error.
    EXPECT_EQ(view.linkAt({10, 20}), "");
    EXPECT_EQ(view.linkAt({10, 120}), server->url("/second.html"));
    EXPECT_TRUE(errors.empty());

    // Stop drops the loads of the pictures too.
    view.load(server->url("/pictures.html"));
    ASSERT_TRUE(drainUntil(queue, [&] { return !view.loading(); }));
    // Both pictures are requested anew, though the same view has just shown this page.
    EXPECT_EQ(view.resourcesLoading(), 2);
    view.stop();
    EXPECT_EQ(view.resourcesLoading(), 0);
}

TEST_F(LitehtmlWebViewTest, LinkedAndImportedStylesheetsApplyWhereThePageNamesThem) {
    view.attach(stage);
    view.setArea({0, 0, 200, 300});
    loadAndSettle("/styled.html");
    EXPECT_EQ(completed, std::vector<std::string>{"스타일"});
    EXPECT_TRUE(errors.empty());
    std::vector<std::string> asked = http.takeRequests();
    // The page's own request is first; the order of the sheets is not part of the test, so the
    // rest is sorted to match the alphabetical list below.
    std::sort(asked.begin() + 1, asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{server->url("/styled.html"), server->url("/css/gone.css"), server->url("/css/missing.css"),
                                               server->url("/css/more.css"), server->url("/css/page.css")}));
    const PixelOverlay* picture = view.picture();
    ASSERT_NE(picture, nullptr);
    // The stride is applied before the cast to 32-bit words, and only then is x counted in pixels.
    // The mask drops the top byte and leaves 0xRRGGBB.
    auto colour = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(picture->pixels + y * picture->stride)[x] & 0xffffff; };
    EXPECT_EQ(colour(10, 20), 0xff0000u);   // from the linked sheet
    EXPECT_EQ(colour(10, 60), 0x00ff00u);   // the page's own rule after the link wins
    EXPECT_EQ(colour(10, 95), 0x0000ffu);   // imported, relative to the sheet that imports it
    EXPECT_EQ(colour(10, 200), 0x123456u);  // the body's background
    EXPECT_EQ(view.title(), "스타일");
}

TEST_F(LitehtmlWebViewTest, ReleaseDropsTheViewAndItsPendingLoad) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    // This count includes the view's root, which release() has to take off the stage.
    int before = stage.numChildren();
    view.load(server->url("/slow?ms=100"));
    view.release();
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(stage.numChildren(), before - 1);
    EXPECT_EQ(view.title(), "");
    EXPECT_EQ(view.location(), "");
    EXPECT_FALSE(view.loading());
    EXPECT_FALSE(view.hasPage());
    outlast("/slow?ms=300");
    // The one completion is that of the first page; the slow load dropped by release() added none,
    // though it was given time to answer.
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LitehtmlWebViewTest, DetachKeepsThePageForTheNextAttach) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    view.detach();
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(view.picture(), nullptr);
    EXPECT_EQ(stage.numChildren(), 0);
    view.attach(stage);
    // No setArea() since the attach: the area is remembered while the view is detached.
    EXPECT_EQ(view.root()->y, 283);
    EXPECT_NE(view.picture(), nullptr);
    EXPECT_EQ(view.linkAt({10, 20}), server->url("/second.html"));
}

// A point of the view's area on a link, found by looking; the shipped pages are not ours to measure.
std::optional<Point> someLink(const LitehtmlWebView& view) {
    // Steps of 4 down and 8 across are enough for a link at least that large. The point returned
    // is relative to the area, which must have a size before this is called.
    for (double y = 2; y < view.area().height; y += 4)
        for (double x = 2; x < view.area().width; x += 8)
            if (!view.linkAt({x, y}).empty()) return Point{x, y};
    return std::nullopt;
}

TEST(LitehtmlWebViewLifetime, ListenersMayDestroyTheViewAndTheStageMayGoFirst) {
    ContentServer server;
    TaskQueue queue;
    CurlHttpClient http(queue);
    Stage stage;
    auto style = PageStyle::load(PELMO_ASSET_DIR);
    ASSERT_TRUE(style) << style.error();
    auto view = std::make_unique<LitehtmlWebView>(http, style.value());
    view->attach(stage);
    // With the area at the stage's origin, a point from someLink() can be passed to the stage
    // unchanged.
    view->setArea({0, 0, 640, 960});
    bool completed = false;
    // The listener destroys the view that is calling it. It captures locals by reference, which
    // outlive the view, and reads the title after the reset, so the string must not live in the
    // view.
    view->onComplete = [&](const std::string& title) {
        completed = true;
        view.reset();
        EXPECT_FALSE(title.empty());
    };
    view->load(server.url("/prof/index_ver3.php"));
    // Waits on the flag, because the pointer to the view is null once the listener has run.
    ASSERT_TRUE(drainUntil(queue, [&] { return completed; }));
    EXPECT_EQ(stage.numChildren(), 0);

    // Destroyed from inside its own link tap.
    view = std::make_unique<LitehtmlWebView>(http, style.value());
    view->attach(stage);
    view->setArea({0, 0, 640, 960});
    view->onComplete = [&](const std::string&) { completed = true; };
    completed = false;
    view->load(server.url("/prof/index_ver3.php"));
    ASSERT_TRUE(drainUntil(queue, [&] { return completed; }));
    bool asked = false;
    // Here the view goes away while the stage is still handing out the release of the pointer.
    view->onLocationChanging = [&](LocationChange&) {
        asked = true;
        view.reset();
    };
    std::optional<Point> link = someLink(*view);
    ASSERT_TRUE(link);
    stage.pointerPress(*link);
    stage.pointerRelease(*link);
    EXPECT_TRUE(asked);
    EXPECT_EQ(view, nullptr);

    // The game clears the stage itself, then drops the view: its frame handler must be gone too.
    view = std::make_unique<LitehtmlWebView>(http);
    view->attach(stage);
    stage.removeAllChildren();
    EXPECT_EQ(view->root(), nullptr);
    view.reset();
    // A frame handler left on the stage would now run for a destroyed view.
    stage.tick();

    // On the heap, so that the stage can be destroyed while the view is still attached to it.
    auto other = std::make_unique<Stage>();
    view = std::make_unique<LitehtmlWebView>(http);
    view->attach(*other);
    other.reset();
    EXPECT_EQ(view->root(), nullptr);
    // Setting an area must still work after the stage has gone.
    view->setArea({1, 2, 3, 4});
    view.reset();
}

TEST(LitehtmlWebViewContent, TheGamesPagesPassThePageTestAndLinkToTheServer) {
    ContentServer server;
    TaskQueue queue;
    CurlHttpClient http(queue);
    auto style = PageStyle::load(PELMO_ASSET_DIR);
    ASSERT_TRUE(style) << style.error();
    for (std::string path :
         {"/app_cm/300x250_disp_ver2.php?app_id=3&d_h=960&d_w=640&v_no=1.0.0&airVer=3&xram=17", "/prof/index_ver3.php"}) {
        SCOPED_TRACE(path);
        LitehtmlWebView view(http, style.value());
        // The view is never attached here; an area is enough for the page to be laid out and its
        // links found.
        view.setArea({80, 283, 480, 400});
        std::string title, error;
        view.onComplete = [&](const std::string& t) { title = t; };
        view.onError = [&](const std::string& m) { error = m; };
        view.load(server.url(path));
        ASSERT_TRUE(drainUntil(queue, [&] { return !view.loading() && view.resourcesLoading() == 0; }));
        ASSERT_EQ(error, "");
        EXPECT_FALSE(title.empty());
        // Texts that would mark the title as that of an error page; none of them may occur in it.
        for (const char* bad : {"404", "Not", "ページが"}) EXPECT_EQ(title.find(bad), std::string::npos) << title;
        std::optional<Point> link = someLink(view);
        ASSERT_TRUE(link);
        // rfind() with position 0 matches only at the start, so this checks that the link begins
        // with the server's address.
        EXPECT_EQ(view.linkAt(*link).rfind(server.url("/"), 0), 0u) << view.linkAt(*link);
    }
}

}  // namespace
}  // namespace pelmo
