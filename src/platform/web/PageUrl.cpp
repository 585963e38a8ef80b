#include "platform/web/PageUrl.h"

#include <memory>

#include "platform/net/CurlLibrary.h"
#include "platform/net/HttpAddress.h"

namespace pelmo {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct UrlDeleter {
    const CurlLibrary* curl;
    void operator()(CURLU* u) const { curl->urlCleanup(u); }
};

}  // namespace

std::string resolvePageUrl(const std::string& base, std::string_view href) {
    while (!href.empty() && isSpace(href.front())) href.remove_prefix(1);
    while (!href.empty() && isSpace(href.back())) href.remove_suffix(1);
    if (href.empty()) return {};
    // curl resolves a bare fragment like "./", losing the page's name and query; a fragment only
    // ever replaces the base's own.
    if (href.front() == '#') {
        std::string page = resolvePageUrl(base, base.substr(0, base.find('#')));
        return page.empty() ? page : page + std::string(href);
    }
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) return {};
    std::unique_ptr<CURLU, UrlDeleter> url(curl->url(), UrlDeleter{curl});
    if (!url) return {};
    // With the page's address set first, a relative href is resolved against it; an absolute one
    // replaces it. Unknown schemes (javascript:, mailto:) are refused by curl here.
    curl->urlSet(url.get(), CURLUPART_URL, base.c_str(), 0);
    std::string h(href);
    if (curl->urlSet(url.get(), CURLUPART_URL, h.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) return {};
    char* text = nullptr;
    if (curl->urlGet(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return {};
    std::string resolved = text;
    curl->free(text);
    return httpAddressProblem(resolved).empty() ? resolved : std::string();
}

}  // namespace pelmo
