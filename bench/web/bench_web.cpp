// What a page costs the game thread when it arrives in a web view: the check of its bounds, the
// build of litehtml's document, its layout and its first painting, for the largest pages each
// bound lets through, beside a floor measured in the same run (gumbo reading the same bytes once,
// the least an HTML engine does with a page). Then the probe's hostile pages, side by side: what
// litehtml alone took with them (as the view did before it checked pages; the sizes are cut down to
// what it survives in reasonable time) and what the view's refusal takes now.
//
//   build/bench/bench/web/bench_web [--runs N]
#include <gumbo.h>
#include <litehtml/litehtml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/TaskQueue.h"
#include "platform/display/Stage.h"
#include "platform/web/LitehtmlWebView.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageSource.h"
#include "platform/web/PageStyle.h"
#include "platform/web/MemoryHttpClient.h"
#include "platform/web/Pages.h"
#include "platform/web/PictureBytes.h"

namespace {

using namespace pelmo;
using Clock = std::chrono::steady_clock;
constexpr double FRAME_MS = 1000.0 / 24;
const std::string URL = "http://content.test/page.html";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `runs` timings of `f`.
double median(int runs, const std::function<double()>& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(f());
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double gumboRead(const std::string& html) {
    const auto start = Clock::now();
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    const double ms = msSince(start);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return ms;
}

struct Shown {
    double load = 0;      // the answer's arrival: check and build
    double pictures = 0;  // the pictures' arrivals: decoding
    double show = 0;      // the first picture: layout and painting
    bool refused = false;
    std::string error;
};

// A view on a stage, given the page (and its pictures) through an in-memory client.
Shown showInView(const std::shared_ptr<PageStyle>& style, const std::string& html,
                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
    TaskQueue queue;
    test::MemoryHttpClient http(queue);
    http.serve(URL, html);
    for (const auto& [url, body] : more) http.serve(url, body);
    Stage stage;
    LitehtmlWebView view(http, style);
    view.attach(stage);
    view.setArea({80, 283, 480, 400});
    Shown s;
    view.onError = [&](const std::string& m) {
        s.refused = true;
        s.error = m;
    };
    view.load(URL);
    auto start = Clock::now();
    queue.drain();
    s.load = msSince(start);
    // Pictures come in later frames; each frame's arrivals are laid out once, when shown.
    start = Clock::now();
    for (int frame = 0; frame < 8 && !queue.empty(); ++frame) queue.drain();
    s.pictures = msSince(start);
    start = Clock::now();
    view.picture();
    s.show = msSince(start);
    return s;
}

// litehtml alone with the page, as the view did before: build, lay out, paint.
double litehtmlAlone(const std::shared_ptr<PageStyle>& style, const std::string& html) {
    const auto start = Clock::now();
    PageContainer container;
    container.startPage(URL);
    container.setViewport(480, 400);
    auto document = litehtml::document::createFromUTF8(html.c_str(), &container, &style->context());
    document->render(480);
    return msSince(start);
}

struct Case {
    const char* what;
    std::string html;
    std::vector<std::pair<std::string, std::string>> more;
};

std::string selectorPage(int levels, int descendants) {
    std::string css = "<style>x" + test::repeated(" div", descendants) + " { color: red }</style>";
    return "<title>선택자</title>" + css + test::repeated("<div>", levels) + "글자";
}

std::string tablePage(int levels, int cells) {
    const std::string row = "<tr>" + test::repeated("<td>칸</td>", cells) + "<td>";
    return "<title>표</title>" + test::repeated("<table>" + row, levels) + "안";
}

std::string textPage(int depth, int words) {
    return "<title>글</title>" + test::repeated("<div>", depth) + test::repeated("말 ", words);
}

// `bytes` of rules, one selector each, and paragraphs that the first of them styles.
std::string styleRules(int bytes) {
    std::string css = "<style>";
    for (int i = 0; css.size() < static_cast<std::size_t>(bytes); ++i) css += ".c" + std::to_string(i) + " b { color: #123456 }\n";
    return css + "</style>";
}

std::string stylePage(int bytes, int paragraphs) {
    return "<title>스타일</title>" + styleRules(bytes) + test::repeated("<p class=\"c1\"><b>굵</b></p>", paragraphs);
}

// A picture that takes the page's whole budget for pictures, and others past the budget.
std::string picturesPage() {
    std::string page = "<title>그림</title><img src=\"big.png\">";
    for (int i = 0; i < 16; ++i) page += "<img src=\"tiny.png?" + std::to_string(i) + "\">";
    return page;
}

// Near every budget at once: a chain that a searching selector tries, rules tried on every
// element, and paragraphs for the rest of the styling steps.
std::string everythingPage() {
    return "<title>모두</title><style>x div div div { color: red }</style>" + styleRules(3'000) + test::repeated("<div>", 38) +
           test::repeated("</div>", 38) + test::repeated("<p>글</p>", 800);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_web [--runs N]\n");
            return 2;
        }
    }
    auto loaded = PageStyle::load(PELMO_ASSET_DIR);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        return 1;
    }
    const std::shared_ptr<PageStyle> style = loaded.value();
    // Fonts and caches warmed once, as a running game has them.
    showInView(style, "<title>따뜻</title><p>글 <b>굵게</b></p>");

