/*
 * Gives typed access to a JSON value by pointer, with each step into a list or record returning a
 * new view whose place is extended to match. The accessors test the JSON type before reading and
 * end in wrong() on a mismatch, which does not return, so the code after a test may rely on it.
 */
#include "platform/library/TableValue.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/Check.h"

namespace pelmo {

TableValue::TableValue(const nlohmann::json& value, SourcePlace where) : value_(&value), where_(std::move(where)) {}

void TableValue::wrong(const std::string& wanted) const {
    checkFailed(
        __FILE__, __LINE__,
        "TableValue: the code reads " + where_.file + ": " + where_.path + " as " + wanted + ", which the table's shape does not promise");
}

std::size_t TableValue::size() const {
    if (!value_->is_array()) wrong("a list");
    return value_->size();
}

// size() also rejects a value that is not a list, so the indexing below meets an array and an
// index inside it.
TableValue TableValue::operator[](std::size_t i) const {
    if (i >= size()) wrong("a list of more than " + std::to_string(i) + " items");
    return {(*value_)[i], where_.index(i)};
}

TableValue TableValue::field(const std::string& name) const {
    if (!value_->is_object()) wrong("a record");
    auto it = value_->find(name);
    if (it == value_->end()) wrong("a record with \"" + name + "\"");
    return {*it, where_.field(name)};
}

const std::string& TableValue::text() const {
    if (!value_->is_string()) wrong("a text");
    return value_->get_ref<const std::string&>();
}

double TableValue::number() const {
    if (!value_->is_number()) wrong("a number");
    return value_->get<double>();
}

// The range is tested before the cast, which would be undefined outside it: 2147483648 is refused,
// as is 3.5. NaN fails the floor comparison because it differs from itself.
std::int32_t TableValue::int32() const {
    const double v = number();
    if (std::floor(v) != v || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        wrong("a whole number of 32 bits");
    return static_cast<std::int32_t>(v);
}

}  // namespace pelmo
