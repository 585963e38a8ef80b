#pragma once

#include <string>

#include "platform/core/Result.h"

namespace pelmo {

// The application descriptor (assets/application.xml): its XML namespace, whose last path
// segment is the runtime version, and its whole text.
struct AppDescriptor {
    std::string namespaceUri;
    std::string text;

    static Result<AppDescriptor> parse(const std::string& xml);
    static Result<AppDescriptor> load(const std::string& path);
    // The runtime version from the namespace, e.g. "…/application/3.1" gives "3.1"; "" when none.
    std::string runtimeVersion() const;
    // The text of a child element of the root by path, e.g. "id" or "versionNumber"; "" when absent.
    std::string value(const std::string& path) const;
};

}  // namespace pelmo
