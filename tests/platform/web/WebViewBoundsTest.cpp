#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MemoryHttpClient.h"
#include "Pages.h"
#include "PictureBytes.h"
#include "StreamedPng.h"
#include "platform/core/TaskQueue.h"
#include "platform/display/Stage.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageContainer.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageStyle.h"

namespace pelmo {
namespace {

using test::repeated;
using L = PageLimits;

const std::string SITE = "http://content.test/";

const std::shared_ptr<PageStyle>& style() {
    static const std::shared_ptr<PageStyle> s = [] {
        auto loaded = PageStyle::load(PELMO_ASSET_DIR);
        if (!loaded) throw std::runtime_error(loaded.error());
        return loaded.value();
    }();
    return s;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in KiB.
long statusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// A view on a stage over an in-memory site, with what it reported.
class WebViewBounds : public ::testing::Test {
protected:
    WebViewBounds() {
        view.onComplete = [this](const std::string& t) { completed.push_back(t); };
        view.onError = [this](const std::string& m) { errors.push_back(m); };
        view.attach(stage);
        view.setArea({0, 0, 480, 400});
    }

    // Loads a page served at `name` and runs the answers that follow (its pictures and stylesheets),
    // frame by frame, until none is left.
    void show(const std::string& name, const std::string& html) {
        http.serve(SITE + name, html);
        view.load(SITE + name);
        for (int frame = 0; frame < 20 && !queue.empty(); ++frame) queue.drain();
        ASSERT_FALSE(view.loading());
        ASSERT_EQ(view.resourcesLoading(), 0);
    }

    // The colour at a point of the page as painted, 0xRRGGBB.
    std::uint32_t colour(int x, int y) {
        const PixelOverlay* p = view.picture();
        if (!p) return 0xdeadbe;
        return reinterpret_cast<const std::uint32_t*>(p->pixels + y * p->stride)[x] & 0xffffff;
    }

    TaskQueue queue;
    test::MemoryHttpClient http{queue};
    Stage stage;
    LitehtmlWebView view{http, style()};
    std::vector<std::string> completed, errors;
};

TEST_F(WebViewBounds, PagesOutOfBoundsAreLoadErrors) {
    struct Case {
        const char* what;
        std::string html;
        const char* reason;
        bool cutOff;  // failed as a request, as it came: the page shown before stays, as with any failed request
    } cases[] = {
        {"20,000 nested divs", test::nestedPage("<div>", 20'000), "larger than", true},
        {"100,000 nested divs", test::nestedPage("<div>", 100'000), "larger than", true},
        {"30,000 nested tables", test::nestedPage("<table><tr><td>", 30'000), "larger than", true},
        {"300 nested divs", test::nestedPage("<div>", 300), "is refused: it nests elements deeper than 256 levels", false},
        {"2,000 nested divs", test::nestedPage("<div>", 2'000), "is refused: it has more than 1024 start tags", false},
        {"12 nested tables", test::nestedPage("<table><tr><td>", 12), "is refused: laying it out", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show("good.html", "<title>좋은 페이지</title><p>글</p>");
        ASSERT_TRUE(view.hasPage());
        completed.clear();
        errors.clear();
        // Its picture is never asked for.
        show("hostile.html", c.html + "<img src=\"after.png\">");
        EXPECT_TRUE(completed.empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(SITE + "hostile.html"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_EQ(http.requests(SITE + "after.png"), 0);
        if (c.cutOff) {
            EXPECT_EQ(view.title(), "좋은 페이지");
            continue;
        }
        // Refused once it came: nothing is shown.
        EXPECT_FALSE(view.hasPage());
        EXPECT_EQ(view.title(), "");
        EXPECT_EQ(view.picture(), nullptr);
        EXPECT_EQ(view.linkAt({10, 10}), "");
    }
    // The view loads the next page as ever.
    completed.clear();
    show("good.html", "<title>다시</title><p><a href=\"x.html\">링크</a></p>");
    EXPECT_EQ(completed, std::vector<std::string>{"다시"});
}

TEST_F(WebViewBounds, HugePicturesAreRefusedBeforeDecodingAndNotDrawn) {
    // The probe's page: tiny <img> tags that all show one small PNG of 4096 x 4096, each address
    // its own, which once kept 64 MiB each.
    const std::string huge = test::streamedPng(4096, 4096, 0xff0000);
    ASSERT_LT(huge.size(), 200'000u);
    for (int i = 0; i < 40; ++i) http.serve(SITE + "huge.png?n=" + std::to_string(i), huge);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    const long before = statusKiB("VmRSS");
    show("pictures.html", test::picturePage("huge.png", 40));
    // Not one was decoded, even for a moment: one would take 64 MiB.
    EXPECT_LT(statusKiB("VmHWM") - before, 32 * 1024);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(http.requests(), 41);
    EXPECT_EQ(view.picturesKept(), 0);
    EXPECT_EQ(view.pictureBytes(), 0u);
    // Their places stay the canvas's: no red anywhere in the top line.
    for (int x = 0; x < 160; ++x) EXPECT_EQ(colour(x, 2), 0xffffffu) << x;
}

TEST_F(WebViewBounds, PicturesAreKeptAndDrawnUntilTheirBudgetIsSpent) {
    // 600 x 600 takes 1.44 MB: two fit in the budget, the third would not.
    static_assert(2 * 600 * 600 * 4 <= L::MAX_PICTURE_BYTES && 3 * 600 * 600 * 4 > L::MAX_PICTURE_BYTES);
    const unsigned colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    std::string page = "<title>그림</title><body style=\"margin:0\">";
    for (int i = 0; i < 4; ++i) {
        const std::string name = std::string("p").append(std::to_string(i)).append(".png");
        http.serve(SITE + name, test::pictureBytes("png", 600, 600, colours[i]));
        page += "<img src=\"" + name + "\" width=\"100\" height=\"100\">";
    }
    show("pictures.html", page + "</body>");
    EXPECT_EQ(view.picturesKept(), 2);
    EXPECT_EQ(view.pictureBytes(), 2u * 600 * 600 * 4);
    EXPECT_LE(view.pictureBytes(), L::MAX_PICTURE_BYTES);
    EXPECT_EQ(colour(50, 50), 0xff0000u);
    EXPECT_EQ(colour(150, 50), 0x00ff00u);
    EXPECT_EQ(colour(250, 50), 0xffffffu);  // over the budget: not drawn
    EXPECT_EQ(colour(350, 50), 0xffffffu);

    // A new page starts with the whole budget again.
    show("again.html", "<title>다시</title><body style=\"margin:0\"><img src=\"p3.png\" width=\"100\" height=\"100\"></body>");
    EXPECT_EQ(view.picturesKept(), 1);
    EXPECT_EQ(colour(50, 50), 0xffff00u);
}

TEST_F(WebViewBounds, OnlyTheFirstPicturesAndStylesheetsOfAPageAreFetched) {
    const std::string tiny = test::pictureBytes("png", 2, 2, 0x00ff00);
    for (int i = 0; i < 100; ++i) http.serve(SITE + "tiny.png?n=" + std::to_string(i), tiny);
    show("many.html", test::picturePage("tiny.png", 100));
    EXPECT_EQ(http.requests(), 1 + L::MAX_PICTURES);
    EXPECT_EQ(view.picturesKept(), L::MAX_PICTURES);
    EXPECT_EQ(http.requests(SITE + "tiny.png?n=" + std::to_string(L::MAX_PICTURES)), 0);

    std::string sheets = "<title>스타일</title>";
    for (int i = 0; i < 12; ++i) sheets += "<link rel=\"stylesheet\" href=\"s" + std::to_string(i) + ".css\">";
    const int before = http.requests();
    show("sheets.html", sheets);
    EXPECT_EQ(http.requests() - before, 1 + L::MAX_STYLESHEETS);
    EXPECT_EQ(http.requests(SITE + "s7.css"), 1);
    EXPECT_EQ(http.requests(SITE + "s8.css"), 0);
    EXPECT_TRUE(view.hasPage());
}

TEST_F(WebViewBounds, AStylesheetThatWouldMakeThePageTooCostlyIsLeftOut) {
    // Tables ten deep once the sheet is in; the page stays as it was without it.
    http.serve(SITE + "tables.css", ".t { display: table; background: #ff0000 }");
    http.serve(SITE + "fine.css", "p { background: #00ff00; margin: 0; height: 20px }");
    show("page.html", "<title>표</title><link rel=\"stylesheet\" href=\"tables.css\"><body style=\"margin:0\"><p></p>" +
                          repeated("<div class=\"t\">", 10) + "안" + repeated("</div>", 10) + "</body>");
    EXPECT_TRUE(view.hasPage());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(colour(10, 30), 0xffffffu);
    // A sheet past the selector tries left is not applied, and the page shows with the others.
    http.serve(SITE + "search.css", "x div div div div { color: red }");
    show("deep.html",
         "<title>깊은</title><link rel=\"stylesheet\" href=\"search.css\"><link rel=\"stylesheet\" href=\"fine.css\">"
         "<body style=\"margin:0\"><p></p>" +
             repeated("<div>", 60) + "</body>");
    EXPECT_TRUE(view.hasPage());
    EXPECT_EQ(colour(10, 10), 0x00ff00u);
}

TEST_F(WebViewBounds, HugeAndOverflowingFontSizesAndLengthsStillDrawThePage) {
    // The first line's font is drawn at the largest size, so the link after it is still in view.
    show("font.html",
         "<title>글자</title><body style=\"margin:0\"><p style=\"font-size:100000000px;margin:0\">가</p>"
         "<p style=\"margin:0\"><a href=\"next.html\">다음</a></p></body>");
    ASSERT_TRUE(view.hasPage());
    int linkTop = -1;
    for (int y = 0; y < 400 && linkTop < 0; y += 2)
        if (view.linkAt({10, static_cast<double>(y)}) == SITE + "next.html") linkTop = y;
    EXPECT_GT(linkTop, L::MAX_FONT_SIZE / 2);
    EXPECT_LT(linkTop, 2 * L::MAX_FONT_SIZE);
    EXPECT_NE(view.picture(), nullptr);

    // Sizes that compound past any int, and lengths at the limit in every unit.
    const std::string nested = repeated(
        "<div style=\"font-size:10000%;width:10000%;padding:10000em;border:10000in solid red;"
        "border-radius:10000%;margin:-10000vw\">",
        12);
    show("lengths.html", "<title>길이</title>" + nested + "가나다<ol start=\"-99999999\"><li>a<li>b</ol>" +
                             "<table cellspacing=\"99999999\" width=\"99999999\"><tr><td height=\"-99999999\">칸</td></tr></table>");
    EXPECT_TRUE(view.hasPage());
    EXPECT_NE(view.picture(), nullptr);
}

TEST(PageContainerFonts, AFontOfAnySizeIsMadeWithinTheLargest) {
    PageContainer container;
    for (int size : {0, -5, 1, 16, L::MAX_FONT_SIZE, 100'000, 2'000'000'000}) {
        litehtml::font_metrics fm;
        const litehtml::uint_ptr font = container.create_font("sans-serif", size, 400, litehtml::fontStyleNormal, 0, &fm);
        EXPECT_GE(fm.height, 0) << size;
        EXPECT_LE(fm.height, 2 * L::MAX_FONT_SIZE) << size;
        EXPECT_LE(container.text_width("가나다", font), 4 * L::MAX_FONT_SIZE) << size;
        container.delete_font(font);
    }
}

}  // namespace
}  // namespace pelmo
