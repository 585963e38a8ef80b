/*
 * Answers what litehtml asks of its host: it makes and measures fonts, draws text, markers,
 * backgrounds and borders through cairo, and looks up the page's pictures and stylesheets by
 * resolved address. Nothing is fetched here: load_image and import_css queue an address once a
 * page, the owner takes the queues, fetches, and hands results back through addImage and
 * addStylesheet. A picture is then found by the next layout or drawing, a stylesheet by the next
 * reading of the page. startPage must come before a page is read, because it sets the address
 * relative ones are resolved against and empties all that belonged to the page before. Each
 * drawing call saves the cairo state, applies the clips stacked by set_clip, draws and restores,
 * so nothing it sets reaches the next call.
 */
#include "platform/web/PageContainer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/render/FontLocator.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageUrl.h"

namespace pelmo {

namespace {

// A font as litehtml holds it: a cairo scaled font and what was asked besides.
struct Font {
    // May be cairo's error object instead of a usable font, so text_width and draw_text test its
    // status first.
    cairo_scaled_font_t* scaled = nullptr;
    litehtml::font_metrics metrics;
    // The three lines are no part of a cairo font; draw_text draws them itself from these flags.
    bool underline = false;
    bool lineThrough = false;
    bool overline = false;
};

// The handle is the Font's own address, as create_font returned it; a zero handle gives null,
// which the callers test for.
Font* fontOf(litehtml::uint_ptr h) {
    return reinterpret_cast<Font*>(h);
}

cairo_t* cairoOf(litehtml::uint_ptr hdc) {
    return reinterpret_cast<cairo_t*>(hdc);
}

// Channels of 0 to 255 become cairo's 0 to 1, so 51 becomes 0.2.
void setColour(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A box and its corners' radii in doubles: litehtml's values can be anything a page made them, and
// its own helpers (right(), bottom(), the radii's -=) add them as ints.
struct Box {
    double x, y, w, h;
    // For example, x and width of 2,000,000,000 each add up to 4,000,000,000, which a double holds
    // exactly and a 32-bit int cannot.
    explicit Box(const litehtml::position& p) : x(p.x), y(p.y), w(p.width), h(p.height) {}
    Box(double x, double y, double w, double h) : x(x), y(y), w(w), h(h) {}
};

struct Radii {
    // Corner first, then axis. Only tr_y has an underscore, since `try` is a keyword.
    double tlx, tly, trx, tr_y, brx, bry, blx, bly;
    explicit Radii(const litehtml::border_radiuses& r)
        : tlx(r.top_left_x),
          tly(r.top_left_y),
          trx(r.top_right_x),
          tr_y(r.top_right_y),
          brx(r.bottom_right_x),
          bry(r.bottom_right_y),
          blx(r.bottom_left_x),
          bly(r.bottom_left_y) {}
    // The radii inside borders of these widths, none below zero.
    Radii inside(double top, double right, double bottom, double left) const {
        // A horizontal radius loses the width of the left or right border beside it, a vertical
        // one that of the top or bottom. A radius of 10 inside a border of 4 becomes 6; inside a
        // border of 12 it becomes 0, a sharp corner.
        Radii r = *this;
        auto less = [](double& v, double by) { v = std::max(0.0, v - by); };
        less(r.tlx, left), less(r.tly, top), less(r.trx, right), less(r.tr_y, top);
        less(r.brx, right), less(r.bry, bottom), less(r.blx, left), less(r.bly, bottom);
        return r;
    }
};

// A rectangle with each corner rounded by its own radii, as CSS draws it.
void roundedRect(cairo_t* cr, const Box& b, const Radii& r) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    // Only horizontal radii are tested here; a corner with a horizontal radius but no vertical one
    // gets its sharp point from the branches below.
    if (r.tlx <= 0 && r.trx <= 0 && r.brx <= 0 && r.blx <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // An elliptic quarter around (cx, cy), starting at angle `from`.
    auto corner = [&](double cx, double cy, double rx, double ry, double from) {
        // Path points are transformed as they are added, so the unit arc stays an ellipse after
        // the restore. A scale by zero would put the context in an error state, which is why the
        // callers below ask for both radii above zero.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + M_PI / 2);
        cairo_restore(cr);
    };
    // Starts apart from any path already there: draw_borders adds the inner outline after the
    // outer one, and a line would otherwise join them. The outline then runs clockwise from the
    // top right corner, cairo_arc adding the straight edge up to each arc.
    cairo_new_sub_path(cr);
    if (r.trx > 0 && r.tr_y > 0)
        corner(x + w - r.trx, y + r.tr_y, r.trx, r.tr_y, -M_PI / 2);
    else
        cairo_line_to(cr, x + w, y);
    if (r.brx > 0 && r.bry > 0)
        corner(x + w - r.brx, y + h - r.bry, r.brx, r.bry, 0);
    else
        cairo_line_to(cr, x + w, y + h);
    if (r.blx > 0 && r.bly > 0)
        corner(x + r.blx, y + h - r.bly, r.blx, r.bly, M_PI / 2);
    else
        cairo_line_to(cr, x, y + h);
    if (r.tlx > 0 && r.tly > 0)
        corner(x + r.tlx, y + r.tly, r.tlx, r.tly, M_PI);
    else
        cairo_line_to(cr, x, y);
    cairo_close_path(cr);
}

// Every run of HTML whitespace as one space, none at the ends.
std::string collapseSpaces(const char* text) {
    std::string out;
    bool space = false;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f') {
            // A space is only noted here and written before the next visible character, so none is
            // left at the end; while the output is empty it is not even noted. "  a \n b " becomes
            // "a b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += *c;
    }
    return out;
}

}  // namespace

PageContainer::PageContainer() {
    // The family the text renderer found; when there is none, fontconfig's own choice still draws.
    const auto& fonts = FontLocator::hangul();
    const std::string family = fonts ? fonts.value().regular.family : std::string("sans-serif");
    // Two faces serve every font of a page: create_font picks one by weight and adds size and
    // slant itself.
    regular_ = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    bold_ = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
}

PageContainer::~PageContainer() {
    cairo_font_face_destroy(regular_);
    cairo_font_face_destroy(bold_);
}

// Clearing the asked lists lets the new page ask for addresses the old one had used up. Pointers
// obtained from image() are dead after this.
void PageContainer::startPage(const std::string& url) {
    pageUrl_ = url;
    baseUrl_ = url;
    title_.clear();
    titled_ = false;
    clips_.clear();
    images_.clear();
    pictureBytes_ = 0;
    asked_.clear();
    newlyAsked_.clear();
    sheets_.clear();
    sheetsAsked_.clear();
    newSheets_.clear();
}

// For a second reading of the same page once its stylesheets have come. Pictures, stylesheets and
// the asked lists stay, so the sheets are found at once and only addresses not met before are
// queued.
void PageContainer::readAgain() {
    title_.clear();
    titled_ = false;
    clips_.clear();
}

void PageContainer::setViewport(int width, int height) {
    width_ = width;
    height_ = height;
}

// Resolves in two steps: baseUrl against the page's base, then href against the result, so that a
// name in a stylesheet is taken relative to the stylesheet. An empty result means no usable
// address, and load_image and import_css drop it.
std::string PageContainer::resolve(const std::string& href, const std::string& baseUrl) const {
    return resolvePageUrl(baseUrl.empty() ? baseUrl_ : resolvePageUrl(baseUrl_, baseUrl), href);
}

std::vector<std::string> PageContainer::takeImageRequests() {
    // Leaves the queue empty, so an address is handed out once; asked_ still remembers it.
    return std::exchange(newlyAsked_, {});
}

std::size_t PageContainer::pictureBytesLeft() const {
    // The min keeps the unsigned subtraction from wrapping to a huge budget.
    return PageLimits::MAX_PICTURE_BYTES - std::min(pictureBytes_, PageLimits::MAX_PICTURE_BYTES);
}

bool PageContainer::addImage(const std::string& url, PageImage image) {
    // A second picture for one address is refused, so its bytes are counted once. One exactly as
    // large as the room left still fits. False tells the caller that nothing changed and no new
    // layout is needed.
    if (images_.count(url) || image.bytes() > pictureBytesLeft()) return false;
    pictureBytes_ += image.bytes();
    images_.emplace(url, std::move(image));
    return true;
}

std::vector<std::string> PageContainer::takeStylesheetRequests() {
    return std::exchange(newSheets_, {});
}

void PageContainer::addStylesheet(const std::string& url, std::string css) {
    // Empty text is a proper entry: it marks a stylesheet that failed or was not admitted as
    // settled, so that import_css finds it and does not ask again.
    sheets_.insert_or_assign(url, std::move(css));
}

void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
    // Emptied first, so that each early return below leaves an empty stylesheet and the page is
    // read on without it.
    text.clear();
    // litehtml hands `@import "x.css"` over with its quotes, and `@import url(x.css)` as it stands.
    std::string_view name = url;
    // Trims one space a turn from either end. The view points into `url`, so nothing is copied
    // until the name is resolved.
    while (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        name = name.front() == ' ' ? name.substr(1) : name.substr(0, name.size() - 1);
    // The length test ensures that the four characters of "url(" and the closing bracket are
    // separate. For url(x.css), 10 characters, it keeps 5 from position 4: x.css. Quotes inside
    // the brackets are left for the next step.
    if (name.size() >= 5 && name.substr(0, 4) == "url(" && name.back() == ')') name = name.substr(4, name.size() - 5);
    // At least two characters, because a lone quote would match itself as both ends and the length
    // minus 2 would wrap.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    std::string address = resolve(std::string(name), baseurl);
    if (address.empty()) return;
    if (auto it = sheets_.find(address); it != sheets_.end()) {
        text = it->second;
        baseurl = address;  // what the stylesheet names is relative to it
        return;
    }
    // Asked for but not here yet: the text stays empty and the address is not queued twice.
    if (std::find(sheetsAsked_.begin(), sheetsAsked_.end(), address) != sheetsAsked_.end()) return;
    // The copy must be made before the next line moves the string away.
    sheetsAsked_.push_back(address);
    newSheets_.push_back(std::move(address));
}

// Resolves as load_image does, so both arrive at the same key. Null when the picture has not come,
// was refused or was never asked for; callers then draw without it. The empty test spares
// resolving addresses while no picture is there.
const PageImage* PageContainer::image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const {
    if (!src || !*src || images_.empty()) return nullptr;
    auto it = images_.find(resolve(src, baseurl ? baseurl : ""));
    return it == images_.end() ? nullptr : &it->second;
}

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t*, int size, int weight, litehtml::font_style italic,
                                              unsigned int decoration, litehtml::font_metrics* fm) {
    // Every family is the game's font: a page of the content server is written for it. A size
    // out of range (a page's huge or nested font sizes, or what they overflowed to) is drawn at
    // the nearest one in range.
    size = std::clamp(size, 1, PageLimits::MAX_FONT_SIZE);
    // Owned through the handle returned below until litehtml gives it back to delete_font, also
    // when cairo could not make the font.
    auto* font = new Font;
    cairo_matrix_t matrix, identity;
    cairo_matrix_init_scale(&matrix, size, size);
    if (italic == litehtml::fontStyleItalic) {
        // The third value moves x by -0.2 of y. As y grows downwards, a point 10 above the
        // baseline moves 2 to the right, which leans the letters. The slant is applied before the
        // size.
        cairo_matrix_t slant{1, 0, -0.2, 1, 0, 0};
        cairo_matrix_multiply(&matrix, &slant, &matrix);
    }
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Unhinted metrics, so that a text measures the same wherever it is drawn.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // There is no weight between the two faces: 500 is drawn regular, 600 bold.
    font->scaled = cairo_scaled_font_create(weight >= 600 ? bold_ : regular_, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(font->scaled) != CAIRO_STATUS_SUCCESS) {
        // Measured as nothing and never drawn (an error font would stop the whole picture).
        font->metrics.x_height = 1;
        if (fm) *fm = font->metrics;
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }

    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font->scaled, &fe);
    cairo_text_extents_t x;
    cairo_scaled_font_text_extents(font->scaled, "x", &x);
    // Height is the sum of the rounded parts, so that the baseline draw_text finds from the
    // descent agrees with the ascent. With 14.6 and 3.7 it is 15 + 4 = 19, where rounding the sum
    // would give 18.
    font->metrics.ascent = static_cast<int>(std::lround(fe.ascent));
    font->metrics.descent = static_cast<int>(std::lround(fe.descent));
    font->metrics.height = font->metrics.ascent + font->metrics.descent;
    // The bearing is negative for a letter rising above the baseline, hence the minus.
    font->metrics.x_height = std::max(1, static_cast<int>(std::lround(-x.y_bearing)));
    // A line under or through the text runs on across its spaces, so they are drawn too.
    font->metrics.draw_spaces = decoration != litehtml::font_decoration_none;
    font->underline = decoration & litehtml::font_decoration_underline;
    font->lineThrough = decoration & litehtml::font_decoration_linethrough;
    font->overline = decoration & litehtml::font_decoration_overline;
    if (fm) *fm = font->metrics;
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void PageContainer::delete_font(litehtml::uint_ptr hFont) {
    Font* font = fontOf(hFont);
    if (!font) return;
    cairo_scaled_font_destroy(font->scaled);
    delete font;
}

