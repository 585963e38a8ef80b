#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <typeinfo>

namespace pelmo {

// Programmer errors stop the program in every build, saying where and what was wrong; bad data,
// I/O and the network travel as values (Result) instead.
[[noreturn]] void checkFailed(const char* file, int line, std::string_view what);

// A type's readable name ("pelmo::Clip", not the mangled "N5pelmo4ClipE").
std::string typeName(const std::type_info& type);
template <typename T>
std::string typeName() {
    return typeName(typeid(T));
}

// The object `object` points to, which must be there: a null stops the program naming the type
// wanted and what the object is for.
template <typename T>
T& require(T* object, std::string_view what, std::source_location where = std::source_location::current()) {
    if (!object) [[unlikely]]
        checkFailed(where.file_name(), static_cast<int>(where.line()), std::string(what) + ": no " + typeName<T>());
    return *object;
}

}  // namespace pelmo

// Stops the program with the file, the line and `message` (anything a std::string_view takes,
// built only when the check fails) unless `condition` holds.
#define PELMO_CHECK(condition, message)                        \
    do {                                                       \
        if (!(condition)) [[unlikely]]                         \
            ::pelmo::checkFailed(__FILE__, __LINE__, message); \
    } while (false)
