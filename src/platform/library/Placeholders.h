#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// The {{key}} placeholders of library text: template names and fields, and SVG documents filled from
// a palette. One scanner, so both read the same text the same way.
class Placeholders {
public:
    static constexpr std::string_view OPEN = "{{";
    static constexpr std::string_view CLOSE = "}}";

    enum class Scan { Done, Unclosed, Stopped };

    static bool any(std::string_view text) { return text.find(OPEN) != std::string_view::npos; }

    // Appends `text` to `out` with each {{key}} replaced by what `onKey(key, out)` appends; onKey
    // returns false to stop there. Unclosed: a "{{" has no "}}" after it. Stopped or Unclosed leave
    // `out` incomplete.
    template <typename OnKey>
    static Scan fill(std::string_view text, std::string& out, OnKey&& onKey) {
        std::size_t pos = 0;
        while (true) {
            std::size_t open = text.find(OPEN, pos);
            if (open == std::string_view::npos) break;
            std::size_t close = text.find(CLOSE, open + OPEN.size());
            if (close == std::string_view::npos) return Scan::Unclosed;
            out.append(text, pos, open - pos);
            const std::string key(text.substr(open + OPEN.size(), close - open - OPEN.size()));
            if (!onKey(key, out)) return Scan::Stopped;
            pos = close + CLOSE.size();
        }
        out.append(text, pos);
        return Scan::Done;
    }
};

}  // namespace pelmo
