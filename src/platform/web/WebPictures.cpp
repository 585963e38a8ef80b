/*
 * Gathers the pages to draw over the stage, skipping views that have no root, are off this stage
 * or have no picture, then sorts the rest by stage depth.
 */
#include "platform/web/WebPictures.h"

#include <algorithm>

#include "platform/display/Stage.h"
#include "platform/web/LitehtmlWebView.h"

namespace pelmo {

void WebPictures::add(LitehtmlWebView& view) {
    views_.push_back(&view);
}

void WebPictures::remove(LitehtmlWebView& view) {
    std::erase(views_, &view);
}

void WebPictures::collect(const Stage& stage, double scale, std::vector<PixelOverlay>& out) {
    out.clear();
    for (LitehtmlWebView* view : views_) {
        Container* root = view->root();
        if (!root || !stage.contains(*root)) continue;
        if (const PixelOverlay* picture = view->picture(scale)) out.push_back(*picture);
    }
    // The cast relies on each overlay's owner being the view that made it.
    auto depth = [&](const PixelOverlay& o) { return stage.childIndex(*static_cast<const LitehtmlWebView*>(o.owner)->root()); };
    std::sort(out.begin(), out.end(), [&](const PixelOverlay& a, const PixelOverlay& b) { return depth(a) < depth(b); });
}

}  // namespace pelmo
