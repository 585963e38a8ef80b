#include "platform/web/LitehtmlWebView.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageStyle.h"
#include "platform/web/WebPictures.h"

namespace pelmo {

namespace {

// Largest picture side painted; an area beyond it is drawn scaled from this size.
constexpr int MAX_PICTURE_SIDE = 4096;

// Versions are unique in the process, so a renderer never mistakes a new view's page for the
// page of a destroyed view that had the same address.
std::uint64_t nextVersion() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

int pictureSide(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, MAX_PICTURE_SIDE);
}

}  // namespace

LitehtmlWebView::LitehtmlWebView(HttpClient& http, std::shared_ptr<PageStyle> style, std::shared_ptr<WebPictures> pictures,
                                 const HttpOptions& options)
    : http_(http), style_(style ? std::move(style) : PageStyle::fallback()), pictures_(std::move(pictures)), options_(options) {
    if (pictures_) pictures_->add(*this);
}

LitehtmlWebView::~LitehtmlWebView() {
    stop();
    detach();
    if (pictures_) pictures_->remove(*this);
    document_.reset();
    if (surface_) cairo_surface_destroy(surface_);
}

Container* LitehtmlWebView::root() const {
    return rootLife_.expired() ? nullptr : root_;
}

void LitehtmlWebView::attach(Stage& stage) {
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
    // Other web views above it keep their places: two views would otherwise swap every frame.
    keepOnTop_ = stage.addFrameHandler([this] {
        if (!root()) return;
        for (int i = stage_->numChildren() - 1; i >= 0; --i) {
            const DisplayObject* above = stage_->childAt(i);
            if (above == root_) return;
            if (above->name != "webView") break;
        }
        stage_->raise(*root_);
    });
    root_->on(PointerType::Press, [this](PointerEvent& e) { pressed(e); });
    root_->on(PointerType::Release, [this](PointerEvent& e) { released(e); });
    build();
}

void LitehtmlWebView::detach() {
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
    pressedLink_.clear();
}

void LitehtmlWebView::setArea(const Rect& stageArea) {
    const bool resized =
        pictureSide(stageArea.width) != pictureSide(area_.width) || pictureSide(stageArea.height) != pictureSide(area_.height);
    area_ = stageArea;
    if (resized) {
        layout();
        build();
    } else {
        place();
    }
}

void LitehtmlWebView::load(const std::string& url) {
    stop();
    location_ = url;
    // A page longer than any page shown is cut off as it comes, and fails as a request.
    HttpOptions page = options_;
    page.maxBodyBytes = std::min(page.maxBodyBytes, PageLimits::MAX_SOURCE_BYTES);
    fetch_ = http_.get(
        url, [this, url](const HttpResponse& r) { fetched(url, r); }, [this](const std::string& m) { failed(m); }, page);
}

void LitehtmlWebView::stop() {
    if (fetch_) http_.cancel(*fetch_);
    fetch_.reset();
    for (const auto& [url, id] : imageFetches_) http_.cancel(id);
    imageFetches_.clear();
    for (const auto& [url, id] : sheetFetches_) http_.cancel(id);
    sheetFetches_.clear();
}

void LitehtmlWebView::release() {
    stop();
    detach();
    document_.reset();
    container_.startPage({});
    page_.reset();
    sheetsFetched_ = 0;
    title_.clear();
    location_.clear();
    dirty_ = true;
}

void LitehtmlWebView::fetched(const std::string& url, const HttpResponse& response) {
    fetch_.reset();
    // The old page's pictures are of no use to the new one.
    stop();
    document_.reset();
    container_.startPage(url);
    page_.reset();
    sheetsFetched_ = 0;
    title_.clear();
    dirty_ = true;
    // A page out of bounds fails as a page that did not come; its answer is not shown.
    auto page = PageSource::prepare(response.body, style_->selectors());
    std::string problem = page ? std::string() : page.error();
    if (page) {
        page_ = std::move(page.value());
        problem = read();
    }
    if (!problem.empty()) {
        page_.reset();
        failed("the page " + url + " is refused: " + problem);
        return;
    }
    if (!onComplete) return;
    // Copies: a listener may destroy this view, and with it the function and the title.
    auto listener = onComplete;
    std::string title = title_;
    listener(title);
}

void LitehtmlWebView::failed(const std::string& message) {
    fetch_.reset();
    if (!onError) return;
    auto listener = onError;
    listener(message);
}

std::string LitehtmlWebView::read() {
    container_.setViewport(pictureSide(area_.width), pictureSide(area_.height));
    auto document = litehtml::document::createFromUTF8(page_->text().c_str(), &container_, &style_->context());
    std::string problem = document->root() ? PageSource::layoutProblem(*document->root()) : "it makes no document";
    if (!problem.empty()) return problem;
    document_ = std::move(document);
    title_ = container_.title();
    layout();
    fetchResources();
    return {};
}

