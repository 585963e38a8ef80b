#pragma once

#include <litehtml/litehtml.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/web/PageImage.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace pelmo {

// What litehtml asks of its host, on cairo: text in the game's Hangul font, backgrounds, borders,
// list markers and the page's pictures, clipped as the page says. One page at a time; the web view
// owns it and fetches the pictures and stylesheets it names.
class PageContainer final : public litehtml::document_container {
public:
    static constexpr int DEFAULT_FONT_SIZE = 16;

    PageContainer();
    ~PageContainer();
    PageContainer(const PageContainer&) = delete;
    PageContainer& operator=(const PageContainer&) = delete;

    // Forgets the last page (its title, base, pictures and stylesheets) for one from `url`.
    void startPage(const std::string& url);
    // For the same page read again (when its stylesheets have come): keeps its pictures and
    // stylesheets, takes its title anew.
    void readAgain();
    void setViewport(int width, int height);
    // The document's first title, whitespace collapsed.
    const std::string& title() const { return title_; }
    // An address in the page (an image source, a link) made absolute; empty if it goes nowhere.
    std::string resolve(const std::string& href, const std::string& baseUrl = {}) const;

    // Pictures the page asked for since the last call, as absolute addresses, each once.
    std::vector<std::string> takeImageRequests();
    // A picture that has come; false (and not kept) when the page has one for that address already
    // or it would take the page's pictures past their byte budget.
    bool addImage(const std::string& url, PageImage image);
    // What the page's pictures take decoded, and what they may take still.
    std::size_t pictureBytes() const { return pictureBytes_; }
    std::size_t pictureBytesLeft() const;
    int picturesKept() const { return static_cast<int>(images_.size()); }
    // Stylesheets the page links or imports that have not come yet, as absolute addresses, each once.
    std::vector<std::string> takeStylesheetRequests();
    // A stylesheet's text (empty for one that failed), given to the page when it is read again.
    void addStylesheet(const std::string& url, std::string css);

    // litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override { return DEFAULT_FONT_SIZE; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    // Taps are hit-tested by the web view itself, which raises the location change.
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    // A linked or imported stylesheet: its text if it has come, else asked for (the view reads the
    // page again once it is here).
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    struct Clip {
        litehtml::position box;
        litehtml::border_radiuses radius;
    };

    const PageImage* image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
    void applyClips(cairo_t* cr) const;

    cairo_font_face_t* regular_ = nullptr;
    cairo_font_face_t* bold_ = nullptr;
    std::string pageUrl_;
    std::string baseUrl_;
    std::string title_;
    bool titled_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<Clip> clips_;
    std::unordered_map<std::string, PageImage> images_;
    std::size_t pictureBytes_ = 0;
    std::vector<std::string> asked_;       // every picture asked for on this page
    std::vector<std::string> newlyAsked_;  // not yet taken by the view
    std::unordered_map<std::string, std::string> sheets_;
    std::vector<std::string> sheetsAsked_;
    std::vector<std::string> newSheets_;
};

}  // namespace pelmo
