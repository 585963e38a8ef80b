#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/web/CssText.h"

namespace litehtml {
class context;
}

namespace pelmo {

// The default stylesheet of every page (what HTML's elements look like before a page styles them),
// parsed once and shared by the web views. litehtml comes with none of its own.
class PageStyle {
public:
    // Below the asset folder.
    static constexpr const char* FILE = "web/default.css";

    // The stylesheet of `assetDir`; fails naming the file when it cannot be read.
    static Result<std::shared_ptr<PageStyle>> load(const std::string& assetDir);
    static std::shared_ptr<PageStyle> fromText(const std::string& css);
    // What a view uses when the asset cannot be read: hidden head and scripts, block paragraphs.
    static std::shared_ptr<PageStyle> fallback();

    ~PageStyle();
    litehtml::context& context() const { return *context_; }
    // Its selectors, which litehtml matches on every element of every page.
    const std::vector<SelectorShape>& selectors() const { return selectors_; }

private:
    PageStyle();
    std::unique_ptr<litehtml::context> context_;
    std::vector<SelectorShape> selectors_;
};

}  // namespace pelmo
