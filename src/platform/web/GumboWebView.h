#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/net/HttpClient.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/WebView.h"

namespace pelmo {

class Container;
class DisplayObject;

// The embedded web view on our own display tree: pages fetched over the HTTP client, read with
// gumbo, and drawn while attached as text lines in the view's area, on top of the stage, with the
// links tappable. A tap on a link raises onLocationChanging and, unless prevented, loads the link.
// Addresses given to load() and redirects do not raise it: only what the page asks for does.
// The location is the address last asked for (by load() or a followed link), set when its load starts.
class GumboWebView : public WebView {
public:
    static constexpr double PADDING = 12;
    static constexpr double LINE_HEIGHT = 26;
    static constexpr double PARAGRAPH_GAP = 8;
    static constexpr double FONT_SIZE = 18;
    static constexpr unsigned BACKGROUND_COLOR = 0xfff8ee;
    static constexpr unsigned TEXT_COLOR = 0x3b2314;
    static constexpr unsigned LINK_COLOR = 0x1d5fa8;

    // `http` must outlive the view.
    explicit GumboWebView(HttpClient& http, const HttpOptions& options = {});
    ~GumboWebView() override;
    GumboWebView(const GumboWebView&) = delete;
    GumboWebView& operator=(const GumboWebView&) = delete;

    void attach(Stage& stage) override;
    void detach() override;
    void setArea(const Rect& stageArea) override;
    Rect area() const override { return area_; }
    // A load in progress is dropped; its events never come.
    void load(const std::string& url) override;
    void stop() override;
    void release() override;
    std::string location() const override { return location_; }
    std::string title() const override { return title_; }

    // The last page loaded well.
    const HtmlPage& page() const { return page_; }
    bool loading() const { return fetch_.has_value(); }
    // The view's subtree on the stage, named "webView"; null while detached.
    Container* root() const;

private:
    void fetched(const std::string& url, const HttpResponse& response);
    void failed(const std::string& message);
    void build();
    void place();
    void pressed(PointerEvent& e);
    void released(PointerEvent& e);

    HttpClient& http_;
    HttpOptions options_;
    std::optional<HttpClient::Id> fetch_;
    std::string location_;
    std::string title_;
    HtmlPage page_;
    Rect area_;

    Stage* stage_ = nullptr;
    Container* root_ = nullptr;    // owned by the stage while attached
    std::weak_ptr<int> rootLife_;  // expires if the stage drops the root or is destroyed first
    std::weak_ptr<int> stageLife_;
    FrameHandlerId keepOnTop_ = 0;
    std::vector<std::pair<const DisplayObject*, std::string>> links_;  // tappable lines and where they go
    const DisplayObject* pressedLink_ = nullptr;
    // Expires with the view, so that code after an event can tell a listener destroyed it.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pelmo
