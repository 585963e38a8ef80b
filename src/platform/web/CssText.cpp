#include "platform/web/CssText.h"

#include <charconv>
#include <cmath>

namespace pelmo {

namespace {

using Pos = std::size_t;
constexpr Pos NPOS = std::string_view::npos;

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// A character of a CSS name (an identifier, a unit, a hash's name): ASCII letters and digits, '_',
// '-' and everything beyond ASCII.
bool nameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return digit(c) || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || c == '-' || u >= 0x80;
}

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where a comment that starts at `i` ends (past its "*/", or the end of the text).
Pos commentEnd(std::string_view s, Pos i) {
    const Pos e = s.find("*/", i + 2);
    return e == NPOS ? s.size() : e + 2;
}

// Where a string that starts at its quote `i` ends (past its closing quote, or at the line that
// ends it unclosed, or the end of the text).
Pos stringEnd(std::string_view s, Pos i) {
    const char quote = s[i];
    for (Pos j = i + 1; j < s.size(); ++j) {
        if (s[j] == '\\') {
            ++j;
        } else if (s[j] == quote) {
            return j + 1;
        } else if (s[j] == '\n') {
            return j;
        }
    }
    return s.size();
}

// Past a run of name characters and escapes that starts at `i`.
Pos nameEnd(std::string_view s, Pos i) {
    while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            i += 2;
        } else if (nameChar(s[i])) {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// Past a number that starts at `i` ([+-] digits [. digits] [e [+-] digits]); `i` when none does.
Pos numberEnd(std::string_view s, Pos i) {
    Pos j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const Pos digits = j;
    while (j < s.size() && digit(s[j])) ++j;
    if (j + 1 < s.size() && s[j] == '.' && digit(s[j + 1])) {
        ++j;
        while (j < s.size() && digit(s[j])) ++j;
    }
    if (j == digits) return i;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        Pos k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && digit(s[k])) {
            while (k < s.size() && digit(s[k])) ++k;
            j = k;
        }
    }
    return j;
}

bool startsWithNoCase(std::string_view s, Pos i, std::string_view word) {
    if (s.size() - i < word.size()) return false;
    for (Pos k = 0; k < word.size(); ++k)
        if (lower(s[i + k]) != word[k]) return false;
    return true;
}

// Past the ')' of an unquoted url( that starts at `i`; a quoted one is read as a string.
Pos urlEnd(std::string_view s, Pos i) {
    const Pos e = s.find(')', i + 4);
    return e == NPOS ? s.size() : e + 1;
}

bool unquotedUrl(std::string_view s, Pos i) {
    if (!startsWithNoCase(s, i, "url(")) return false;
    Pos j = i + 4;
    while (j < s.size() && space(s[j])) ++j;
    return j >= s.size() || (s[j] != '"' && s[j] != '\'');
}

// Past whatever is balanced from `i` (a '(' or '[' or '{') to its closing mate, skipping strings and
// comments on the way; the end of the text when it never closes.
Pos blockEnd(std::string_view s, Pos i, bool* closed = nullptr) {
    if (closed) *closed = false;
    std::string closers;
    for (Pos j = i; j < s.size();) {
        const char c = s[j];
        if (c == '/' && j + 1 < s.size() && s[j + 1] == '*') {
            j = commentEnd(s, j);
            continue;
        }
        if (c == '"' || c == '\'') {
            j = stringEnd(s, j);
            continue;
        }
        if (c == '\\') {
            j += 2;
            continue;
        }
        if (c == '(') closers += ')';
        if (c == '[') closers += ']';
        if (c == '{') closers += '}';
        if (!closers.empty() && c == closers.back()) {
            closers.pop_back();
            if (closers.empty()) {
                if (closed) *closed = true;
                return j + 1;
            }
        }
        ++j;
    }
    return s.size();
}

// Past the prelude of a rule or at-rule starting at `i`: at its '{' or ';' (whichever comes first
// outside strings, comments and brackets), or the end of the text.
Pos preludeEnd(std::string_view s, Pos i, bool stopAtSemicolon) {
    while (i < s.size()) {
        const char c = s[i];
        if (c == '{' || (stopAtSemicolon && c == ';')) return i;
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i = commentEnd(s, i);
        } else if (c == '"' || c == '\'') {
            i = stringEnd(s, i);
        } else if (c == '(' || c == '[') {
            i = blockEnd(s, i);
        } else if (c == '\\') {
            i += 2;
        } else {
            ++i;
        }
    }
    return s.size();
}

