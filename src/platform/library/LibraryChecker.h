#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/display/TextField.h"
#include "platform/library/LibraryData.h"
#include "platform/library/LoadErrors.h"

namespace pelmo {

// The check step of loading: turns the parsed library files into plain definitions, checking every
// field's type and range, expanding templates and reporting unknown fields. References between
// definitions are left to LibraryResolver, which needs all of them first; so are the tables, whose
// shapes come from the code.
class LibraryChecker {
public:
    explicit LibraryChecker(LoadErrors& errors) : errors_(errors) {}

    // Takes one parsed file; its palettes and text styles become available to every file.
    void addFile(const std::string& shownName, nlohmann::json doc);
    // Checks the definitions of every file added.
    LibraryData check();

private:
    // One set of {{key}} values: a named palette or one entry of a template's "each".
    struct Row {
        std::string label;
        std::map<std::string, nlohmann::json> values;
    };
    // One item of a palette list: another palette's name, or a row of its own.
    struct Item {
        std::size_t index = 0;   // its place in the list as written, for messages
        std::string ref;         // a palette name, or "" where `row` holds the item
        std::optional<Row> row;  // empty when its values were bad
    };
    // A named palette: one row, or a list of items.
    struct Named {
        SourcePlace where;
        bool list = false;
        std::optional<Row> row;   // single palettes; empty when its values were bad
        std::vector<Item> items;  // lists
    };

    void checkSection(const std::string& file, const nlohmann::json& section, const std::string& kind, LibraryData& out);
    void addTables(const std::string& file, const nlohmann::json& section, LibraryData& out);
    bool declare(LibraryData& out, const std::string& name, const SourcePlace& at);
    void checkPicture(const std::string& name, const nlohmann::json& j, const SourcePlace& at, const Row* row, LibraryData& out);
    void checkClip(const std::string& name, const nlohmann::json& j, const SourcePlace& at, LibraryData& out);
    std::optional<ChildDef> checkChild(const nlohmann::json& j, const SourcePlace& at, int frames);
    void checkKeys(const nlohmann::json& j, const SourcePlace& at, int frames, ChildDef& child);
    void checkActions(const nlohmann::json& j, const SourcePlace& at, ClipDef& clip);
    void checkSound(const std::string& name, const nlohmann::json& j, const SourcePlace& at, LibraryData& out);
    std::optional<TextStyle> checkStyle(const nlohmann::json& j, const SourcePlace& at, bool allowBase);

    std::optional<Row> rowFromObject(const nlohmann::json& j, const SourcePlace& at, const std::string& label);
    std::vector<Row> rowsOf(const nlohmann::json& each, const SourcePlace& at);
    nlohmann::json substitute(const nlohmann::json& v, const Row& row, const SourcePlace& at);
    std::string substituteText(const std::string& s, const Row& row, const SourcePlace& at, bool& ok);

    LoadErrors& errors_;
    std::vector<std::pair<std::string, nlohmann::json>> files_;
    std::map<std::string, Named> palettes_;
    std::map<std::string, TextStyle> styles_;
};

}  // namespace pelmo
