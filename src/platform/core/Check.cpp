/*
 * Ends the program on a broken check and turns type names into readable text for such messages.
 */
#include "platform/core/Check.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace pelmo {

void checkFailed(const char* file, int line, std::string_view what) {
    // The precision bounds the print, as a string_view need not end in a null.
    std::fprintf(stderr, "%s:%d: %.*s\n", file, line, static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

std::string typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

}  // namespace pelmo
