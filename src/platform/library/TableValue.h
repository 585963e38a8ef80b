#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/library/SourcePlace.h"

namespace pelmo {

// One value of a library table that loading has checked against the shape the code declared for
// it: a record, a list, a text or a number. It reads the library's own copy and lives no longer
// than the library. Reading what the shape did not promise (a field it lacks, an item past the
// end, a text as a number) is a programming error and stops the program with the place.
class TableValue {
public:
    TableValue(const nlohmann::json& value, SourcePlace where);

    const SourcePlace& where() const { return where_; }

    // A list's items.
    std::size_t size() const;
    TableValue operator[](std::size_t i) const;
    // A record's field.
    TableValue field(const std::string& name) const;

    const std::string& text() const;
    double number() const;
    // A whole number of the 32-bit range, as its shape allows.
    std::int32_t int32() const;

private:
    [[noreturn]] void wrong(const std::string& wanted) const;

    const nlohmann::json* value_;
    SourcePlace where_;
};

}  // namespace pelmo
