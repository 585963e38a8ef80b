#include "platform/web/GumboWebView.h"

#include <algorithm>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {

// Length of the UTF-8 sequence starting with byte b (1 for a stray continuation byte).
std::size_t sequenceLength(unsigned char b) {
    if (b >= 0xf0) return 4;
    if (b >= 0xe0) return 3;
    if (b >= 0xc0) return 2;
    return 1;
}

// An estimate of a character's advance: the view has no font metrics, and a line cut a little
// early reads better than one that runs past the area. Hangul and CJK are square, Latin narrow.
double advance(std::string_view ch, double size) {
    auto b = static_cast<unsigned char>(ch[0]);
    if (b < 0x80) return ch[0] == ' ' ? 0.3 * size : 0.6 * size;
    return b >= 0xe1 ? 1.0 * size : 0.65 * size;  // 0xe1.. starts U+1000 and above
}

// Splits a paragraph into lines of at most `width`, at spaces where it can and anywhere if a word
// is longer than a line.
std::vector<std::string> wrap(const std::string& text, double width, double size) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t lastSpace = std::string::npos;
    double lineWidth = 0;
    double widthToSpace = 0;  // width of start..lastSpace, the space included
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        double a = advance(std::string_view(text).substr(i, n), size);
        if (lineWidth + a > width && i > start) {
            if (lastSpace != std::string::npos && lastSpace > start) {
                lines.push_back(text.substr(start, lastSpace - start));
                start = lastSpace + 1;
                lineWidth -= widthToSpace;
            } else {
                lines.push_back(text.substr(start, i - start));
                start = i;
                lineWidth = 0;
            }
            lastSpace = std::string::npos;
            if (start == i && text[i] == ' ') {  // a break at this very space: drop it
                start = ++i;
                continue;
            }
        }
        lineWidth += a;
        if (text[i] == ' ') {
            lastSpace = i;
            widthToSpace = lineWidth;
        }
        i += n;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

}  // namespace

GumboWebView::GumboWebView(HttpClient& http, const HttpOptions& options) : http_(http), options_(options) {}

GumboWebView::~GumboWebView() {
    stop();
    detach();
}

Container* GumboWebView::root() const {
    return rootLife_.expired() ? nullptr : root_;
}

void GumboWebView::attach(Stage& stage) {
    if (root() && stage_ == &stage) {
        stage.raise(*root_);
        return;
    }
    detach();
    auto owned = std::make_unique<Container>();
    owned->name = "webView";
    rootLife_ = owned->lifeToken();
    root_ = &stage.add(std::move(owned));
    stage_ = &stage;
    stageLife_ = stage.lifeToken();
    // A web view floats over the game's display, so it stays on top as the game adds children.
    keepOnTop_ = stage.addFrameHandler([this] {
        if (root() && stage_->childAt(stage_->numChildren() - 1) != root_) stage_->raise(*root_);
    });
    root_->on(PointerType::Press, [this](PointerEvent& e) { pressed(e); });
    root_->on(PointerType::Release, [this](PointerEvent& e) { released(e); });
    build();
}

void GumboWebView::detach() {
    // The game may have taken the root off the stage itself; the handler must go all the same.
    if (!stageLife_.expired()) {
        stage_->removeFrameHandler(keepOnTop_);
        // Dropping the root destroys its subtree, possibly from inside one of its own listeners,
        // which the display tree allows.
        if (root()) stage_->removeChild(*root_);
    }
    stage_ = nullptr;
    root_ = nullptr;
    rootLife_.reset();
    stageLife_.reset();
    keepOnTop_ = 0;
    links_.clear();
    pressedLink_ = nullptr;
}

void GumboWebView::setArea(const Rect& stageArea) {
    bool resized = stageArea.width != area_.width || stageArea.height != area_.height;
    area_ = stageArea;
    if (resized)
        build();
    else
        place();
}

void GumboWebView::load(const std::string& url) {
    stop();
    location_ = url;
    fetch_ = http_.get(
        url, [this, url](const HttpResponse& r) { fetched(url, r); }, [this](const std::string& m) { failed(m); }, options_);
}

void GumboWebView::stop() {
    if (!fetch_) return;
    http_.cancel(*fetch_);
    fetch_.reset();
}

void GumboWebView::release() {
    stop();
    detach();
    page_ = {};
    title_.clear();
    location_.clear();
}

void GumboWebView::fetched(const std::string& url, const HttpResponse& response) {
    fetch_.reset();
    if (!isSuccess(response.status)) {
        failed("GET " + url + " answered HTTP " + std::to_string(response.status));
        return;
    }
    page_ = HtmlPage::parse(response.body, url);
    title_ = page_.title;
    build();
    if (!onComplete) return;
    // Copies: a listener may destroy this view, and with it the function and the title.
    auto listener = onComplete;
    std::string title = title_;
    listener(title);
}

void GumboWebView::failed(const std::string& message) {
    fetch_.reset();
    if (!onError) return;
    auto listener = onError;
    listener(message);
}

void GumboWebView::build() {
    Container* root = this->root();
    if (!root) return;
    root->removeAllChildren();
    links_.clear();
    pressedLink_ = nullptr;
    place();
    if (area_.empty()) return;

    root->add(std::make_unique<Shape>(area_.width, area_.height, BACKGROUND_COLOR));
    const double textWidth = std::max(0.0, area_.width - 2 * PADDING);
    double y = PADDING;
    for (const auto& block : page_.blocks) {
        TextStyle style;
        style.size = FONT_SIZE;
        style.color = block.link.empty() ? TEXT_COLOR : LINK_COLOR;
        for (auto& line : wrap(block.text, textWidth, FONT_SIZE)) {
            if (y + LINE_HEIGHT > area_.height) return;  // the rest lies below the area
            auto& field = root->add(std::make_unique<TextField>(textWidth, LINE_HEIGHT, style));
            field.setText(std::move(line));
            field.x = PADDING;
            field.y = y;
            if (block.link.empty()) {
                field.mouseEnabled = false;  // plain text: the page's background takes the press
            } else {
                links_.emplace_back(&field, block.link);
            }
            y += LINE_HEIGHT;
        }
        y += PARAGRAPH_GAP;
    }
}

void GumboWebView::place() {
    Container* root = this->root();
    if (!root) return;
    root->x = area_.x;
    root->y = area_.y;
    // Views are hidden by moving their area off the stage (above it, as a rule); nothing of them
    // shows then, not even in the bands around the stage.
    Rect s{0, 0, stage_->stageWidth, stage_->stageHeight};
    root->visible = !area_.empty() && area_.right() > s.x && area_.x < s.right() && area_.bottom() > s.y && area_.y < s.bottom();
}

void GumboWebView::pressed(PointerEvent& e) {
    pressedLink_ = nullptr;
    for (const auto& [field, url] : links_)
        if (field == e.target) pressedLink_ = field;
}

void GumboWebView::released(PointerEvent& e) {
    const DisplayObject* pressed = pressedLink_;
    pressedLink_ = nullptr;
    if (!pressed || e.target != pressed) return;
    std::string url;
    for (const auto& [field, address] : links_)
        if (field == pressed) url = address;
    if (url.empty()) return;

    LocationChange change{url};
    if (onLocationChanging) {
        std::weak_ptr<int> alive = life_;
        auto listener = onLocationChanging;
        listener(change);
        if (alive.expired()) return;
    }
    if (!change.prevented) load(url);
}

}  // namespace pelmo
