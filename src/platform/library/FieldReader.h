#pragma once

#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/library/LoadErrors.h"

namespace pelmo {

// Reads the fields of one JSON object, checking each value's type and range and reporting every
// problem with its JSON path. Remembers which keys were asked for, so that `finish` can report the
// rest as unrecognized attributes (usually a typo) together with the keys that are known.
class FieldReader {
public:
    FieldReader(const nlohmann::json& object, SourcePlace place, LoadErrors& errors);

    const SourcePlace& place() const { return place_; }
    SourcePlace at(const std::string& key) const { return place_.field(key); }
    void fail(const std::string& key, const std::string& what) const { errors_.add(at(key), what); }

    // The raw value, or null when absent. Marks the key as known.
    const nlohmann::json* get(const std::string& key);
    bool has(const std::string& key) const { return object_.contains(key); }
    // Reports a missing required field; answers whether it is there.
    bool require(const std::string& key);

    std::optional<double> number(const std::string& key, double lo, double hi);
    std::optional<int> integer(const std::string& key, int lo, int hi, const char* what = "a whole number");
    std::optional<bool> flag(const std::string& key);
    std::optional<std::string> text(const std::string& key);
    // "#rrggbb" as 0xRRGGBB.
    std::optional<unsigned> colour(const std::string& key);

    // Reports every key of the object that nothing asked for.
    void finish();

    static std::string show(const nlohmann::json& value);
    static std::optional<unsigned> parseColour(const std::string& text);

private:
    const nlohmann::json& object_;
    SourcePlace place_;
    LoadErrors& errors_;
    std::set<std::string> known_;
};

}  // namespace pelmo
