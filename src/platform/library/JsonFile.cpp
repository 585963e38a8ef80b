/*
 * Parses JSON text while a callback follows the parser through nested objects and arrays, keeping
 * a stack with one level per open container. That stack exists to catch repeated keys, which the
 * finished document no longer shows, and to name them by path. Both entry points return a document
 * only when it parsed and held no repeated key; otherwise the reason is in the error list.
 */
#include "platform/library/JsonFile.h"

#include <set>
#include <vector>

#include "platform/core/FileText.h"

namespace pelmo {

namespace {

using Json = nlohmann::json;

// The container being read while the parser walks the text, so a duplicate key can be named by path.
struct Level {
    // False means an object, which is what a fresh Level stands for.
    bool array = false;
    std::size_t index = 0;  // arrays: the element being read
    std::string key;        // objects: the member being read
    std::set<std::string> keys;
};

// Gives the path of the innermost open container, whose own key is left out. With "clips" at the
// top, element 2 being read and an object open inside it, the result is "clips[2]"; for the
// document itself it is empty.
std::string pathOf(const std::vector<Level>& stack) {
    std::string path;
    // stack[0] is the document itself; each later level sits under its parent's current key or index.
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
        const Level& l = stack[i];
        if (l.array) {
            path += '[';
            path += std::to_string(l.index);
            path += ']';
        } else {
            if (!path.empty()) path += '.';
            path += l.key;
        }
    }
    return path;
}

}  // namespace

std::optional<Json> JsonFile::read(const std::string& path, const std::string& shownName, LoadErrors& errors) {
    Result<std::string> text = readFile(path);
    if (!text) {
        errors.addFile(shownName, "cannot be read (" + text.error() + ")");
        return std::nullopt;
    }
    return parse(text.value(), shownName, errors);
}

std::optional<Json> JsonFile::parse(const std::string& text, const std::string& shownName, LoadErrors& errors) {
    std::vector<Level> stack;
    std::vector<std::string> duplicates;
    // Moves the enclosing array on to its next element; inside an object there is nothing to
    // count.
    auto finishedValue = [&] {
        if (!stack.empty() && stack.back().array) ++stack.back().index;
    };
    Json::parser_callback_t cb = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: stack.push_back(Level{}); break;
            case Json::parse_event_t::array_start:
                stack.push_back(Level{});
                stack.back().array = true;
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                // The pop comes first, so that the container just closed is counted in its parent
                // and not in itself.
                if (!stack.empty()) stack.pop_back();
                finishedValue();
                break;
            case Json::parse_event_t::key: {
                Level& top = stack.back();
                top.key = parsed.get<std::string>();
                // The set belongs to this level alone, so the same key in a sibling or nested
                // object is no duplicate.
                if (!top.keys.insert(top.key).second) {
                    std::string p = pathOf(stack);
                    duplicates.push_back((p.empty() ? "" : p + ".") + top.key);
                }
                break;
            }
            case Json::parse_event_t::value: finishedValue(); break;
        }
        // True keeps the value; false would make the parser drop it from the document.
        return true;
    };
    try {
        Json doc = Json::parse(text, cb);
        // Duplicates are gathered during the parse and reported together, so one run names them
        // all.
        for (const auto& d : duplicates) errors.add({shownName, d, {}}, "given twice in one object; the first would be lost");
        if (!duplicates.empty()) return std::nullopt;
        return doc;
    } catch (const Json::parse_error& e) {
        // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 3, column 5: ...".
        std::string what = e.what();
        if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        errors.addFile(shownName, "is not valid JSON: " + what);
        return std::nullopt;
    }
}

}  // namespace pelmo