void LitehtmlWebView::fetchResources() {
    // A stylesheet goes into the page where it is linked, so the page is read again once all of
    // them have come; meanwhile it shows without them. Each address is asked for once a page, so
    // stylesheets that import each other end.
    for (std::string& url : container_.takeStylesheetRequests()) {
        // Those past the first few are never fetched; the page shows without them.
        if (sheetsFetched_ >= PageLimits::MAX_STYLESHEETS) continue;
        ++sheetsFetched_;
        const HttpClient::Id id = http_.get(
            url, [this, url](const HttpResponse& r) { sheetArrived(url, isSuccess(r.status) ? r.body : std::string()); },
            [this, url](const std::string&) { sheetArrived(url, {}); }, options_);
        sheetFetches_.emplace(std::move(url), id);
    }
    for (std::string& url : container_.takeImageRequests()) {
        if (imageFetches_.count(url)) continue;
        // A picture that does not come leaves its place empty, as in any browser.
        const HttpClient::Id id = http_.get(
            url, [this, url](const HttpResponse& r) { imageFetched(url, r); },
            [this, url](const std::string&) { imageFetches_.erase(url); }, options_);
        imageFetches_.emplace(std::move(url), id);
    }
}

void LitehtmlWebView::imageFetched(const std::string& url, const HttpResponse& response) {
    imageFetches_.erase(url);
    if (!isSuccess(response.status)) return;
    // A picture over what is left of the page's budget is not decoded, and not drawn.
    auto image = PageImage::decode(response.body, container_.pictureBytesLeft());
    if (!image || !container_.addImage(url, std::move(image.value()))) return;
    // Its size may move everything after it.
    layout();
}

void LitehtmlWebView::sheetArrived(const std::string& url, const std::string& css) {
    sheetFetches_.erase(url);
    container_.addStylesheet(url, page_ ? page_->admitStylesheet(css) : std::string());
    if (!sheetFetches_.empty()) return;
    container_.readAgain();
    // A page that its stylesheets would make too costly to lay out stays as it was without them.
    read();
}

void LitehtmlWebView::layout() {
    dirty_ = true;
    container_.setViewport(pictureSide(area_.width), pictureSide(area_.height));
    // Laid out when next shown or hit-tested: at most once a frame, however many pictures came in it.
    layoutDue_ = true;
}

void LitehtmlWebView::settleLayout() const {
    const int w = pictureSide(area_.width);
    if (!layoutDue_ || !document_ || w <= 0) return;
    document_->render(w);
    layoutDue_ = false;
    dirty_ = true;
}

void LitehtmlWebView::build() {
    Container* root = this->root();
    if (!root) return;
    root->removeAllChildren();
    pressedLink_.clear();
    place();
    // The canvas under the page, which also takes the pointer for the whole area.
    if (!area_.empty()) root->add(std::make_unique<Shape>(area_.width, area_.height, CANVAS_COLOR));
}

void LitehtmlWebView::place() {
    Container* root = this->root();
    if (!root) return;
    root->x = area_.x;
    root->y = area_.y;
    // Views are hidden by moving their area off the stage (above it, as a rule); nothing of them
    // shows then, not even in the bands around the stage.
    Rect s{0, 0, stage_->stageWidth, stage_->stageHeight};
    root->visible = !area_.empty() && area_.right() > s.x && area_.x < s.right() && area_.bottom() > s.y && area_.y < s.bottom();
}

const PixelOverlay* LitehtmlWebView::picture(double scale) {
    Container* root = this->root();
    if (!root || !root->visible || !document_) return nullptr;
    settleLayout();
    // Laid out in stage units, painted in the target's pixels, so that text stays sharp in a large window.
    const int lw = pictureSide(area_.width), lh = pictureSide(area_.height);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    const int w = pictureSide(area_.width * scale), h = pictureSide(area_.height * scale);
    if (lw <= 0 || lh <= 0 || w <= 0 || h <= 0) return nullptr;
    if (dirty_ || !surface_ || w != overlay_.width || h != overlay_.height) {
        if (!surface_ || cairo_image_surface_get_width(surface_) != w || cairo_image_surface_get_height(surface_) != h) {
            if (surface_) cairo_surface_destroy(surface_);
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        }
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_t* cr = cairo_create(surface_);
        cairo_set_source_rgb(cr, ((CANVAS_COLOR >> 16) & 0xff) / 255.0, ((CANVAS_COLOR >> 8) & 0xff) / 255.0,
                             (CANVAS_COLOR & 0xff) / 255.0);
        cairo_paint(cr);
        cairo_scale(cr, double(w) / lw, double(h) / lh);
        litehtml::position clip(0, 0, lw, lh);
        document_->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
        overlay_.owner = this;
        overlay_.version = nextVersion();
        overlay_.pixels = cairo_image_surface_get_data(surface_);
        overlay_.width = w;
        overlay_.height = h;
        overlay_.stride = cairo_image_surface_get_stride(surface_);
        dirty_ = false;
    }
    overlay_.dest = area_;
    return &overlay_;
}

std::string LitehtmlWebView::linkAt(Point local) const {
    if (!document_ || !document_->root()) return {};
    settleLayout();
    const int x = static_cast<int>(std::floor(local.x)), y = static_cast<int>(std::floor(local.y));
    for (litehtml::element::ptr e = document_->root()->get_element_by_point(x, y, x, y); e; e = e->parent()) {
        const char* tag = e->get_tagName();
        if (!tag || std::strcmp(tag, "a") != 0) continue;
        const char* href = e->get_attr("href");
        return href ? container_.resolve(href) : std::string();
    }
    return {};
}

void LitehtmlWebView::pressed(PointerEvent& e) {
    pressedLink_ = linkAt({e.stage.x - area_.x, e.stage.y - area_.y});
}

void LitehtmlWebView::released(PointerEvent& e) {
    std::string url = std::move(pressedLink_);
    pressedLink_.clear();
    if (url.empty() || linkAt({e.stage.x - area_.x, e.stage.y - area_.y}) != url) return;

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
