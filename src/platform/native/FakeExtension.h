#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/native/NativeBridge.h"

namespace pelmo {

// A recorded native call: the extension, the function and its arguments.
struct NativeCall {
    std::string extension;
    std::string function;
    std::vector<NativeArg> args;
    std::string describe() const;  // "EXTENSION FUNCTION ARG ARG…"
};

// Shared log of every call made to fake extensions, in call order.
class NativeCallLog {
public:
    void add(NativeCall call) { calls_.push_back(std::move(call)); }
    const std::vector<NativeCall>& calls() const { return calls_; }
    std::vector<NativeCall> take();

private:
    std::vector<NativeCall> calls_;
};

// A stand-in for a phone's native extension: records every call, answers what it was told to
// (or fails functions it was told to fail), and can send status events.
class FakeExtension final : public NativeExtension {
public:
    FakeExtension(std::string id, NativeCallLog& log) : id_(std::move(id)), log_(log) {}

    Result<std::string> call(const std::string& function, const std::vector<NativeArg>& args) override;
    void answer(const std::string& function, std::string text) { answers_[function] = std::move(text); }
    void fail(const std::string& function, std::string message) { failures_[function] = std::move(message); }
    void sendStatus(const std::string& code, const std::string& level);
    const std::string& id() const { return id_; }

private:
    std::string id_;
    NativeCallLog& log_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::string> failures_;
};

}  // namespace pelmo
