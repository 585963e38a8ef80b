/*
 * Tests decideOpen, which turns the facts gathered about a save file into the step to take and the
 * words that explain it. Each row builds an OpenFindings by hand, so no file or database is
 * touched, and both the step and the exact wording are compared.
 */
#include "platform/store/OpenPolicy.h"

#include <gtest/gtest.h>

namespace pelmo {
namespace {

using File = OpenFindings::File;

// What the store does with each thing it can find where the record should be, without a file: the
// open-time rules in one table.
TEST(OpenPolicy, EachFindingHasItsStep) {
    struct Case {
        const char* name;
        OpenFindings found;
        OpenStep step;
        const char* why;
    };
    // The arguments are positional and three of them are bools, so a swapped pair still compiles:
    // the order is table, values, then, after the key's name, whether that key was found. An empty
    // key name means the store asks for none.
    auto findings = [](File file, std::uintmax_t bytes, bool table, bool values, const char* key, bool hasKey) {
        OpenFindings f;
        f.file = file;
        f.bytes = bytes;
        f.hadTable = table;
        f.hasValues = values;
        f.requiredKey = key;
        f.hasRequiredKey = hasKey;
        return f;
    };
    // The rows also fix which fact wins when several hold. Without a table, 0 bytes reads as an
    // empty file and 4096 as a file lacking the table. A table with no values is reported as such,
    // not as having lost its key, and leads to restoreElseUse instead of restoreElseNewGame. With
    // no key asked for, even a table without values is used as it is.
    const Case cases[] = {
        {"no file yet", findings(File::absent, 0, false, false, "initFlg", false), OpenStep::use, ""},
        {"a good record", findings(File::opened, 8192, true, true, "initFlg", true), OpenStep::use, ""},
        {"a record of a store that asks for no key", findings(File::opened, 8192, true, false, "", false), OpenStep::use, ""},
        {"a record with values and no key, none asked", findings(File::opened, 8192, true, true, "", false), OpenStep::use, ""},
        {"an empty file", findings(File::opened, 0, false, false, "initFlg", false), OpenStep::restoreElseNewGame,
         "is an empty file (0 bytes)"},
        {"an SQLite file without our table", findings(File::opened, 4096, false, false, "initFlg", false), OpenStep::restoreElseNewGame,
         "is an SQLite file without the save table"},
        {"values without the key", findings(File::opened, 8192, true, true, "initFlg", false), OpenStep::restoreElseNewGame,
         "has lost its \"initFlg\""},
        {"our table and nothing in it", findings(File::opened, 8192, true, false, "initFlg", false), OpenStep::restoreElseUse,
         "holds no values"},
        {"corrupt or no database", findings(File::broken, 8192, false, false, "initFlg", false), OpenStep::restoreElseMoveAside,
         "is broken"},
        {"another program's tables", findings(File::foreign, 8192, false, false, "initFlg", false), OpenStep::tryNextName,
         "is another program's database"},
        {"trouble around the file", findings(File::unavailable, 8192, false, false, "initFlg", false), OpenStep::leaveAlone,
         "cannot be used now"},
        // What the facts of a file it could not open seem to say does not count.
        {"trouble around a file with a table", findings(File::unavailable, 8192, true, true, "initFlg", true), OpenStep::leaveAlone,
         "cannot be used now"},
        {"a broken file of 0 bytes", findings(File::broken, 0, false, false, "initFlg", false), OpenStep::restoreElseMoveAside, "is broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenDecision d = decideOpen(c.found);
        EXPECT_EQ(d.step, c.step);
        EXPECT_EQ(d.why, c.why);
    }
}

}  // namespace
}  // namespace pelmo
