/*
 * Wraps one JSON object and turns its members into typed, range-checked values. The typed readers
 * go through get, which notes the key as known, and a bad value is reported and then returned as
 * nothing, just like an absent one. A caller that must tell the two apart uses require as well.
 * Calling finish last compares the object's keys with the noted ones.
 */
#include "platform/library/FieldReader.h"

#include <cmath>
#include <cstdio>

namespace pelmo {

// The object and the error list are held by reference, so both must outlive the reader.
FieldReader::FieldReader(const nlohmann::json& object, SourcePlace place, LoadErrors& errors)
    : object_(object), place_(std::move(place)), errors_(errors) {}

const nlohmann::json* FieldReader::get(const std::string& key) {
    known_.insert(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

// Tests presence only: a key holding null passes here, and its type is left to the typed readers.
bool FieldReader::require(const std::string& key) {
    known_.insert(key);
    if (object_.contains(key)) return true;
    errors_.add(place_, "missing required attribute \"" + key + "\"");
    return false;
}

std::string FieldReader::show(const nlohmann::json& value) {
    std::string s = value.dump();
    // Cut to 37 characters plus three dots, so the result is never longer than 40.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

static std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::optional<double> FieldReader::number(const std::string& key, double lo, double hi) {
    const nlohmann::json* v = get(key);
    if (!v) return std::nullopt;
    // The type test must come first, since get<double> throws on a string or an object. Both
    // bounds are inclusive.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo || v->get<double>() > hi) {
        fail(key, "expected a number from " + num(lo) + " to " + num(hi) + ", not " + show(*v));
        return std::nullopt;
    }
    return v->get<double>();
}

std::optional<int> FieldReader::integer(const std::string& key, int lo, int hi, const char* what) {
    const nlohmann::json* v = get(key);
    if (!v) return std::nullopt;
    // A float with no fraction counts as whole: 3.0 is taken as 3, while 3.5 is refused. The range
    // is tested on the double, before the cast, so the cast value fits an int.
    bool whole = v->is_number_integer() || (v->is_number_float() && std::floor(v->get<double>()) == v->get<double>());
    if (!whole || v->get<double>() < lo || v->get<double>() > hi) {
        fail(key, std::string("expected ") + what + " from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + show(*v));
        return std::nullopt;
    }
    return static_cast<int>(v->get<double>());
}

std::optional<bool> FieldReader::flag(const std::string& key) {
    const nlohmann::json* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
        fail(key, "expected true or false, not " + show(*v));
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<std::string> FieldReader::text(const std::string& key) {
    const nlohmann::json* v = get(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        fail(key, "expected a string, not " + show(*v));
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<unsigned> FieldReader::parseColour(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    unsigned rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "3b" gives 3, then 3 * 16 + 11 = 59.
        rgb = rgb * 16 + d;
    }
    return rgb;
}

std::optional<unsigned> FieldReader::colour(const std::string& key) {
    const nlohmann::json* v = get(key);
    if (!v) return std::nullopt;
    std::optional<unsigned> rgb = v->is_string() ? parseColour(v->get<std::string>()) : std::nullopt;
    if (!rgb) fail(key, "expected a colour like \"#3b2314\", not " + show(*v));
    return rgb;
}

// Must run after the last read, or keys asked for later would be reported too. A key tested only
// with has is not noted and still counts as unrecognized.
void FieldReader::finish() {
    std::string list;
    for (const auto& k : known_) list += (list.empty() ? "" : ", ") + k;
    for (const auto& [key, value] : object_.items()) {
        (void)value;
        if (!known_.count(key)) fail(key, "unrecognized attribute (known here: " + list + ")");
    }
}

}  // namespace pelmo
