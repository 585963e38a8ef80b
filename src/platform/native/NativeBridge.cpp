/*
 * Writes the arguments of native calls as text for logs, and opens extensions through the
 * factories registered under their ids. Registration and opening share one list, which is searched
 * in order.
 */
#include "platform/native/NativeBridge.h"

#include "platform/core/NumberText.h"

namespace pelmo {

std::string describe(const NativeArg& arg) {
    struct Visitor {
        // One call stays on one line: line breaks and backslashes are written as escapes.
        std::string operator()(const std::string& s) const {
            std::string out;
            out.reserve(s.size());
            for (char c : s) {
                switch (c) {
                    case '\n': out += "\\n"; break;
                    case '\r': out += "\\r"; break;
                    // Doubled so that a text holding a backslash and an n stays distinct from an
                    // escaped line feed.
                    case '\\': out += "\\\\"; break;
                    default: out += c;
                }
            }
            return out;
        }
        std::string operator()(double d) const { return shortestNumber(d); }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const Bytes& b) const {
            std::string s(1, '<');
            s += std::to_string(b.size());
            s += " bytes>";
            return s;
        }
    };
    return std::visit(Visitor{}, arg);
}

// Registering a known id replaces its factory in place, so each id occurs once and open() can
// settle on the first match.
void NativeBridge::registerExtension(const std::string& id, Factory factory) {
    for (auto& [known, f] : factories_) {
        if (known == id) {
            f = std::move(factory);
            return;
        }
    }
    factories_.emplace_back(id, std::move(factory));
}

Result<std::shared_ptr<NativeExtension>> NativeBridge::open(const std::string& id) const {
    for (const auto& [known, factory] : factories_) {
        if (known != id) continue;
        // An empty factory and one that returns null end in the same failure, worded differently
        // from the one for an id that was not registered.
        std::shared_ptr<NativeExtension> ext = factory ? factory() : nullptr;
        if (!ext) return Result<std::shared_ptr<NativeExtension>>::failure("native extension " + id + " could not be opened");
        return ext;
    }
    return Result<std::shared_ptr<NativeExtension>>::failure("native extension " + id + " is not available on this platform");
}

}  // namespace pelmo
