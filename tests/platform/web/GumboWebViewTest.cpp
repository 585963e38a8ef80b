/*
 * Loads small pages from a local content server into a GumboWebView and checks what it reports,
 * draws and does when tapped. Requests pass from the view through a recording client to curl, and
 * loads finish while the shared task queue is drained, so a test starts a load, drains until the
 * view is idle and then reads the callback logs, the page and the stage. Fixture tests share one
 * server and folder but have their own queue, stage and view; the last two tests build everything
 * themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/TaskQueue.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/display/TextField.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/RecordingHttpClient.h"
#include "platform/web/GumboWebView.h"
#include "support/ContentServer.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::ContentServer;
using test::drainUntil;

// The script text must stay out of the page, and the javascript link must end up as plain text.
// That leaves four blocks, which tests address by index: heading 0, paragraph 1, link 2, script
// link 3.
const char* const FIRST_PAGE = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><title>첫 페이지</title>
<script>var x = "스크립트";</script></head><body>
<h1>초콜릿 공장</h1>
<p>오늘도 달콤한 하루</p>
<p><a href="second.html">둘째로</a></p>
<p><a href="javascript:go()">스크립트 링크</a></p>
</body></html>)html";
const char* const SECOND_PAGE = R"html(<html><head><title>둘째 페이지</title></head><body><p>여기는 둘째</p></body></html>)html";

// The web view with its stage, its client and a content server over a folder of fixture pages.
class GumboWebViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // root is set before the first write, which builds its paths from it, and the server comes
        // last, when the pages exist.
        temp = new test::TempDir;
        root = new fs::path(temp->path());
        write("first.html", FIRST_PAGE);
        write("second.html", SECOND_PAGE);
        std::string longText = "<title>긴 글</title><p>";
        // Numbering the words makes the paragraph differ all along its length, so a skipped or
        // repeated line breaks the prefix check in the wrapping test.
        for (int i = 0; i < 60; ++i) longText += "초콜릿 word" + std::to_string(i) + " ";
        write("long.html", longText + "</p>");
        server = new ContentServer(root->string());
    }
    static void TearDownTestSuite() {
        delete server;
        delete root;
        delete temp;
    }
    static void write(const std::string& name, const std::string& text) { std::ofstream(*root / name) << text; }

    GumboWebViewTest() {
        view.onComplete = [this](const std::string& t) { completed.push_back(t); };
        view.onError = [this](const std::string& m) { errors.push_back(m); };
    }

    bool settle() {
        return drainUntil(queue, [&] { return !view.loading(); });
    }
    void loadAndSettle(const std::string& path) {
        view.load(server->url(path));
        ASSERT_TRUE(settle()) << "the load of " << path << " never finished";
    }

    // Runs the queue until a request slower than the ones a test dropped has finished, so that a
    // dropped load that still called back would have done so by then.
    void outlast(const std::string& path) {
        // Failure counts as finished too, since only the elapsed time matters. Going straight to
        // curl keeps this request out of the recording client's log.
        bool done = false;
        curl.get(
            server->url(path), [&](const HttpResponse&) { done = true; }, [&](const std::string&) { done = true; });
        ASSERT_TRUE(drainUntil(queue, [&] { return done; }));
    }

    // Text fields directly under the view's root, in child order; the cast filters out the
    // background shape. Without a root the list is empty. The pointers are borrowed from the
    // children.
    std::vector<TextField*> fields() const {
        std::vector<TextField*> out;
        if (Container* r = view.root())
            for (auto& c : r->children())
                if (auto* f = dynamic_cast<TextField*>(c.get())) out.push_back(f);
        return out;
    }
    TextField* fieldWithText(const std::string& text) const {
        for (TextField* f : fields())
            if (f->text() == text) return f;
        return nullptr;
    }
    void tap(const DisplayObject& o) {
        // Taken before the press, because handling the tap may replace or destroy the object.
        const Point p = o.boundsIn(nullptr).centre();
        stage.pointerPress(p);
        stage.pointerRelease(p);
    }

    static test::TempDir* temp;
    static fs::path* root;
    static ContentServer* server;
    // Declaration order is construction order: curl needs the queue, http needs both, and view
    // needs http. Destruction runs the other way, so the view goes before the clients and the
    // queue.
    TaskQueue queue;
    CurlHttpClient curl{queue};
    RecordingHttpClient http{queue, &curl};
    Stage stage;
    GumboWebView view{http};
    std::vector<std::string> completed;
    std::vector<std::string> errors;
};

test::TempDir* GumboWebViewTest::temp = nullptr;
fs::path* GumboWebViewTest::root = nullptr;
ContentServer* GumboWebViewTest::server = nullptr;

TEST_F(GumboWebViewTest, LoadCompletesWithTitleTextAndResolvedLinks) {
    loadAndSettle("/first.html");
    EXPECT_EQ(completed, std::vector<std::string>{"첫 페이지"});
    // The streamed message is evaluated only when the expectation fails, so errors[0] is not read
    // from an empty list.
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(view.title(), "첫 페이지");
    EXPECT_EQ(view.location(), server->url("/first.html"));
    EXPECT_EQ(view.page().text(), "초콜릿 공장\n오늘도 달콤한 하루\n둘째로\n스크립트 링크");
    EXPECT_EQ(view.page().blocks[2].link, server->url("/second.html"));
    EXPECT_EQ(view.page().blocks[3].link, "");
}

TEST_F(GumboWebViewTest, AnswersOtherThan2xxAndTransportFailuresAreLoadErrors) {
    struct Case {
        std::string url;
        std::string message;
    };
    // Covers error answers, a refused connection and a scheme turned down. The expected text need
    // only be part of the message, which must also name the address.
    const Case cases[] = {
        {server->url("/missing.html"), "answered HTTP 404"},   {server->url("/status/500"), "answered HTTP 500"},
        {server->url("/status/302"), "answered HTTP 302"},  // a redirect with no Location
        {"http://127.0.0.1:1/", "Couldn't connect to server"}, {"file:///etc/passwd", "only http and https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        errors.clear();
        view.load(c.url);
        ASSERT_TRUE(settle());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.url), std::string::npos) << errors[0];
    }
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(view.title(), "");
}

TEST_F(GumboWebViewTest, StopAndANewLoadDropThePendingOne) {
    // The first load is ended by stop, the second by being replaced. They would answer after about
    // 150 and 100 ms, so the 300 ms request in outlast finishes later than both.
    view.load(server->url("/slow?ms=150"));
    view.stop();
    EXPECT_FALSE(view.loading());
    view.load(server->url("/slow?ms=100"));
    loadAndSettle("/second.html");
    outlast("/slow?ms=300");
    EXPECT_EQ(completed, std::vector<std::string>{"둘째 페이지"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(GumboWebViewTest, DrawsThePageInItsAreaOnTopOfTheStage) {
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
    auto* background = dynamic_cast<Shape*>(r->childAt(0));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->boxWidth, 480);
    EXPECT_EQ(background->boxHeight, 400);

    std::vector<std::string> texts;
    for (TextField* f : fields()) {
        texts.push_back(f->text());
        // Only the link with a usable address is coloured and takes the pointer; the javascript
        // link is drawn as ordinary text.
        bool isLink = f->text() == "둘째로";
        EXPECT_EQ(f->textStyle().color, isLink ? GumboWebView::LINK_COLOR : GumboWebView::TEXT_COLOR) << f->text();
        EXPECT_EQ(f->mouseEnabled, isLink) << f->text();
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"초콜릿 공장", "오늘도 달콤한 하루", "둘째로", "스크립트 링크"}));

    // The game adds a screen later; the view floats back over it on the next frame.
    stage.addChild(std::make_unique<Container>());
    stage.tick();
    EXPECT_EQ(stage.childAt(stage.numChildren() - 1), r);
    // Presses on the page do not reach what lies beneath it.
    EXPECT_EQ(stage.targetAt({100, 650}), r);
}

TEST_F(GumboWebViewTest, LongTextWrapsAndIsCutAtTheAreaBottom) {
    view.attach(stage);
    view.setArea({0, 0, 300, 200});
    loadAndSettle("/long.html");
    std::vector<TextField*> lines = fields();
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (TextField* f : lines) {
        EXPECT_LE(f->y + f->boxHeight, 200) << f->text();
        EXPECT_LE(f->x + f->boxWidth, 300) << f->text();
        // A line break swallows the space it falls on, so lines have no space at either end, and
        // joining them with one space restores the source text.
        EXPECT_EQ(f->text().front() == ' ' || f->text().back() == ' ', false) << '"' << f->text() << '"';
        joined += (joined.empty() ? "" : " ") + f->text();
    }
    // What shows is the start of the paragraph, word for word.
    EXPECT_EQ(view.page().blocks[0].text.rfind(joined, 0), 0u) << joined;
    EXPECT_LT(joined.size(), view.page().blocks[0].text.size());

    // A taller area shows more of it.
    view.setArea({0, 0, 300, 600});
    EXPECT_GT(fields().size(), lines.size());
}

TEST_F(GumboWebViewTest, AnAreaOffTheStageShowsNothing) {
    view.attach(stage);
    loadAndSettle("/first.html");
    struct Case {
        Rect area;
        bool visible;
    };
    // Edges count as off: y -400 with height 400 ends at 0 and shows no row, while -399 leaves one
    // row showing. An area without width is hidden even when placed on the stage.
    const Case cases[] = {
        {{80, -1000, 480, 400}, false},    {{80, -400, 480, 400}, false}, {{80, -399, 480, 400}, true},
        {{-3000, -3000, 480, 400}, false}, {{80, 283, 480, 400}, true},   {{80, 283, 0, 400}, false},
    };
    for (const auto& c : cases) {
        view.setArea(c.area);
        EXPECT_EQ(view.root()->visible, c.visible) << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height;
        EXPECT_EQ(view.area().y, c.area.y);
    }
    view.setArea({80, -1000, 480, 400});
    EXPECT_NE(stage.targetAt({100, 10}), view.root());
}

TEST_F(GumboWebViewTest, ALinkTapAsksTheListenerAndFollowsUnlessPrevented) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    // Empties the log of the first load's request, so that the checks below see just what the taps
    // cause.
    http.takeRequests();
    std::vector<std::string> asked;
    bool prevent = true;
    // The listener is asked before any request is made. Preventing the change leaves the address
    // and the page as they were, so link stays usable for the later taps.
    view.onLocationChanging = [&](LocationChange& c) {
        asked.push_back(c.url);
        if (prevent) c.preventDefault();
    };

    TextField* link = fieldWithText("둘째로");
    ASSERT_NE(link, nullptr);
    tap(*link);
    EXPECT_EQ(asked, std::vector<std::string>{server->url("/second.html")});
    EXPECT_TRUE(http.takeRequests().empty()) << "a prevented change still loaded";
    EXPECT_EQ(view.location(), server->url("/first.html"));

    // Press on the link, release elsewhere: no tap. Plain text is no link.
    stage.pointerPress(link->localToGlobal({10, 10}));
    // (300, 660) is still inside the area but off the link, so press and release hit different
    // targets.
    stage.pointerRelease({300, 660});
    for (const char* plain : {"오늘도 달콤한 하루", "스크립트 링크"}) {
        TextField* f = fieldWithText(plain);
        ASSERT_NE(f, nullptr) << plain;
        tap(*f);
    }
    EXPECT_EQ(asked.size(), 1u);

    prevent = false;
    tap(*link);
    EXPECT_EQ(asked.size(), 2u);
    // The request and the new location are there as soon as the tap returns, before the queue is
    // drained; only the content waits for settle.
    EXPECT_EQ(http.takeRequests(), std::vector<std::string>{server->url("/second.html")});
    EXPECT_EQ(view.location(), server->url("/second.html"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(completed.back(), "둘째 페이지");
    EXPECT_EQ(fields().front()->text(), "여기는 둘째");
}

TEST_F(GumboWebViewTest, ReleaseDropsTheViewAndItsPendingLoad) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    int before = stage.numChildren();
    view.load(server->url("/slow?ms=100"));
    view.release();
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(stage.numChildren(), before - 1);
    EXPECT_EQ(view.title(), "");
    EXPECT_EQ(view.location(), "");
    EXPECT_FALSE(view.loading());
    outlast("/slow?ms=300");
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GumboWebViewTest, DetachKeepsThePageForTheNextAttach) {
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    loadAndSettle("/first.html");
    view.detach();
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(stage.numChildren(), 0);
    view.attach(stage);
    // Nothing is loaded again: the four blocks are drawn from the page kept, at the area set
    // before detaching.
    EXPECT_EQ(fields().size(), 4u);
    EXPECT_EQ(view.root()->y, 283);
}

TEST(GumboWebViewLifetime, ListenersMayDestroyTheViewAndTheStageMayGoFirst) {
    ContentServer server;
    TaskQueue queue;
    CurlHttpClient http(queue);
    Stage stage;
    auto view = std::make_unique<GumboWebView>(http);
    view->attach(stage);
    view->setArea({0, 0, 640, 960});
    bool completed = false;
    // The listener destroys the view that is calling it and then reads title, so the reference
    // must not point into the view, and the view must touch nothing of its own once the call
    // returns.
    view->onComplete = [&](const std::string& title) {
        completed = true;
        view.reset();
        EXPECT_FALSE(title.empty());
    };
    view->load(server.url("/prof/index_ver3.php"));
    ASSERT_TRUE(drainUntil(queue, [&] { return completed; }));
    EXPECT_EQ(stage.numChildren(), 0);

    // Destroyed from inside its own link tap.
    view = std::make_unique<GumboWebView>(http);
    view->attach(stage);
    view->setArea({0, 0, 640, 960});
    view->onComplete = [&](const std::string&) { completed = true; };
    // Still true from the first view; without this reset the wait below would be over at once.
    completed = false;
    view->load(server.url("/prof/index_ver3.php"));
    ASSERT_TRUE(drainUntil(queue, [&] { return completed; }));
    bool asked = false;
    view->onLocationChanging = [&](LocationChange&) {
        asked = true;
        view.reset();
    };
    DisplayObject* link = nullptr;
    for (auto& c : view->root()->children())
        if (c->mouseEnabled && dynamic_cast<TextField*>(c.get())) link = c.get();
    ASSERT_NE(link, nullptr);
    // Copied before the tap, since the release destroys the view and the link with it.
    Rect b = link->boundsIn(nullptr);
    stage.pointerPress({b.x + 5, b.y + 5});
    stage.pointerRelease({b.x + 5, b.y + 5});
    EXPECT_TRUE(asked);
    EXPECT_EQ(view, nullptr);

    // The game clears the stage itself, then drops the view: its frame handler must be gone too.
    view = std::make_unique<GumboWebView>(http);
    view->attach(stage);
    stage.removeAllChildren();
    EXPECT_EQ(view->root(), nullptr);
    view.reset();
    stage.tick();

    auto other = std::make_unique<Stage>();
    view = std::make_unique<GumboWebView>(http);
    view->attach(*other);
    other.reset();
    // The stage went first, so the view must have let go of its root; setArea and destruction must
    // then work without a stage.
    EXPECT_EQ(view->root(), nullptr);
    view->setArea({1, 2, 3, 4});
    view.reset();
}

TEST(GumboWebViewContent, TheGamesPagesPassThePageTestAndLinkToTheServer) {
    ContentServer server;
    TaskQueue queue;
    CurlHttpClient http(queue);
    for (std::string path :
         {"/app_cm/300x250_disp_ver2.php?app_id=3&d_h=960&d_w=640&v_no=1.0.0&airVer=3&xram=17", "/prof/index_ver3.php"}) {
        SCOPED_TRACE(path);
        GumboWebView view(http);
        std::string title, error;
        view.onComplete = [&](const std::string& t) { title = t; };
        view.onError = [&](const std::string& m) { error = m; };
        view.load(server.url(path));
        ASSERT_TRUE(drainUntil(queue, [&] { return !view.loading(); }));
        ASSERT_EQ(error, "");
        EXPECT_FALSE(title.empty());
        for (const char* bad : {"404", "Not", "ページが"}) EXPECT_EQ(title.find(bad), std::string::npos) << title;
        int links = 0;
        for (const auto& b : view.page().blocks) {
            if (b.link.empty()) continue;
            ++links;
            // rfind with position 0 matches only at the start, so this is a prefix test.
            EXPECT_EQ(b.link.rfind(server.url("/"), 0), 0u) << b.link;
        }
        // Without this, a page with no links would pass the loop untested.
        EXPECT_GT(links, 0);
    }
}

}  // namespace
}  // namespace pelmo
