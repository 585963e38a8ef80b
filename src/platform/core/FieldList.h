#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/NumberText.h"

namespace pelmo {

// The printable fields of an object, asked for one at a time by name. A class lists every field it
// shows into it (`fields.add("money", money)`); only the field asked for is turned into text, so a
// question costs one name comparison per field and the answer's own text. Held objects answer for
// dotted names: `fields.nest("chara_field", chara_field)` hands "chara_field.NAME" to the held
// object's own printableFields. The first field of a name wins, so a class lists its own fields
// before its base's.
class FieldList {
public:
    explicit FieldList(std::string_view wanted) : wanted_(wanted) {}

    // Numbers in shortest round-trip form, integers and enumerations as integers, text as it is,
    // ranges as compact JSON arrays ("[1,2]", "[[0,1],[1,0]]"). A callable is called only when its
    // field is the one asked for, for values that take work to describe.
    template <typename T>
    FieldList& add(std::string_view name, const T& value) {
        if (!answer_ && name == wanted_) appendText(answer_.emplace(), value);
        return *this;
    }

    // "name.REST" asks the held object (null: nothing) for REST; T has printableFields(FieldList&) const.
    template <typename T>
    FieldList& nest(std::string_view name, const T* object) {
        if (answer_ || !object || wanted_.size() <= name.size() || wanted_[name.size()] != '.' || !wanted_.starts_with(name)) return *this;
        const std::string_view whole = wanted_;
        wanted_ = whole.substr(name.size() + 1);
        object->printableFields(*this);
        wanted_ = whole;
        return *this;
    }

    // The text of the field asked for, or nullopt when no list had it.
    std::optional<std::string> take() && { return std::move(answer_); }

    template <typename T>
    static void appendText(std::string& out, const T& value) {
        if constexpr (std::is_enum_v<T>) {
            out += std::to_string(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            out += value ? "1" : "0";
        } else if constexpr (std::is_floating_point_v<T>) {
            out += shortestNumber(static_cast<double>(value));
        } else if constexpr (std::is_integral_v<T>) {
            out += std::to_string(value);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            out += std::string_view(value);
        } else if constexpr (std::is_invocable_v<const T&>) {
            appendText(out, value());
        } else if constexpr (std::ranges::range<const T>) {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                appendText(out, element);
            }
            out += ']';
        } else {
            static_assert(sizeof(T) == 0, "FieldList: no text form for this type");
        }
    }

    // An array of held objects as how many are there and their class: "13 ShopFloor".
    template <typename Pointers>
    static std::string countOf(const Pointers& objects, std::string_view className) {
        std::size_t n = 0;
        for (const auto& p : objects) n += p != nullptr;
        std::string out = std::to_string(n);
        out += ' ';
        out += className;
        return out;
    }

private:
    std::string_view wanted_;
    std::optional<std::string> answer_;
};

// The text of one field of `object` (T has printableFields(FieldList&) const), or nullopt.
template <typename T>
std::optional<std::string> fieldText(const T& object, std::string_view name) {
    FieldList fields(name);
    object.printableFields(fields);
    return std::move(fields).take();
}

}  // namespace pelmo
