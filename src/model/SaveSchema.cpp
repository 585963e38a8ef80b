#include "model/SaveSchema.h"

#include <cmath>

namespace pelmo::save {

namespace {

const std::array<std::string, kTable.size()>& names() {
    static const std::array<std::string, kTable.size()> made = [] {
        std::array<std::string, kTable.size()> out;
        for (std::size_t i = 0; i < kTable.size(); ++i) out[i] = std::string(kTable[i].name);
        return out;
    }();
    return made;
}

}  // namespace

const std::string& name(Key key) {
    return names()[static_cast<std::size_t>(key)];
}

const Entry* find(std::string_view name) {
    for (const Entry& e : kTable)
        if (e.name == name) return &e;
    return nullptr;
}

StoreValue numberAs(Key key, double value) {
    if (entry(key).type == Stored::Integer && value == std::trunc(value) && value >= kIntMin && value <= kIntMax)
        return StoreValue(static_cast<std::int32_t>(value));
    return StoreValue(value);
}

bool holdsItsType(const Entry& entry, const StoreValue& value) {
    switch (entry.type) {
        case Stored::Number: return std::holds_alternative<double>(value);
        case Stored::Integer: return std::holds_alternative<std::int32_t>(value);
        case Stored::IntList: return std::holds_alternative<IntArray>(value);
        case Stored::IntTable: return std::holds_alternative<IntTable>(value);
        case Stored::Text: return std::holds_alternative<std::string>(value);
    }
    return false;
}

}  // namespace pelmo::save
