#pragma once

#include <string>

namespace pelmo::test {

// Pages made to a shape, for the web view's bounds: the hostile ones of the probe and the largest
// that stay within the bounds. Each has a title, so that a page that loads passes the game's test.

inline std::string repeated(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// `levels` nested elements of `open` (left open: HTML closes them at the end) around a word.
inline std::string nestedPage(const std::string& open, int levels) {
    return "<title>깊은 페이지</title>" + repeated(open, levels) + "글자";
}

// The elements under body: html, head, title and body are four more.
inline std::string flatPage(int paragraphs) {
    return "<title>넓은 페이지</title>" + repeated("<p>글</p>", paragraphs);
}

// `pictures` tiny pictures of `url` (each address made its own by a query, as a browser would
// fetch each), with a paragraph after them.
inline std::string picturePage(const std::string& url, int pictures) {
    std::string page = "<title>그림 페이지</title><body style=\"margin:0\">";
    for (int i = 0; i < pictures; ++i) page += "<img src=\"" + url + "?n=" + std::to_string(i) + "\" width=\"4\" height=\"4\">";
    return page + "<p>아래</p></body>";
}

}  // namespace pelmo::test
