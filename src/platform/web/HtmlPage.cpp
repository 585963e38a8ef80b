/*
 * Reduces an HTML document to a title and a flat list of text blocks, some of which carry a link.
 * Gumbo builds the tree, and Reader walks it in document order, collecting loose text in one
 * pending run that becomes a block whenever a paragraph element or a link begins or ends. Link
 * labels and the title are gathered separately, so they never mix with that run. Each href goes
 * through resolve(), where an empty answer means there is no usable address.
 */
#include "platform/web/HtmlPage.h"

#include <curl/curl.h>
#include <gumbo.h>

#include <memory>

#include "platform/net/HttpAddress.h"

namespace pelmo {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Text gathered with HTML's whitespace rule: every run of spaces is one space, none at the ends.
class TextRun {
public:
    // A space is only noted here and written when a visible character follows, which is what drops
    // it at the end. It is not noted while the text is empty, which drops it at the start: "  a \n
    // b " becomes "a b".
    void append(std::string_view s) {
        for (char c : s) {
            if (isSpace(c)) {
                space_ = !text_.empty();
                continue;
            }
            if (space_) text_ += ' ';
            space_ = false;
            text_ += c;
        }
    }
    void space() { space_ = !text_.empty(); }
    std::string take() {
        // A noted space must not survive into the next run, since append() would write it before
        // the first character.
        space_ = false;
        return std::move(text_);
    }
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
    bool space_ = false;
};

// Expects an element or template node, as it reads the element part of the union.
bool isSkipped(const GumboNode& n) {
    switch (n.v.element.tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT: return true;
        // The attribute's presence is enough; its value is not looked at.
        default: return gumbo_get_attribute(&n.v.element.attributes, "hidden") != nullptr;
    }
}

// Elements that start and end a paragraph.
bool isBlock(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_P:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_UL: return true;
        default: return false;
    }
}

// Declared ahead because the two functions call each other.
void gatherText(const GumboNode& n, TextRun& out);

void gatherChildren(const GumboNode& n, TextRun& out) {
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) gatherText(*static_cast<const GumboNode*>(children.data[i]), out);
}

// Everything visible below `n` as one run (a link's label, the title).
void gatherText(const GumboNode& n, TextRun& out) {
    switch (n.type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: out.append(n.v.text.text); return;
        case GUMBO_NODE_ELEMENT:
            if (isSkipped(n)) return;
            if (n.v.element.tag == GUMBO_TAG_IMG) {
                if (const GumboAttribute* alt = gumbo_get_attribute(&n.v.element.attributes, "alt")) out.append(alt->value);
                return;
            }
            // Paragraph elements inside a label cannot split it, so they only separate words: two
            // divs holding a and b give "a b".
            if (isBlock(n.v.element.tag)) out.space();
            gatherChildren(n, out);
            if (isBlock(n.v.element.tag)) out.space();
            return;
        default: return;
    }
}

// Keeps the address by reference, so the string must outlive the walk.
class Reader {
public:
    Reader(HtmlPage& page, const std::string& address) : page_(page), address_(address) {}

