/*
 * Describes JSON data as a tree of shapes and walks a value against it. The factories check their
 * own arguments with PELMO_CHECK and set just the members their kind uses; a list keeps one part
 * for its items, a record one part per name at the same index. check() branches on the kind and
 * calls itself for items and fields, extending the SourcePlace on the way down so that an error
 * names the exact spot. It carries on past a failed item or field, and one difference is enough to
 * make the result false.
 */
#include "platform/library/TableShape.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/Check.h"
#include "platform/core/NumberText.h"
#include "platform/library/FieldReader.h"

namespace pelmo {

using Json = nlohmann::json;

TableShape TableShape::text(std::size_t minChars, std::size_t maxChars) {
    PELMO_CHECK(minChars <= maxChars, "TableShape: a text needs its fewest characters at most its most");
    TableShape s(Kind::Text);
    s.minCount_ = minChars;
    s.maxCount_ = maxChars;
    return s;
}

// Both bounds are inclusive. A NaN bound has to fail here, because comparisons with NaN are false
// and it would later let values through.
TableShape TableShape::number(double lo, double hi) {
    PELMO_CHECK(std::isfinite(lo) && std::isfinite(hi) && lo <= hi, "TableShape: a number needs a finite range");
    TableShape s(Kind::Number);
    s.lo_ = lo;
    s.hi_ = hi;
    return s;
}

// Takes the range check from number(), then changes the kind. The bounds need not be whole
// themselves: 0.5 to 3 accepts 1, 2 and 3.
TableShape TableShape::whole(double lo, double hi) {
    TableShape s = number(lo, hi);
    s.kind_ = Kind::Whole;
    return s;
}

TableShape TableShape::list(TableShape item, std::size_t count, std::string noun) {
    return list(std::move(item), count, count, std::move(noun));
}

TableShape TableShape::list(TableShape item, std::size_t minCount, std::size_t maxCount, std::string noun) {
    PELMO_CHECK(minCount <= maxCount && !noun.empty(), "TableShape: a list needs a count range and a name for its items");
    TableShape s(Kind::List);
    s.minCount_ = minCount;
    s.maxCount_ = maxCount;
    s.noun_ = std::move(noun);
    s.parts_.push_back(std::move(item));
    return s;
}

TableShape TableShape::record(std::vector<std::pair<std::string, TableShape>> fields) {
    PELMO_CHECK(!fields.empty(), "TableShape: a record needs fields");
    TableShape s(Kind::Record);
    for (auto& [name, shape] : fields) {
        // field() searches the names added so far, so the second of two equal names is caught.
        // names_ and parts_ must grow together, since check() pairs them by index.
        PELMO_CHECK(!name.empty() && !s.field(name), "TableShape: the field \"" + name + "\" is named twice or not at all");
        s.names_.push_back(name);
        s.parts_.push_back(std::move(shape));
    }
    return s;
}

const TableShape* TableShape::field(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return &parts_[i];
    return nullptr;
}

// A UTF-8 continuation byte has the form 10xxxxxx, so counting the other bytes counts code points:
// "é" is C3 A9, where C3 counts and A9 does not, giving 1.
std::size_t TableShape::characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string TableShape::expected() const {
    // Equal bounds collapse to one number: 13 and 13 give "13", while 1 and 12 give "1 to 12".
    auto range = [](std::size_t lo, std::size_t hi) {
        return lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
    };
    switch (kind_) {
        case Kind::Text: return "a text of " + range(minCount_, maxCount_) + " characters";
        case Kind::Number: return "a number from " + shortestNumber(lo_) + " to " + shortestNumber(hi_);
        case Kind::Whole: return "a whole number from " + shortestNumber(lo_) + " to " + shortestNumber(hi_);
        case Kind::List: return "a list of " + range(minCount_, maxCount_) + " " + noun_;
        case Kind::Record: {
            std::string fields;
            for (const auto& n : names_) fields += (fields.empty() ? "\"" : ", \"") + n + "\"";
            return "a record of " + fields;
        }
    }
    return "";
}

bool TableShape::checkNumber(const Json& value, const SourcePlace& at, LoadErrors& errors) const {
    if (!value.is_number()) {
        errors.add(at, "expected " + expected() + ", not " + FieldReader::show(value));
        return false;
    }
    const double v = value.get<double>();
    // The reader turns an integer token into a 64-bit float on the way; one it cannot hold would
    // read as a neighbour, which for a price is a different price.
    constexpr double TWO_TO_THE_64 = 18446744073709551616.0, TWO_TO_THE_63 = 9223372036854775808.0;
    // Converting back and comparing reveals a loss: 9007199254740993 becomes 9007199254740992 and
    // is refused. The limit is tested before the cast, because 18446744073709551615 rounds up to
    // 2^64 and casting that to 64 bits is undefined. Unsigned comes first, since
    // is_number_integer() is true for unsigned values too.
    bool exact = true;
    if (value.is_number_unsigned())
        exact = v < TWO_TO_THE_64 && static_cast<std::uint64_t>(v) == value.get<std::uint64_t>();
    else if (value.is_number_integer())
        exact = v >= -TWO_TO_THE_63 && v < TWO_TO_THE_63 && static_cast<std::int64_t>(v) == value.get<std::int64_t>();
    if (!exact) {
        errors.add(at, value.dump() + " is not held exactly by a 64-bit float, which would read it as " + shortestNumber(v));
        return false;
    }
    const bool whole = kind_ != Kind::Whole || std::floor(v) == v;
    // NaN is neither below lo_ nor above hi_, so the range comparisons alone would accept it;
    // finiteness needs its own test.
    if (!std::isfinite(v) || !whole || v < lo_ || v > hi_) {
        errors.add(at, "expected " + expected() + ", not " + FieldReader::show(value));
        return false;
    }
    return true;
}

bool TableShape::check(const Json& value, const SourcePlace& at, LoadErrors& errors) const {
    switch (kind_) {
        case Kind::Text: {
            if (!value.is_string()) {
                errors.add(at, "expected " + expected() + ", not " + FieldReader::show(value));
                return false;
            }
            const std::size_t n = characters(value.get_ref<const std::string&>());
            if (n < minCount_ || n > maxCount_) {
                errors.add(at, "expected " + expected() + ", not one of " + std::to_string(n));
                return false;
            }
            return true;
        }
        case Kind::Number:
        case Kind::Whole: return checkNumber(value, at, errors);
        case Kind::List: {
            if (!value.is_array()) {
                errors.add(at, "expected " + expected() + ", not " + FieldReader::show(value));
                return false;
            }
            // In the loop below, check() stands to the left of && so that an earlier failure does
            // not short-circuit the checks of later items.
            bool ok = true;
            if (value.size() < minCount_ || value.size() > maxCount_) {
                errors.add(at, "expected " + expected() + ", not " + std::to_string(value.size()));
                ok = false;
            }
            // The items are checked all the same: a list one short still shows what else is wrong.
            for (std::size_t i = 0; i < value.size(); ++i) ok = parts_.front().check(value[i], at.index(i), errors) && ok;
            return ok;
        }
        case Kind::Record: {
            if (!value.is_object()) {
                errors.add(at, "expected " + expected() + ", not " + FieldReader::show(value));
                return false;
            }
            FieldReader r(value, at, errors);
            bool ok = true;
            for (std::size_t i = 0; i < names_.size(); ++i) {
                // A missing field has no value to descend into, so its shape is skipped and the
                // remaining fields are still checked.
                if (!r.require(names_[i])) {
                    ok = false;
                    continue;
                }
                ok = parts_[i].check(*r.get(names_[i]), at.field(names_[i]), errors) && ok;
            }
            // finish() hands no result back here, so this loop is what makes an unknown field turn
            // the answer false.
            for (const auto& [key, v] : value.items()) {
                (void)v;
                if (!field(key)) ok = false;
            }
            r.finish();  // names the fields no record takes
            return ok;
        }
    }
    return false;
}

}  // namespace pelmo
