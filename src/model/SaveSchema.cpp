/*
 * Serves the schema table to code that handles stored values: names by key, rows by name, and the
 * match between a row's declared type and the alternative a StoreValue holds.
 */
#include "model/SaveSchema.h"

#include <cmath>

namespace pelmo::save {

namespace {

const std::array<std::string, TABLE.size()>& names() {
    // Built on the first call in table order, so a Key's number indexes it directly; the returned
    // references stay valid until static destruction.
    static const std::array<std::string, TABLE.size()> made = [] {
        std::array<std::string, TABLE.size()> out;
        for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = std::string(TABLE[i].name);
        return out;
    }();
    return made;
}

}  // namespace

const std::string& name(Key key) {
    return names()[static_cast<std::size_t>(key)];
}

const Entry* find(std::string_view name) {
    for (const Entry& e : TABLE)
        if (e.name == name) return &e;
    return nullptr;
}

StoreValue numberAs(Key key, double value) {
    // The range test must precede the cast, which is undefined for a double outside int32. For
    // tapCount, 12.0 becomes the integer 12, while 12.5, 3e9 and NaN stay doubles.
    if (entry(key).type == Stored::Integer && value == std::trunc(value) && value >= INT_VALUE_MIN && value <= INT_VALUE_MAX)
        return StoreValue(static_cast<std::int32_t>(value));
    return StoreValue(value);
}

bool holdsItsType(const Entry& entry, const StoreValue& value) {
    switch (entry.type) {
        case Stored::Number: return std::holds_alternative<double>(value);
        // A fraction that numberAs left as a double under an integer key answers false here.
        case Stored::Integer: return std::holds_alternative<std::int32_t>(value);
        case Stored::IntList: return std::holds_alternative<IntArray>(value);
        case Stored::IntTable: return std::holds_alternative<IntTable>(value);
        case Stored::Text: return std::holds_alternative<std::string>(value);
    }
    return false;
}

}  // namespace pelmo::save