    const std::string picture = test::pictureBytes("png", 1024, 1024, 0x3366cc);
    std::vector<Case> within = {
        {"deepest: 254 nested divs", test::nestedPage("<div>", PageLimits::MAX_DEPTH - 2), {}},
        {"widest: 1020 paragraphs", test::flatPage(PageLimits::MAX_ELEMENTS - 4), {}},
        {"most text: 16,000 words and spaces", textPage(0, 8'000), {}},
        {"deep text: 700 words 150 deep", textPage(150, 350), {}},
        {"selectors: x div div div, 48 deep", selectorPage(48, 3), {}},
        {"CSS: 11 KB of rules, 90 paragraphs", stylePage(11'000, 90), {}},
        {"tables: 7 deep", tablePage(7, 1), {}},
        {"tables: 3 deep around 620 paragraphs", tablePage(3, 1) + test::repeated("<p>글</p>", 620), {}},
        {"boxes: ::before, ::after, 400 paragraphs", "<style>*::before, *::after { content: '.' }</style>" + test::flatPage(400), {}},
        {"everything at once", everythingPage(), {}},
        {"pictures: 1024 x 1024 and 16 tiny ones",
         picturesPage(),
         {{"http://content.test/big.png", picture}, {"http://content.test/tiny.png", test::pictureBytes("png", 16, 16, 0xcc6633)}}},
    };
    std::printf("Pages within the bounds (median of %d, ms; a frame is %.1f ms)\n", runs, FRAME_MS);
    std::printf("%-40s %7s %8s %8s %8s %8s %8s %8s %7s\n", "page", "bytes", "check", "load", "pictures", "show", "total", "floor", "ratio");
    for (const Case& c : within) {
        long steps = 0;
        double tries = 0;
        double check = median(runs, [&] {
            const auto start = Clock::now();
            auto page = PageSource::prepare(c.html, style->selectors());
            const double ms = msSince(start);
            if (page) steps = page.value().styleSteps(), tries = page.value().selectorTries();
            return ms;
        });
        std::vector<Shown> shown;
        for (int i = 0; i < runs; ++i) shown.push_back(showInView(style, c.html, c.more));
        auto middle = [&](double Shown::*field) {
            std::vector<double> v;
            for (const Shown& s : shown) v.push_back(s.*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        if (shown[0].refused) std::printf("%s: refused: %s\n", c.what, shown[0].error.c_str());
        const double load = middle(&Shown::load), pictures = middle(&Shown::pictures), show = middle(&Shown::show);
        const double total = load + pictures + show;
        const double floor = median(runs, [&] { return gumboRead(c.html); });
        std::printf("%-40s %7zu %8.2f %8.2f %8.2f %8.2f %8.2f %8.3f %6.0fx  %3.0f%% of a frame; %5.1fk steps, %5.1fk tries\n", c.what,
                    c.html.size(), check, load, pictures, show, total, floor, total / floor, 100 * total / FRAME_MS, steps / 1000.0,
                    tries / 1000.0);
    }

    std::vector<Case> hostile = {
        {"2,000 nested divs", test::nestedPage("<div>", 2'000), {}},
        {"20,000 nested divs", test::nestedPage("<div>", 20'000), {}},
        {"12 nested tables", tablePage(12, 1), {}},
        {"x div div div, 150 deep", selectorPage(150, 3), {}},
        {"100 rows of colspan=1000",
         "<title>칸</title><table>" + test::repeated("<tr><td colspan=\"1000\">칸</td></tr>", 100) + "</table>",
         {}},
    };
    std::printf("\nThe probe's pages: litehtml alone (before) and the view's refusal (after), ms\n");
    std::printf("%-40s %7s %10s %10s %8s\n", "page", "bytes", "before", "after", "ratio");
    for (const Case& c : hostile) {
        // litehtml recurses once a level: the deepest page is not given to it.
        const bool survivable = c.html.size() < 50'000;
        const double before = survivable ? median(std::min(runs, 3), [&] { return litehtmlAlone(style, c.html); }) : -1;
        Shown s;
        const double after = median(runs, [&] { return (s = showInView(style, c.html)).load; });
        if (!s.refused) std::printf("%s: NOT refused\n", c.what);
        if (before < 0) {
            std::printf("%-40s %7zu %10s %10.3f %8s  %s\n", c.what, c.html.size(), "(crashes)", after, "", s.error.c_str());
        } else {
            std::printf("%-40s %7zu %10.1f %10.3f %7.0fx  %s\n", c.what, c.html.size(), before, after, before / after, s.error.c_str());
        }
    }
    return 0;
}