void shape(std::string_view selector, std::vector<SelectorShape>& out) {
    SelectorShape shape;
    std::string last;  // the text of the last compound part
    bool inPart = false, any = false;
    char combinator = 0;
    for (Pos i = 0; i < selector.size();) {
        const char c = selector[i];
        if (c == '/' && i + 1 < selector.size() && selector[i + 1] == '*') {
            i = commentEnd(selector, i);
            inPart = false;
            if (any && !combinator) combinator = ' ';
            continue;
        }
        if (space(c) || c == '>' || c == '+' || c == '~') {
            if (any && (!combinator || combinator == ' ')) combinator = space(c) ? ' ' : c;
            inPart = false;
            ++i;
            continue;
        }
        if (!inPart) {
            if (any) {
                shape.descendants += combinator == ' ';
                shape.siblings += combinator == '~';
            }
            last.clear();
            inPart = any = true;
            combinator = 0;
        }
        Pos next = i + 1;
        if (c == '[' || c == '(') next = blockEnd(selector, i);
        if (c == '"' || c == '\'') next = stringEnd(selector, i);
        if (c == '\\') next = std::min(selector.size(), i + 2);
        last.append(selector.substr(i, next - i));
        i = next;
    }
    if (!any) return;
    const std::string_view part = last;
    for (Pos k = 0; k < part.size(); ++k) {
        if (part[k] != ':') continue;
        const Pos from = k + 1 < part.size() && part[k + 1] == ':' ? k + 2 : k + 1;
        if (startsWithNoCase(part, from, "before") && nameEnd(part, from) == from + 6) shape.boxes |= SelectorShape::BEFORE;
        if (startsWithNoCase(part, from, "after") && nameEnd(part, from) == from + 5) shape.boxes |= SelectorShape::AFTER;
    }
    const Pos tagEnd = nameEnd(part, 0);
    for (Pos k = 0; k < tagEnd; ++k) shape.tag += lower(part[k]);
    for (Pos k = tagEnd; k < part.size(); ++k) {
        if (part[k] == '[' || part[k] == '(') k = blockEnd(part, k) - 1;
        if (part[k] != '.') continue;
        shape.firstClass = std::string(part.substr(k + 1, nameEnd(part, k + 1) - k - 1));
        break;
    }
    out.push_back(std::move(shape));
}

// The style rules of `s`, their selectors shaped into `out`.
void rules(std::string_view s, std::vector<SelectorShape>& out) {
    Pos i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (space(c) || c == '}' || c == ';') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i = commentEnd(s, i);
            continue;
        }
        if (c == '@') {
            const Pos nameStop = nameEnd(s, i + 1);
            const bool media = startsWithNoCase(s, i + 1, "media") && nameStop == i + 6;
            const Pos stop = preludeEnd(s, nameStop, true);
            if (stop >= s.size() || s[stop] == ';') {
                i = stop + 1;
                continue;
            }
            bool closed = false;
            const Pos blockStop = blockEnd(s, stop, &closed);
            if (media) rules(s.substr(stop + 1, (closed ? blockStop - 1 : blockStop) - stop - 1), out);
            i = blockStop;
            continue;
        }
        const Pos stop = preludeEnd(s, i, false);
        if (stop >= s.size()) break;
        // The selector list, split at commas outside brackets.
        const std::string_view list = s.substr(i, stop - i);
        Pos from = 0;
        for (Pos k = 0; k <= list.size();) {
            if (k == list.size() || list[k] == ',') {
                shape(list.substr(from, k - from), out);
                from = ++k;
                continue;
            }
            if (list[k] == '(' || list[k] == '[') {
                k = blockEnd(list, k);
            } else if (list[k] == '"' || list[k] == '\'') {
                k = stringEnd(list, k);
            } else if (list[k] == '/' && k + 1 < list.size() && list[k + 1] == '*') {
                k = commentEnd(list, k);
            } else {
                ++k;
            }
        }
        i = blockEnd(s, stop);
    }
}

}  // namespace

std::string CssText::clampNumbers(std::string_view s, double limit) {
    std::string out;
    out.reserve(s.size());
    const std::string bound = std::to_string(static_cast<long long>(limit));
    Pos i = 0;
    while (i < s.size()) {
        const char c = s[i];
        Pos next = i + 1;
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            next = commentEnd(s, i);
        } else if (c == '"' || c == '\'') {
            next = stringEnd(s, i);
        } else if (c == '\\') {
            next = std::min(s.size(), i + 2);
        } else if (c == '#') {
            next = nameEnd(s, i + 1);
        } else if (const Pos number = numberEnd(s, i); number != i) {
            double value = 0;
            const char* from = s.data() + i + (c == '+' ? 1 : 0);
            const auto parsed = std::from_chars(from, s.data() + number, value);
            if (parsed.ec == std::errc::result_out_of_range || (parsed.ec == std::errc() && !(std::fabs(value) <= limit))) {
                if (c == '-') out += '-';
                out += bound;
            } else {
                out.append(s.substr(i, number - i));
            }
            i = number;
            continue;
        } else if (nameChar(c)) {
            // A name, whose digits are no number (h1, c100); a url( in it is left whole.
            next = unquotedUrl(s, i) ? urlEnd(s, i) : nameEnd(s, i);
        }
        out.append(s.substr(i, next - i));
        i = next;
    }
    return out;
}

std::vector<SelectorShape> CssText::selectors(std::string_view css) {
    std::vector<SelectorShape> out;
    rules(css, out);
    return out;
}

}  // namespace pelmo