    void visit(const GumboNode& n) {
        switch (n.type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: run_.append(n.v.text.text); return;
            case GUMBO_NODE_DOCUMENT:
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: break;
            default: return;
        }
        if (n.type == GUMBO_NODE_DOCUMENT) {
            const GumboVector& children = n.v.document.children;
            for (unsigned i = 0; i < children.length; ++i) visit(*static_cast<const GumboNode*>(children.data[i]));
            // Text after the last paragraph element is still pending here and would be lost.
            flush();
            return;
        }
        const GumboElement& el = n.v.element;
        // The first title with any text wins. This test stands before the head and skip tests
        // because the title is normally reached through head.
        if (el.tag == GUMBO_TAG_TITLE && page_.title.empty()) {
            TextRun t;
            gatherChildren(n, t);
            page_.title = t.take();
            return;
        }
        // Must come before isSkipped(), which answers true for head and would lose the title.
        if (el.tag == GUMBO_TAG_HEAD) {
            visitChildren(n);  // only for the title; head's text is never shown
            run_.take();
            return;
        }
        if (isSkipped(n)) return;
        if (el.tag == GUMBO_TAG_IMG) {
            if (const GumboAttribute* alt = gumbo_get_attribute(&el.attributes, "alt")) run_.append(alt->value);
            return;
        }
        // Cells do not end a block, so a row stays on one line; the space keeps the words of
        // neighbouring cells apart.
        if (el.tag == GUMBO_TAG_TD || el.tag == GUMBO_TAG_TH) run_.space();
        // An anchor without an href is treated as ordinary inline text and stays in the
        // surrounding run.
        const GumboAttribute* href = el.tag == GUMBO_TAG_A ? gumbo_get_attribute(&el.attributes, "href") : nullptr;
        if (href) {
            // A link gets a block of its own, so that it can be tapped as a whole line.
            flush();
            TextRun label;
            gatherChildren(n, label);
            std::string link = HtmlPage::resolve(address_, href->value);
            std::string text = label.take();
            // A link with no label, such as an image without alt text, shows its address instead.
            // If the address was refused, a labelled link remains as plain text, and one with
            // neither gives no block.
            if (text.empty()) text = link;
            if (!text.empty()) page_.blocks.push_back({std::move(text), std::move(link)});
            return;
        }
        bool block = isBlock(el.tag);
        // Flushing on both sides keeps text before, inside and after the element in separate
        // blocks. Nested elements add no blank ones, because flush() ignores an empty run.
        if (block) flush();
        visitChildren(n);
        if (block) flush();
    }

private:
    void visitChildren(const GumboNode& n) {
        const GumboVector& children = n.v.element.children;
        for (unsigned i = 0; i < children.length; ++i) visit(*static_cast<const GumboNode*>(children.data[i]));
    }
    void flush() {
        if (!run_.empty()) page_.blocks.push_back({run_.take(), {}});
    }

    HtmlPage& page_;
    const std::string& address_;
    TextRun run_;
};

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

HtmlPage HtmlPage::parse(std::string_view html, const std::string& address) {
    HtmlPage page;
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> out(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
                                                             [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    // Without a tree the caller gets a page with no title and no blocks.
    if (!out) return page;
    Reader reader(page, address);
    // The tree is released when this function returns; the text is copied out of it during the
    // walk.
    reader.visit(*out->document);
    return page;
}

// Answers an absolute address that passes httpAddressProblem(), or an empty string for anything
// else.
std::string HtmlPage::resolve(const std::string& base, std::string_view href) {
    while (!href.empty() && isSpace(href.front())) href.remove_prefix(1);
    while (!href.empty() && isSpace(href.back())) href.remove_suffix(1);
    if (href.empty()) return {};
    // curl resolves a bare fragment like "./", losing the page's name and query; a fragment only
    // ever replaces the base's own.
    if (href.front() == '#') {
        // Sends the base, less its own fragment, through the same checks as any other address,
        // then adds the new fragment. A base ending in page?id=1#top with href #end gives one
        // ending in page?id=1#end. The recursion goes one level deep, since the shortened base has
        // no # left.
        std::string page = resolve(base, base.substr(0, base.find('#')));
        // A refused base must stay empty, or the bare fragment would pass for an address.
        return page.empty() ? page : page + std::string(href);
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return {};
    // With the page's address set first, a relative href is resolved against it; an absolute one
    // replaces it. Unknown schemes (javascript:, mailto:) are refused by curl here.
    curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0);
    // curl needs a terminated string, which a string_view does not promise.
    std::string h(href);
    if (curl_url_set(url.get(), CURLUPART_URL, h.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return {};
    // Copied first because the buffer belongs to curl and has to go back through curl_free().
    std::string resolved = text;
    curl_free(text);
    // An address curl accepts may still be unsuitable for the HTTP client; only one with no
    // reported problem is returned.
    return httpAddressProblem(resolved).empty() ? resolved : std::string();
}

std::string HtmlPage::text() const {
    std::string out;
    for (const auto& b : blocks) {
        // The newline goes between blocks, so the text has none at its end.
        if (!out.empty()) out += '\n';
        out += b.text;
    }
    return out;
}

}  // namespace pelmo
