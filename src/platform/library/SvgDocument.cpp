/*
 * Works on SVG text alone, with no state kept between calls: placeholders are filled from a
 * palette, and the size is read from the root element of whatever text is passed. Failures are
 * phrases without a subject, such as "has ...", so the caller can put the file's path in front.
 */
#include "platform/library/SvgDocument.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pugixml.hpp>

#include "platform/library/Placeholders.h"

namespace pelmo {

Result<std::string> SvgDocument::fillPalette(const std::string& svg, const std::map<std::string, std::string>& palette) {
    std::string out;
    out.reserve(svg.size());
    std::vector<std::string> missing;
    auto scan = Placeholders::fill(svg, out, [&](const std::string& key, std::string& to) {
        // A missing key adds nothing to the output and is listed once, however often it occurs.
        if (auto it = palette.find(key); it != palette.end())
            to += it->second;
        else if (std::find(missing.begin(), missing.end(), key) == missing.end())
            missing.push_back(key);
        return true;  // on, to name every missing key
    });
    // Tested first because the scan stopped early here, so the list of missing keys may be
    // incomplete.
    if (scan == Placeholders::Scan::Unclosed) return Result<std::string>::failure("has \"{{\" without a closing \"}}\"");
    if (!missing.empty()) {
        std::string list;
        for (const auto& k : missing) list += (list.empty() ? "" : ", ") + ("{{" + k + "}}");
        return Result<std::string>::failure(palette.empty() ? "has placeholders " + list + " but the picture gives no palette"
                                                            : "needs " + list + " but the palette has no value for " +
                                                                  (missing.size() == 1 ? "it" : "them"));
    }
    return out;
}

// For example, "10mm" becomes 10 * 96 / 25.4, about 37.8.
std::optional<double> SvgDocument::parseLength(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (end == begin || !(v > 0)) return std::nullopt;
    // All the text after the number has to be a known unit, apart from trailing spaces.
    std::string unit(end);
    while (!unit.empty() && unit.back() == ' ') unit.pop_back();
    static const std::pair<const char*, double> UNITS[] = {
        {"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
    };
    for (const auto& [name, factor] : UNITS) {
        if (unit == name) return v * factor;
    }
    return std::nullopt;
}

Result<SvgDocument::Size> SvgDocument::naturalSize(const std::string& svg) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(svg.data(), svg.size());
    if (!parsed) {
        // Kept within the text, so that the count of line breaks below cannot run past its end.
        std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(parsed.offset), svg.size());
        std::size_t line = 1 + std::count(svg.begin(), svg.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
        return Result<Size>::failure(std::string("is not well-formed XML at line ") + std::to_string(line) + ": " + parsed.description());
    }
    pugi::xml_node root = doc.document_element();
    const char* name = root.name();
    // A root with a namespace prefix, such as <svg:svg>, is judged by the part after the colon.
    const char* local = std::strrchr(name, ':');
    if (std::strcmp(local ? local + 1 : name, "svg") != 0)
        return Result<Size>::failure(std::string("has <") + name + "> as its root, not <svg>");

    Size size;
    // A relative width such as "100%" leaves the side empty, so the viewBox can still supply it.
    if (auto w = root.attribute("width")) size.width = parseLength(w.value());
    if (auto h = root.attribute("height")) size.height = parseLength(h.value());
    if (auto vb = root.attribute("viewBox"); vb && (!size.width || !size.height)) {
        std::string text = vb.value();
        // strtod skips spaces but not commas, and a viewBox may use either between its numbers.
        std::replace(text.begin(), text.end(), ',', ' ');
        double v[4];
        const char* p = text.c_str();
        int n = 0;
        for (; n < 4; ++n) {
            char* end = nullptr;
            v[n] = std::strtod(p, &end);
            if (end == p) break;
            p = end;
        }
        // With a width of 50 and a viewBox of "0 0 200 100", the height becomes 50 * 100 / 200 =
        // 25. Requiring positive sides also rules out a division by zero.
        if (n == 4 && v[2] > 0 && v[3] > 0) {
            // One side given: the other follows the viewBox's proportions, as renderers draw it.
            if (size.width)
                size.height = *size.width * v[3] / v[2];
            else if (size.height)
                size.width = *size.height * v[2] / v[3];
            else {
                size.width = v[2];
                size.height = v[3];
            }
        }
    }
    // A side may still be empty here; that is no failure, as the caller may have its own value for
    // it.
    return size;
}

}  // namespace pelmo
