/*
 * Each request joins the list before the address is judged; takeOpened swaps the list out, leaving
 * it empty.
 */
#include "platform/web/RecordingBrowser.h"

#include "platform/net/HttpAddress.h"

namespace pelmo {

bool RecordingBrowser::open(const std::string& url) {
    opened_.push_back(url);
    return !failing_ && httpAddressProblem(url).empty();
}

std::vector<std::string> RecordingBrowser::takeOpened() {
    std::vector<std::string> out;
    out.swap(opened_);
    return out;
}

}  // namespace pelmo
