#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Bytes.h"
#include "platform/core/Result.h"

namespace pelmo {

// An argument of a native call.
using NativeArg = std::variant<std::string, double, std::int32_t, bool, Bytes>;
// For logs and the runner, on one line: bytes as "<N bytes>", a line feed in a text as \n.
std::string describe(const NativeArg& arg);

// An opened native extension: functions called by name, and status events it sends.
class NativeExtension {
public:
    virtual ~NativeExtension() = default;
    // The native answer, or the failure's message text.
    virtual Result<std::string> call(const std::string& function, const std::vector<NativeArg>& args) = 0;
    std::function<void(const std::string& code, const std::string& level)> onStatus;
};

// Opens native extensions by id. A desktop has none registered, so opening fails there.
class NativeBridge {
public:
    // Shared, so that a test backend can keep hold of the fakes it hands out.
    using Factory = std::function<std::shared_ptr<NativeExtension>()>;
    void registerExtension(const std::string& id, Factory factory);
    Result<std::shared_ptr<NativeExtension>> open(const std::string& id) const;

private:
    std::vector<std::pair<std::string, Factory>> factories_;
};

}  // namespace pelmo
