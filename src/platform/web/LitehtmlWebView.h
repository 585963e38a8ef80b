#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/display/Stage.h"
#include "platform/net/HttpClient.h"
#include "platform/render/PixelOverlay.h"
#include "platform/web/PageContainer.h"
#include "platform/web/PageSource.h"
#include "platform/web/WebView.h"

typedef struct _cairo_surface cairo_surface_t;

namespace pelmo {

class Container;
class PageStyle;
class WebPictures;

// The embedded web view on litehtml: a page fetched over the HTTP client is laid out by litehtml
// on the game thread when it arrives and painted with cairo into a picture of the view's area,
// which the renderer draws over the stage. The pictures of the page are fetched the same way and
// the page laid out again as each arrives; its linked and imported stylesheets too, the page read
// again once they have all come. Scripts are not run.
//
// While attached, the view keeps a container named "webView" on top of the stage at its area,
// which takes the pointer: a tap is hit-tested by litehtml, and a link raises onLocationChanging
// and, unless prevented, loads the link. Addresses given to load() and redirects do not raise it.
// Any answer of the server is a page (a 404 page completes with its own title); only a request
// that fails (no connection, a time-out, a refused address) or a page out of PageLimits' bounds
// raises onError. A page's pictures and stylesheets are held to its budgets: those over them are
// not fetched, or not applied and not drawn.
// The location is the address last asked for (by load() or a followed link), set when its load starts.
class LitehtmlWebView : public WebView {
public:
    static constexpr unsigned CANVAS_COLOR = 0xffffff;  // under a page that sets no background

    // `http` must outlive the view. Null style: the fallback stylesheet; null pictures: drawn by no
    // renderer (the page is still laid out, hit-tested and painted on request).
    LitehtmlWebView(HttpClient& http, std::shared_ptr<PageStyle> style = nullptr, std::shared_ptr<WebPictures> pictures = nullptr,
                    const HttpOptions& options = {});
    ~LitehtmlWebView() override;
    LitehtmlWebView(const LitehtmlWebView&) = delete;
    LitehtmlWebView& operator=(const LitehtmlWebView&) = delete;

    void attach(Stage& stage) override;
    void detach() override;
    void setArea(const Rect& stageArea) override;
    Rect area() const override { return area_; }
    // A load in progress is dropped; its events never come.
    void load(const std::string& url) override;
    // Drops the page's load and the loads of its pictures.
    void stop() override;
    void release() override;
    std::string location() const override { return location_; }
    std::string title() const override { return title_; }

    bool loading() const { return fetch_.has_value(); }
    // Pictures and stylesheets of the page still being fetched.
    int resourcesLoading() const { return static_cast<int>(imageFetches_.size() + sheetFetches_.size()); }
    bool hasPage() const { return document_ != nullptr; }
    // The page's pictures decoded and kept, and the bytes they take.
    int picturesKept() const { return container_.picturesKept(); }
    std::size_t pictureBytes() const { return container_.pictureBytes(); }
    // The view's subtree on the stage, named "webView"; null while detached.
    Container* root() const;
    // The link at a point of the view's area (view coordinates), resolved; empty if none.
    std::string linkAt(Point local) const;
    // The page as shown now, at `scale` pixels a stage unit, painted first if it, its area or the
    // scale changed; null while nothing is shown (no page, detached, hidden, or an empty area).
    const PixelOverlay* picture(double scale = 1);

private:
    void fetched(const std::string& url, const HttpResponse& response);
    void failed(const std::string& message);
    // Builds the page's document; why not when it would take too long to lay out (the document
    // it had, if any, stays then).
    std::string read();
    void fetchResources();
    void imageFetched(const std::string& url, const HttpResponse& response);
    void sheetArrived(const std::string& url, const std::string& css);
    void layout();
    void settleLayout() const;
    void build();
    void place();
    void pressed(PointerEvent& e);
    void released(PointerEvent& e);

    HttpClient& http_;
    std::shared_ptr<PageStyle> style_;
    std::shared_ptr<WebPictures> pictures_;
    HttpOptions options_;
    std::optional<HttpClient::Id> fetch_;
    std::unordered_map<std::string, HttpClient::Id> imageFetches_;
    std::unordered_map<std::string, HttpClient::Id> sheetFetches_;
    std::optional<PageSource> page_;  // read again when its stylesheets have come
    int sheetsFetched_ = 0;
    std::string location_;
    std::string title_;
    Rect area_;

    // The container first: the document keeps a plain pointer to it.
    PageContainer container_;
    std::shared_ptr<litehtml::document> document_;
    cairo_surface_t* surface_ = nullptr;
    mutable bool dirty_ = true;
    mutable bool layoutDue_ = false;
    PixelOverlay overlay_;

    Stage* stage_ = nullptr;
    Container* root_ = nullptr;    // owned by the stage while attached
    std::weak_ptr<int> rootLife_;  // expires if the stage drops the root or is destroyed first
    std::weak_ptr<int> stageLife_;
    FrameHandlerId keepOnTop_ = 0;
    std::string pressedLink_;
    // Expires with the view, so that code after an event can tell a listener destroyed it.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pelmo
