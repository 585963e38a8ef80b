#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/library/LoadErrors.h"

namespace pelmo {

// The shape in which code reads a table of library data: texts of a length in characters, numbers
// in a range (whole ones held exactly by a 64-bit float), lists of a count and records of named
// fields, nested as the code needs. The code declares it; loading checks the data against it and
// reports every place that differs, so that a loaded table reads without a failure.
class TableShape {
public:
    // Characters as a reader counts them (Unicode code points), not bytes.
    static TableShape text(std::size_t minChars, std::size_t maxChars);
    static TableShape number(double lo, double hi);
    // A whole number; one written with more digits than a 64-bit float holds is refused rather
    // than silently rounded.
    static TableShape whole(double lo, double hi);
    // `noun` names the items in messages: "expected a list of 13 floors".
    static TableShape list(TableShape item, std::size_t count, std::string noun);
    static TableShape list(TableShape item, std::size_t minCount, std::size_t maxCount, std::string noun);
    // Every field is required and no other is taken, so a misspelt name is caught.
    static TableShape record(std::vector<std::pair<std::string, TableShape>> fields);

    // Reports every place where `value` differs from the shape; true when none does.
    bool check(const nlohmann::json& value, const SourcePlace& at, LoadErrors& errors) const;

private:
    enum class Kind { Text, Number, Whole, List, Record };

    explicit TableShape(Kind kind) : kind_(kind) {}
    // A record's field, null for a name it lacks.
    const TableShape* field(const std::string& name) const;
    // Code points in UTF-8 text (the library's JSON reader has already refused ill-formed UTF-8).
    static std::size_t characters(const std::string& text);
    // What the shape expects, as the messages say it: "a text of 1 to 12 characters".
    std::string expected() const;
    bool checkNumber(const nlohmann::json& value, const SourcePlace& at, LoadErrors& errors) const;

    Kind kind_;
    double lo_ = 0, hi_ = 0;                   // numbers
    std::size_t minCount_ = 0, maxCount_ = 0;  // texts: characters; lists: items
    std::string noun_;                         // lists
    std::vector<std::string> names_;           // records: the fields in order
    std::vector<TableShape> parts_;            // lists: the item; records: the fields' shapes
};

}  // namespace pelmo
