#pragma once

// Small value types shared by the display tree, drawing and the web view.
namespace pelmo {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Point centre() const { return {x + width / 2, y + height / 2}; }
    // The left and top edges are inside, the right and bottom ones outside, so that two rectangles
    // side by side never both hold a point on their shared edge.
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    // The overlap of two rectangles; empty() when they do not overlap.
    Rect intersected(const Rect& o) const;
    Rect united(const Rect& o) const;
};

// A transform of the display tree: uniform or non-uniform scale then translation (no rotation).
struct Transform {
    double sx = 1;
    double sy = 1;
    double tx = 0;
    double ty = 0;

    Point apply(Point p) const { return {p.x * sx + tx, p.y * sy + ty}; }
    Point invert(Point p) const { return {sx != 0 ? (p.x - tx) / sx : 0, sy != 0 ? (p.y - ty) / sy : 0}; }
    Rect apply(const Rect& r) const;
    // The rectangle that apply(Rect) maps onto r.
    Rect invert(const Rect& r) const;
    // this ∘ child: first child, then this.
    Transform then(const Transform& child) const { return {sx * child.sx, sy * child.sy, sx * child.tx + tx, sy * child.ty + ty}; }
};

// RGB multipliers applied to a picture's colours; inherited by multiplication.
struct Tint {
    double r = 1;
    double g = 1;
    double b = 1;

    bool identity() const { return r == 1 && g == 1 && b == 1; }
    Tint operator*(const Tint& o) const { return {r * o.r, g * o.g, b * o.b}; }
    // 0xRRGGBB as multipliers, 0xFFFFFF being no tint.
    static Tint fromRgb(unsigned rgb) { return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0}; }
};

}  // namespace pelmo
