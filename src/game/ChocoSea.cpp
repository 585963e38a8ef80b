#include "game/ChocoSea.h"

#include <algorithm>

namespace pelmo {

ChocoSea::ChocoSea() {
    mouseEnabled = false;
    mouseChildren = false;
}

void ChocoSea::fitBottom(double bottom) {
    // The body is a plain picture under the waves: stretching it keeps the look.
    DisplayObject* body = getChildByName("body");
    if (!body) return;
    const Rect b = body->localBounds();
    if (b.height <= 0) return;
    const double want = bottom - y - body->y;
    body->scaleY = std::max(0.0, want / b.height);
}

}  // namespace pelmo