int PageContainer::pt_to_px(int pt) const {
    // Widened before multiplying, so no int overflows, then held within what an int can take. 12
    // points make 16 pixels; 10 make 13, the fraction being dropped.
    return static_cast<int>(std::clamp(static_cast<long long>(pt) * 96 / 72, -1'000'000'000LL, 1'000'000'000LL));
}

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    Font* font = fontOf(hFont);
    if (!font || !text || cairo_scaled_font_status(font->scaled) != CAIRO_STATUS_SUCCESS) return 0;
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(font->scaled, text, &e);
    // The advance, not the inked width, so that spaces count and the next piece of text starts in
    // the right place.
    return static_cast<int>(std::lround(e.x_advance));
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                              const litehtml::position& pos) {
    Font* font = fontOf(hFont);
    cairo_t* cr = cairoOf(hdc);
    if (!font || !text || !cr || cairo_scaled_font_status(font->scaled) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    // Has to follow the save: a cairo clip can only shrink until it is restored.
    applyClips(cr);
    cairo_set_scaled_font(cr, font->scaled);
    setColour(cr, color);
    const Box box(pos);
    // Measured up from the bottom of the box: at y 100, with height 19 and descent 4, the baseline
    // is at 115.
    const double baseline = box.y + box.h - font->metrics.descent;
    cairo_move_to(cr, box.x, baseline);
    cairo_show_text(cr, text);
    // A sixteenth of the font's height, at least 1: a height of 32 gives a line of 2.
    const double thickness = std::max(1.0, font->metrics.height / 16.0);
    auto line = [&](double y) {
        cairo_rectangle(cr, box.x, y, text_width(text, hFont), thickness);
        cairo_fill(cr);
    };
    // The underline starts one thickness below the baseline, the line through the text half an
    // x-height above it, and the overline at the top of the box.
    if (font->underline) line(baseline + thickness);
    if (font->lineThrough) line(baseline - font->metrics.x_height / 2.0);
    if (font->overline) line(box.y);
    cairo_restore(cr);
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    cairo_t* cr = cairoOf(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    const Box p(marker.pos);
    // Until the marker's picture is there, the item falls through to the shape its marker type
    // asks for.
    if (const PageImage* img = image(marker.image.c_str(), marker.baseurl); img && *img) {
        cairo_translate(cr, p.x, p.y);
        // From here one unit is one pixel of the picture: 32 pixels across a marker 8 wide gives a
        // scale of 0.25.
        cairo_scale(cr, p.w / img->width(), p.h / img->height());
        cairo_set_source_surface(cr, img->surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    setColour(cr, marker.color);
    switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            cairo_set_line_width(cr, std::max(1.0, p.w / 6.0));
            // The half taken off makes room for the stroke: a box 6 wide has a line of 1 and a
            // radius of 2.5, reaching exactly 3 from the centre. The max stops an empty box from
            // giving a negative radius.
            cairo_arc(cr, p.x + p.w / 2.0, p.y + p.h / 2.0, std::max(0.0, p.w / 2.0 - 0.5), 0, 2 * M_PI);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.w, p.h);
            cairo_fill(cr);
            break;
        default:  // a disc; litehtml writes the numbers of ordered lists with draw_text itself
            cairo_arc(cr, p.x + p.w / 2.0, p.y + p.h / 2.0, std::max(0.0, p.w / 2.0), 0, 2 * M_PI);
            cairo_fill(cr);
            break;
    }
    cairo_restore(cr);
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    if (!src || !*src) return;
    std::string url = resolve(src, baseurl ? baseurl : "");
    // The repeat test comes before the limit, so a known address uses up no place. The limit also
    // keeps this search short.
    if (url.empty() || std::find(asked_.begin(), asked_.end(), url) != asked_.end()) return;
    // The pictures after the first few are never fetched, so never drawn.
    if (static_cast<int>(asked_.size()) >= PageLimits::MAX_PICTURES) return;
    asked_.push_back(url);
    newlyAsked_.push_back(std::move(url));
}

// Zero by zero until the picture has come; the owner lays the page out again after addImage so
// that the real size is asked for.
void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
    const PageImage* img = image(src, baseurl);
    sz.width = img ? img->width() : 0;
    sz.height = img ? img->height() : 0;
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    cairo_t* cr = cairoOf(hdc);
    if (!cr) return;
    cairo_save(cr);
    applyClips(cr);
    // Two clips in turn leave only what lies in both the rounded border box and the clip box.
    // cairo_clip also clears the path, so the second starts afresh.
    roundedRect(cr, Box(bg.border_box), Radii(bg.border_radius));
    cairo_clip(cr);
    const Box c(bg.clip_box);
    cairo_rectangle(cr, c.x, c.y, c.w, c.h);
    cairo_clip(cr);
    // The colour goes down first and shows through the picture's transparent parts and around it.
    if (bg.color.alpha) {
        setColour(cr, bg.color);
        cairo_paint(cr);
    }
    const PageImage* img = bg.image.empty() ? nullptr : image(bg.image.c_str(), bg.baseurl.c_str());
    if (img && *img && bg.image_size.width > 0 && bg.image_size.height > 0) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img->surface());
        // Pattern space is the picture's pixels; user space puts it at its position and size.
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, bg.position_x, bg.position_y);
        // Maps picture pixels to the page, and is then inverted, because cairo wants a pattern's
        // matrix from page to picture. A picture 100 pixels wide shown 50 wide at x 10 puts pixel
        // 50 at 35, so the inverse takes 35 back to 50.
        cairo_matrix_scale(&m, double(bg.image_size.width) / img->width(), double(bg.image_size.height) / img->height());
        if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&m);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        switch (bg.repeat) {
            case litehtml::background_repeat_repeat:
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                cairo_rectangle(cr, c.x, c.y, c.w, c.h);
                break;
            case litehtml::background_repeat_repeat_x:
                // The pattern repeats both ways; the rectangle, one picture high, keeps a single
                // row of it. The vertical case below does the same with a column.
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                cairo_rectangle(cr, c.x, bg.position_y, c.w, bg.image_size.height);
                break;
            case litehtml::background_repeat_repeat_y:
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                cairo_rectangle(cr, bg.position_x, c.y, bg.image_size.width, c.h);
                break;
            default:
                // Its edge pixels carry on to its edge instead of fading into what is beside it.
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                cairo_rectangle(cr, bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height);
                break;
        }
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this drops only ours.
        cairo_pattern_destroy(pattern);
    }
    cairo_restore(cr);
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p, bool) {
    cairo_t* cr = cairoOf(hdc);
    if (!cr) return;
    // The style only decides whether a side is drawn; each side drawn is filled solid in its
    // colour.
    auto shown = [](const litehtml::border& s) {
        return s.width > 0 && s.style != litehtml::border_style_none && s.style != litehtml::border_style_hidden;
    };
    if (!shown(b.top) && !shown(b.right) && !shown(b.bottom) && !shown(b.left)) return;
    cairo_save(cr);
    applyClips(cr);
    // The ring between the border box and the padding box, both with their corners rounded.
    const Box box(p);
    const double top = b.top.width, right = b.right.width, bottom = b.bottom.width, left = b.left.width;
    // A box of 100 by 50 with borders of 2 all round leaves 96 by 46.
    const Box inner(box.x + left, box.y + top, box.w - left - right, box.h - top - bottom);
    const Radii outerRadius(b.radius);
    const Radii innerRadius = outerRadius.inside(top, right, bottom, left);
    // Each side takes the triangle from its two corners to the middle of the box, so that sides of
    // different colours meet on the diagonals.
    const double cx = box.x + box.w / 2.0, cy = box.y + box.h / 2.0;
    const double x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
    struct Side {
        const litehtml::border& border;
        double ax, ay, bx, by;
    };
    const Side sides[] = {{b.top, x0, y0, x1, y0}, {b.right, x1, y0, x1, y1}, {b.bottom, x1, y1, x0, y1}, {b.left, x0, y1, x0, y0}};
    for (const Side& side : sides) {
        if (!shown(side.border)) continue;
        cairo_save(cr);
        cairo_move_to(cr, side.ax, side.ay);
        cairo_line_to(cr, side.bx, side.by);
        cairo_line_to(cr, cx, cy);
        cairo_close_path(cr);
        // Limits the whole ring drawn below to this side's triangle; the restore at the end of the
        // turn lifts the limit for the next side.
        cairo_clip(cr);
        roundedRect(cr, box, outerRadius);
        // Borders that use up the whole box leave no inner area, and the side is then filled right
        // to the middle.
        if (inner.w > 0 && inner.h > 0) roundedRect(cr, inner, innerRadius);
        // Both outlines run the same way round, so the default winding rule would fill the hole
        // too. Under even-odd, a point inside both is crossed twice and left empty.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setColour(cr, side.border.color);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
    // The first caption of a reading wins. A flag and not the title's emptiness decides, so an
    // empty first caption counts as well.
    if (titled_ || !caption) return;
    titled_ = true;
    title_ = collapseSpaces(caption);
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
    if (!base_url || !*base_url) return;
    // Against the page's own address, not the current base, so that a second reading gets the same
    // result. A base that cannot be resolved leaves the old one.
    std::string base = resolvePageUrl(pageUrl_, base_url);
    if (!base.empty()) baseUrl_ = std::move(base);
}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    // Letter case exists only for the Latin letters of the game's pages; Hangul has none.
    bool wordStart = true;
    // Goes byte by byte: in UTF-8 each byte of a Hangul letter lies outside ASCII, so none is
    // mistaken for a Latin letter.
    for (char& c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Capitalizing touches only the first letter after a space, tab or newline and leaves the
        // rest alone: "big gAME" becomes "Big GAME", "well-known" becomes "Well-known".
        if (tt == litehtml::text_transform_uppercase || (tt == litehtml::text_transform_capitalize && wordStart && letter)) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        } else if (tt == litehtml::text_transform_lowercase) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        wordStart = c == ' ' || c == '\t' || c == '\n';
    }
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) {
    // Kept here instead of being set on cairo at once, because each drawing call restores the
    // context and must apply the whole stack again.
    clips_.push_back({pos, radius});
}

void PageContainer::del_clip() {
    // A call without a matching set_clip does nothing; popping an empty vector would be undefined.
    if (!clips_.empty()) clips_.pop_back();
}

void PageContainer::applyClips(cairo_t* cr) const {
    // Each box narrows the area left by those before it, so the order does not matter. Call it
    // only between a save and a restore.
    for (const Clip& c : clips_) {
        roundedRect(cr, Box(c.box), Radii(c.radius));
        cairo_clip(cr);
    }
}

void PageContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, width_, height_);
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    // Device size equals the view's size, so media queries about the device are answered for the
    // view's area and not for the screen.
    media.width = media.device_width = width_;
    media.height = media.device_height = height_;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    // Agrees with pt_to_px, which takes 96 pixels to 72 points.
    media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "ko";
    culture = "ko-KR";
}

}  // namespace pelmo
