#pragma once

#include <vector>

#include "platform/render/PixelOverlay.h"

namespace pelmo {

class Stage;
class LitehtmlWebView;

// The web views a platform made, so that its renderer can draw their pages over the stage. A view
// joins at construction and leaves at destruction.
class WebPictures {
public:
    void add(LitehtmlWebView& view);
    void remove(LitehtmlWebView& view);
    // The pages of the views shown on `stage`, lowest on the stage first, at `scale` target pixels
    // a stage unit. `out` keeps its storage, so a frame at rest allocates nothing; a page is
    // painted again only when it, its area or the scale changed.
    void collect(const Stage& stage, double scale, std::vector<PixelOverlay>& out);

private:
    std::vector<LitehtmlWebView*> views_;
};

}  // namespace pelmo
