/*
 * Turns CSS text into a litehtml context and, from the same text, the selector list that
 * PageSource::prepare takes as its master; file and built-in styles both go through fromText, so
 * the two stay in step.
 */
#include "platform/web/PageStyle.h"

#include <litehtml/litehtml.h>

#include "platform/core/FileText.h"

namespace pelmo {

namespace {

// Order matters: li and table start as block, and later rules of equal specificity override that.
// [hidden] outranks the tag rules wherever it stands.
const char* const FALLBACK_CSS = R"css(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, li, table, form, header, footer, section, article, nav, main { display: block; }
head, title, meta, link, style, script, template, [hidden] { display: none; }
li { display: list-item; }
body { margin: 8px; }
p { margin: 1em 0; }
a { color: #0000ee; text-decoration: underline; }
img { display: inline-block; }
table { display: table; } tr { display: table-row; } td, th { display: table-cell; }
thead { display: table-header-group; } tbody { display: table-row-group; } tfoot { display: table-footer-group; }
)css";

}  // namespace

PageStyle::PageStyle() : context_(std::make_unique<litehtml::context>()) {}

// Defined here because unique_ptr needs the complete context type, which the header only
// forward-declares.
PageStyle::~PageStyle() = default;

std::shared_ptr<PageStyle> PageStyle::fromText(const std::string& css) {
    // make_shared cannot reach the private constructor.
    std::shared_ptr<PageStyle> style(new PageStyle);
    style->context_->load_master_stylesheet(css.c_str());
    style->selectors_ = CssText::selectors(css);
    return style;
}

std::shared_ptr<PageStyle> PageStyle::fallback() {
    return fromText(FALLBACK_CSS);
}

Result<std::shared_ptr<PageStyle>> PageStyle::load(const std::string& assetDir) {
    const std::string path = assetDir + "/" + FILE;
    auto text = readFile(path);
    // No fallback here; the caller must choose it.
    if (!text) return Result<std::shared_ptr<PageStyle>>::failure("cannot read the web view's stylesheet " + path + ": " + text.error());
    return fromText(text.value());
}

}  // namespace pelmo
