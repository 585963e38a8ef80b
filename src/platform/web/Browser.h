#pragma once

#include <string>

namespace pelmo {

// Opens an address in the system browser. Only http and https addresses are opened.
class Browser {
public:
    virtual ~Browser() = default;
    // False when refused or when the opener failed; callers ignore it.
    virtual bool open(const std::string& url) = 0;
};

}  // namespace pelmo
