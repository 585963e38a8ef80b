/*
 * Records calls to fake extensions in a shared log and replays the answers or failures set
 * beforehand.
 */
#include "platform/native/FakeExtension.h"

namespace pelmo {

std::string NativeCall::describe() const {
    std::string s = extension + " " + function;
    for (const NativeArg& a : args) {
        s += ' ';
        s += pelmo::describe(a);
    }
    return s;
}

// The swap leaves the log empty, so the next take returns only later calls.
std::vector<NativeCall> NativeCallLog::take() {
    std::vector<NativeCall> out;
    out.swap(calls_);
    return out;
}

Result<std::string> FakeExtension::call(const std::string& function, const std::vector<NativeArg>& args) {
    // Logged before the outcome is chosen, so failed calls show too. A failure set for a function
    // outweighs its answer.
    log_.add({id_, function, args});
    if (auto f = failures_.find(function); f != failures_.end()) return Result<std::string>::failure(f->second);
    if (auto a = answers_.find(function); a != answers_.end()) return a->second;
    return std::string();
}

void FakeExtension::sendStatus(const std::string& code, const std::string& level) {
    if (onStatus) onStatus(code, level);
}

}  // namespace pelmo
