#pragma once

#include <memory>
#include <string>

#include "platform/display/DisplayObject.h"

namespace pelmo {

// A library picture: an SVG document with its natural size in stage units. Shared by every Bitmap
// that shows it; `id` keys the drawing caches.
struct Picture {
    int id = 0;
    std::string name;
    double width = 0;
    double height = 0;
    std::string svg;  // the document, palette already filled in

    static std::shared_ptr<const Picture> make(std::string name, double width, double height, std::string svg);
    // A plain rectangle of one colour, e.g. the black bands.
    static std::shared_ptr<const Picture> solid(std::string name, double width, double height, unsigned rgb, double opacity = 1);
};

// A library picture placed in the tree. It takes the pointer as part of its container.
class Bitmap : public DisplayObject {
public:
    explicit Bitmap(std::shared_ptr<const Picture> picture, bool smoothing = true) : picture(std::move(picture)), smoothing(smoothing) {}

    std::shared_ptr<const Picture> picture;
    bool smoothing;

    Rect localBounds() const override;
    bool interactive() const override { return false; }
    bool hitContent(Point p) const override { return localBounds().contains(p); }
    void collectDraw(DrawList& list, const DrawState& state) const override;
};

// A filled rectangle (covers, the web view's page). Like a picture, it takes the pointer for its container.
class Shape : public DisplayObject {
public:
    Shape(double width, double height, unsigned rgb, double opacity = 1)
        : boxWidth(width), boxHeight(height), color(rgb), fillAlpha(opacity) {}

    double boxWidth;
    double boxHeight;
    unsigned color;
    double fillAlpha;

    Rect localBounds() const override { return {0, 0, boxWidth, boxHeight}; }
    bool interactive() const override { return false; }
    bool hitContent(Point p) const override { return localBounds().contains(p); }
    void collectDraw(DrawList& list, const DrawState& state) const override;
};

}  // namespace pelmo
