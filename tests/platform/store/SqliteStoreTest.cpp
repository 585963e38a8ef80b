/*
 * Runs SqliteStore against real files in temporary folders and checks what survives a reopen, what
 * happens when a save is refused, and what is done with files that cannot be used. The usual path
 * is open, set or remove, flush, then close and open again: changes stay in memory until flush
 * writes them, and closing drops what was not flushed. RawDb is a second connection that reads or
 * alters the kv table behind the store's back. RecordingNotices collects what the store reports,
 * so tests can count notices by kind; it is declared before the store because the store can still
 * report while closing.
 */
#include "platform/store/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/core/Notice.h"
#include "platform/store/SqliteMemory.h"
#include "StoreFiles.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Doubles compare by bit pattern, so -0.0 and +0.0 differ and NaN equals NaN.
bool sameValue(const StoreValue& a, const StoreValue& b) {
    // The kind of value counts as well as its content: the integer 5 and the number 5.0 are not
    // the same value.
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<double>(a)) {
        return std::bit_cast<std::uint64_t>(std::get<double>(a)) == std::bit_cast<std::uint64_t>(std::get<double>(b));
    }
    return a == b;
}

// Used in failure messages only. The last arm serves both array kinds and gives the outer length,
// so a table of 13 rows reads "array of 13".
std::string describe(const std::optional<StoreValue>& v) {
    if (!v) return "(absent)";
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, double>)
                return "number " + std::to_string(x);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return "int " + std::to_string(x);
            else if constexpr (std::is_same_v<T, std::string>)
                return "text \"" + x + "\"";
            else
                return "array of " + std::to_string(x.size());
        },
        *v);
}

// "pelmo.db.broken-YYYYMMDD-HHMMSS"
bool isDatedAsideName(const std::string& name) {
    const std::string prefix = "pelmo.db.broken-";
    const std::string shape = "dddddddd-dddddd";
    // The length test comes first and keeps the indexing below within the name. It asks for 16 +
    // 15 = 31 characters, so a companion name ending in -wal or -shm is refused too.
    if (name.size() != prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = name[prefix.size() + i];
        // A d in the shape accepts any digit and every other character must match exactly; whether
        // the digits form a real date is not checked. The cast is needed because isdigit is
        // undefined for negative char values.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}

// The options carry a pointer, so the notices object must outlive the store opened with them.
StoreOptions toldTo(RecordingNotices& notices) {
    StoreOptions o;
    o.notices = &notices;
    return o;
}

// Thirteen entries, with both ends of the 32-bit range among them. The lowest is written as
// -2147483647 - 1 because 2147483648 does not fit an int before the minus sign is applied.
IntArray floors13() {
    return {0, 1, -1, 2147483647, -2147483647 - 1, 5, 6, 7, 8, 9, 10, 11, 12};
}

TEST(SqliteStore, ValuesKeepTheirTypeAcrossReopen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    IntTable table13x3(13, IntArray{0, 0, 1});
    table13x3[12] = {2, -2, 2147483647};
    // The pairs that are easy to confuse are the point: 5.0 beside the integer 5, -0.0 beside 0.0,
    // an empty array beside an empty table, and texts that look like a stored array or NaN. The
    // keys must stay distinct, since the number of keys is compared with the number of cases. The
    // text with a NUL gives its length, as it would otherwise end after the a.
    const std::vector<std::pair<std::string, StoreValue>> cases = {
        {"zero", 0.0},
        {"negativeZero", -0.0},
        {"fraction", 1234567.5},
        {"negative", -98765432.125},
        {"huge", 1.2345678e25},
        {"max", std::numeric_limits<double>::max()},
        {"tiny", std::numeric_limits<double>::denorm_min()},
        {"beyondInt64", 1.8446744073709552e19},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"minusInfinity", -std::numeric_limits<double>::infinity()},
        {"nan", nan},
        {"wholeNumber", 5.0},
        {"int", std::int32_t{5}},
        {"intMax", std::numeric_limits<std::int32_t>::max()},
        {"intMin", std::numeric_limits<std::int32_t>::min()},
        {"emptyArray", IntArray{}},
        {"floors", floors13()},
        {"emptyTable", IntTable{}},
        {"tableOfEmpty", IntTable{{}}},
        {"table13x3", table13x3},
        {"ragged", IntTable{{1}, {2, 3}, {}}},
        {"text", std::string("초콜릿 공장")},
        {"emptyText", std::string()},
        {"textLikeArray", std::string("[1,2]")},
        {"textLikeNaN", std::string("NaN")},
        {"textWithNul", std::string("a\0b", 3)},
    };
    TempDir dir;
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");
        ASSERT_TRUE(store->onDisk());
        for (const auto& [key, value] : cases) store->set(key, value);
        ASSERT_TRUE(store->flush());
    }
    auto store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_EQ(store->keys().size(), cases.size());
    for (const auto& [key, value] : cases) {
        auto got = store->get(key);
        EXPECT_TRUE(got && sameValue(*got, value)) << key << ": got " << describe(got) << ", wanted " << describe(value);
    }
    // No value, however odd, may make the reopened record pass for a broken one.
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
}

TEST(SqliteStore, AWarmSaveTakesNoMemoryFromTheSystemAndLargeValuesStillRoundTrip) {
    TempDir dir;
    auto store = SqliteStore::open(dir.path(), "pelmo");
    ASSERT_TRUE(SqliteMemory::install()) << "SQLite started before the store";
    auto save = [&](int i) {
        // The money, the count, the first floor and the flags change with i, so every save has new
        // content of much the same size.
        store->set("money", 1000.5 * i);
        store->set("tapCnt", std::int32_t{i});
        IntArray floors = floors13();
        floors[0] = i;
        store->set("souchiNumArray", floors);
        store->set("floorItemBuyFlgArray", IntTable(13, IntArray{i % 2, 0, 1}));
        ASSERT_TRUE(store->flush());
    };
    // Three saves come first so that the memory a save needs has been obtained. The 37 after them
    // must then leave the count of system allocations where it was.
    for (int i = 0; i < 3; ++i) save(i);
    const long long warm = SqliteMemory::systemAllocations();
    for (int i = 3; i < 40; ++i) save(i);
    EXPECT_EQ(SqliteMemory::systemAllocations(), warm);

    // Past the pooled sizes, and grown and shrunk again through the allocator's realloc.
    std::string big(300000, 'x');
    // Puts a changing letter at every 997th place: a at 0, j at 997, s at 1994. In a text of
    // nothing but x, a block copied to the wrong place would go unnoticed.
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    for (const std::string& text : {big, std::string(70000, 'y'), std::string("짧은 글")}) {
        store->set("text", text);
        ASSERT_TRUE(store->flush());
        // Closes the old store before the new one opens. With the assignment alone, open would run
        // first and both would have the file open for a moment.
        store.reset();
        store = SqliteStore::open(dir.path(), "pelmo");
        auto got = store->get("text");
        ASSERT_TRUE(got);
        EXPECT_TRUE(sameValue(*got, StoreValue{text})) << text.size() << " bytes";
    }
}

TEST(SqliteStore, WritesArraysAsCompactTextAndNaNAsMarker) {
    TempDir dir;
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");
        store->set("a", IntArray{1, -2, 30});
        store->set("t", IntTable{{0, 0, 1}, {1, 0, 0}});
        store->set("n", std::numeric_limits<double>::quiet_NaN());
        store->set("i", std::int32_t{7});
        store->set("d", 7.0);
        ASSERT_TRUE(store->flush());
    }
    RawDb raw(dir.file("pelmo.db"));
    // Each query returns the tag, SQLite's own storage type and the value in one string, so a
    // value stored under the right tag but in the wrong form is caught as well.
    EXPECT_EQ(raw.scalar("SELECT tag || ' ' || typeof(value) || ' ' || value FROM kv WHERE key='a'"), "ints text [1,-2,30]");
    EXPECT_EQ(raw.scalar("SELECT tag || ' ' || typeof(value) || ' ' || value FROM kv WHERE key='t'"), "table text [[0,0,1],[1,0,0]]");
    // SQLite turns a NaN bound as a real into NULL, so NaN can only come back if it is stored as a
    // marker text under the number tag.
    EXPECT_EQ(raw.scalar("SELECT tag || ' ' || typeof(value) || ' ' || value FROM kv WHERE key='n'"), "number text NaN");
    EXPECT_EQ(raw.scalar("SELECT tag || ' ' || typeof(value) FROM kv WHERE key='i'"), "int integer");
    // The integer 7 and the number 7.0 must differ in the file too, by tag and by storage type.
    EXPECT_EQ(raw.scalar("SELECT tag || ' ' || typeof(value) FROM kv WHERE key='d'"), "number real");
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
}

TEST(SqliteStore, OnlyFlushedChangesReachTheDisk) {
    TempDir dir;
    auto store = SqliteStore::open(dir.path(), "pelmo");
    store->set("kept", std::int32_t{1});
    store->set("gone", std::int32_t{2});
    ASSERT_TRUE(store->flush());

    store->set("kept", std::int32_t{10});
    store->set("new", std::string("x"));
    store->remove("gone");
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"kept", "new"}));
    EXPECT_FALSE(store->get("gone"));
    {
        RawDb raw(dir.file("pelmo.db"));
        // The store already answers with the new values, while the file still has the flushed
        // ones: kept is 1 here, not 10, and gone is still present. The inner query sorts the rows
        // so that the joined text has a fixed order.
        EXPECT_EQ(raw.scalar("SELECT group_concat(key || '=' || value, ',') FROM (SELECT * FROM kv ORDER BY key)"), "gone=2,kept=1");
    }
    store.reset();  // closing does not flush
    store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"gone", "kept"}));
    EXPECT_EQ(store->get("kept"), StoreValue(std::int32_t{1}));

    store->remove("gone");
    store->set("again", 1.5);
    store->remove("again");  // set and removed between two flushes: never written
    // Removing a key that was never there must not make the flush fail.
    store->remove("absent");
    ASSERT_TRUE(store->flush());
    store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"kept"}));
}

TEST(SqliteStore, FlushRefusedWhileAnotherConnectionWritesKeepsChanges) {
    TempDir dir;
    RecordingNotices notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
    std::vector<SaveState> seen;
    // The watcher is set while the store is already saving, and the first good flush does not call
    // it. It hears of changes only.
    store->watchSaveState([&](SaveState s) { seen.push_back(s); });
    store->set("a", std::int32_t{1});
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(store->saveState(), SaveState::saving);
    store->set("a", std::int32_t{2});

    auto other = std::make_unique<RawDb>(dir.file("pelmo.db"));
    // Takes the write lock at once, without writing anything, so the store's flush is refused when
    // it begins its transaction.
    other->exec("BEGIN IMMEDIATE");
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->health(), SqliteStore::Health::refused);
    EXPECT_EQ(notices.count(StoreNotice::saveRefused), 1u) << "a lasting failure is told once: " << notices.printed();
    EXPECT_NE(notices.first(StoreNotice::saveRefused).text.find("at begin"), std::string::npos) << notices.printed();
    EXPECT_EQ(store->get("a"), StoreValue(std::int32_t{2}));
    other->exec("ROLLBACK");
    other.reset();

    // No value is set again after the refusal. The change must have stayed pending for this flush
    // to write it, which the reopen below confirms.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->health(), SqliteStore::Health::writing);
    EXPECT_EQ(notices.count(StoreNotice::savingAgain), 1u) << notices.printed();
    EXPECT_EQ(seen, (std::vector<SaveState>{SaveState::notSaving, SaveState::saving})) << "the watcher sees each change once";
    store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_EQ(store->get("a"), StoreValue(std::int32_t{2}));
}

TEST(SqliteStore, FlushFailingHalfwayWritesNothingAndKeepsAllChanges) {
    TempDir dir;
    RecordingNotices notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
    {
        RawDb raw(dir.file("pelmo.db"));
        // Keys are written in order, so "a" is in the transaction before "b" is refused.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'b' BEGIN SELECT RAISE(ABORT, 'no b'); END");
    }
    store->set("a", IntArray{1, 2});
    store->set("b", IntArray{3});
    // The row for a has gone into the transaction when b is refused, so the whole transaction has
    // to be rolled back.
    EXPECT_FALSE(store->flush());
    const Notice refused = notices.first(StoreNotice::saveRefused);
    EXPECT_NE(refused.text.find("\"b\": no b"), std::string::npos) << "the key and SQLite's reason: " << notices.printed();
    {
        RawDb raw(dir.file("pelmo.db"));
        // Zero rows shows that a was undone together with b; a save cut in half would leave one.
        EXPECT_EQ(raw.scalar("SELECT count(*) FROM kv"), "0");
        raw.exec("DROP TRIGGER refuse");
    }
    // Both changes are still pending, so with the trigger gone the same flush call now writes
    // them.
    EXPECT_TRUE(store->flush());
    store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_EQ(store->get("a"), StoreValue(IntArray{1, 2}));
    EXPECT_EQ(store->get("b"), StoreValue(IntArray{3}));
}

TEST(SqliteStore, CheckpointEmptiesTheJournal) {
    TempDir dir;
    auto store = SqliteStore::open(dir.path(), "pelmo");
    for (int i = 0; i < 20; ++i) {
        store->set("floors", IntArray(13, i));
        ASSERT_TRUE(store->flush());
    }
    // Automatic checkpoints are off: the journal only grows until asked.
    EXPECT_GT(fs::file_size(dir.file("pelmo.db-wal")), 20u * 4096u);
    store->checkpoint();
    // The journal is cut to zero length. Copying its pages back into the main file without cutting
    // it would leave its size as it was.
    EXPECT_EQ(fs::file_size(dir.file("pelmo.db-wal")), 0u);
    RawDb raw(dir.file("pelmo.db"));
    EXPECT_EQ(raw.scalar("SELECT value FROM kv WHERE key='floors'"), "[19,19,19,19,19,19,19,19,19,19,19,19,19]");
}

// What the record jobs read while a game plays: the game's newest saves, still in its journal.
TEST(SqliteStore, ReadingAFileAnotherConnectionWritesSeesItsJournal) {
    TempDir dir;
    StoreOptions options;
    // With 0 the store makes no checkpoints by count, so the flushes below stay in the journal.
    options.checkpointEveryFlushes = 0;
    auto game = SqliteStore::open(dir.path(), "pelmo", options);
    game->set("money", 1.0);
    ASSERT_TRUE(game->flush());
    // Moves the value 1.0 into the main file. A reader that overlooked the journal would then find
    // 1.0 in place of 5.0, and the test could tell.
    game->checkpoint();
    for (int i = 2; i <= 5; ++i) {
        game->set("money", static_cast<double>(i));
        ASSERT_TRUE(game->flush());
    }
    ASSERT_GT(fs::file_size(dir.file("pelmo.db-wal")), 0u) << "the newest saves are in the journal only";
    std::string error;
    auto values = SqliteStore::readFile(dir.file("pelmo.db"), error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->at("money"), StoreValue(5.0));
    game->set("money", 6.0);
    EXPECT_TRUE(game->flush()) << "the reader left the writer free";

    // A closed record's copy, without a journal beside it, is read without making one.
    game.reset();
    fs::copy_file(dir.file("pelmo.db"), dir.file("copy.db"));
    values = SqliteStore::readFile(dir.file("copy.db"), error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->at("money"), StoreValue(6.0));
    EXPECT_FALSE(fs::exists(dir.file("copy.db-wal")));
    EXPECT_FALSE(fs::exists(dir.file("copy.db-shm")));
}

TEST(SqliteStore, MakesTheFolderWithItsParents) {
    TempDir dir;
    std::string nested = dir.path() + "/a/b/c";
    auto store = SqliteStore::open(nested, "pelmo");
    EXPECT_TRUE(store->onDisk());
    EXPECT_EQ(store->path(), nested + "/pelmo.db");
    EXPECT_TRUE(fs::exists(nested + "/pelmo.db"));
}

// Rows edited by hand: what cannot be read with its tag comes back as the text of its value.
TEST(SqliteStore, HandEditedRowsReadAsTheirTypeOrAsText) {
    struct Case {
        const char* tag;
        const char* sqlValue;
        StoreValue expected;
    };
    // The second column is pasted into the statement as an SQL literal, so its quotes decide how
    // SQLite stores it. The refused rows mark the limits: 3000000000 is above the 32-bit maximum
    // of 2147483647, 1.5 is not rounded to an int, [01] has a leading zero, and one bad element
    // turns the whole array into text. Spaces and line breaks between elements are accepted.
    const Case cases[] = {
        {"int", "'abc'", std::string("abc")},
        {"int", "3000000000", std::string("3000000000")},
        {"int", "1.5", std::string("1.5")},
        {"int", "NULL", std::string("")},
        {"int", "-7", std::int32_t{-7}},
        {"number", "7", 7.0},
        {"number", "'lots'", std::string("lots")},
        {"number", "NULL", std::string("")},
        {"ints", "'[1,2'", std::string("[1,2")},
        {"ints", "'[1,2.5]'", std::string("[1,2.5]")},
        {"ints", "'[1,\"a\"]'", std::string("[1,\"a\"]")},
        {"ints", "'[1,3000000000]'", std::string("[1,3000000000]")},
        {"ints", "'[01]'", std::string("[01]")},
        {"ints", "'[1,2] x'", std::string("[1,2] x")},
        {"ints", "'[[1]]'", std::string("[[1]]")},
        {"ints", "12", std::string("12")},
        {"ints", "' [ 1 , -2 ] '", IntArray{1, -2}},
        {"table", "'[1,2]'", std::string("[1,2]")},
        {"table", "'[[1],[2,3000000000]]'", std::string("[[1],[2,3000000000]]")},
        {"table", "'[[0,0,1],\n [1,0,0]]'", IntTable{{0, 0, 1}, {1, 0, 0}}},
        {"text", "42", std::string("42")},
        {"who-knows", "'x'", std::string("x")},
        {"ints", "x'41ff'", std::string("A\xff")},
    };
    TempDir dir;
    // Opening and closing once makes the file with its kv table, ready for rows from outside.
    SqliteStore::open(dir.path(), "pelmo").reset();
    {
        RawDb raw(dir.file("pelmo.db"));
        int n = 0;
        for (const Case& c : cases) {
            raw.exec("INSERT INTO kv VALUES('k" + std::to_string(n++) + "', '" + c.tag + "', " + c.sqlValue + ")");
        }
    }
    RecordingNotices notices;
    StoreOptions options = toldTo(notices);
    auto store = SqliteStore::open(dir.path(), "pelmo", options);
    ASSERT_TRUE(store->onDisk());
    // Taken right after the open: unreadable rows are reported while the record is loaded, not
    // when get asks for them.
    const std::vector<Notice> told = notices.all();
    int n = 0;
    std::size_t unreadable = 0;
    for (const Case& c : cases) {
        std::string key = "k" + std::to_string(n++);
        auto got = store->get(key);
        EXPECT_TRUE(got && sameValue(*got, c.expected))
            << c.tag << " " << c.sqlValue << ": got " << describe(got) << ", wanted " << describe(c.expected);
        // Any case that expects text counts as unreadable, even the integer 42 under the text tag.
        // A row with a proper text value would break this rule, so it cannot simply be added to
        // the table.
        bool readable = !std::holds_alternative<std::string>(c.expected);
        unreadable += !readable;
        bool named = std::any_of(told.begin(), told.end(), [&](const Notice& t) { return t.is(StoreNotice::unreadableValue) && t.subject == key; });
        EXPECT_EQ(named, !readable) << key << " (" << c.tag << " " << c.sqlValue << ") is named exactly when it is unreadable:\n"
                                    << notices.printed();
    }
    // There are 19 such rows among the 23, and no other notice may appear. The number must stay at
    // 32 or below, since past that the store sums up the rest in one line.
    EXPECT_EQ(told.size(), unreadable) << notices.printed();
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
}

// Builds a real record with enough rows to span several pages, checkpointed into the main file.
std::string makeRecordBytes(const TempDir& scratch) {
    {
        auto store = SqliteStore::open(scratch.path(), "src");
        for (int i = 0; i < 400; ++i) store->set("key" + std::to_string(i), IntArray(13, i));
        EXPECT_TRUE(store->flush());
        // Only the main file is read below, so the rows must have left the journal by then.
        store->checkpoint();
    }
    return readBytes(scratch.file("src.db"));
}

// One way of spoiling a record. The function gets the bytes of a good record and may ignore them;
// being a plain function pointer, it accepts only lambdas without captures.
struct BrokenCase {
    const char* name;
    std::string (*make)(const std::string& good);  // the bytes to put at pelmo.db
    const char* reason;                            // part of the message
};

const BrokenCase BROKEN_CASES[] = {
    {"garbage bytes",
     [](const std::string&) {
         std::string b(8192, '\0');
         std::uint32_t x = 12345;
         // A fixed start value gives the same bytes on every run. The unsigned arithmetic wraps at
         // 32 bits, and the shift by 24 keeps the top byte of each step.
         for (char& c : b) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
         return b;
     },
     "not a database"},
    {"text file", [](const std::string&) { return std::string("chocolate is not a database\n"); }, "not a database"},
    {"truncated record", [](const std::string& good) { return good.substr(0, good.size() / 2); }, "malformed"},
    {"truncated header", [](const std::string& good) { return good.substr(0, 60); }, "malformed"},
    {"damaged page",
     [](const std::string& good) {
         std::string b = good;
         // Overwrites 592 bytes from offset 4104, inside the second page of 4096. The first page
         // with the file header stays whole, so the file still looks like a database and the
         // damage shows only when that page is read.
         for (std::size_t i = 4096 + 8; i < 4096 + 600; ++i) b[i] = static_cast<char>(0xA5);
         return b;
     },
     ""},
};

TEST(SqliteStore, UnusableRecordIsMovedAsideAndReplaced) {
    TempDir scratch;
    const std::string good = makeRecordBytes(scratch);
    // Makes sure that the record has more than five pages, so cutting it in half and spoiling its
    // second page both hit real content.
    ASSERT_GT(good.size(), 5u * 4096u);
    for (const BrokenCase& c : BROKEN_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string bytes = c.make(good);
        writeBytes(dir.file("pelmo.db"), bytes);
        const std::string journal(100, 'j');  // not a valid journal; it must go along untouched
        writeBytes(dir.file("pelmo.db-wal"), journal);

        RecordingNotices notices;
        auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
        const std::string err = notices.printed();
        ASSERT_TRUE(store->onDisk()) << err;
        // The spoiled record is not salvaged: the store starts empty on a new file and can save at
        // once.
        EXPECT_TRUE(store->keys().empty());

        auto aside = brokenFiles(dir.path());
        ASSERT_FALSE(aside.empty()) << err;
        const std::string moved = aside[0];  // sorts before its -shm and -wal
        EXPECT_TRUE(isDatedAsideName(moved)) << moved;
        for (const std::string& name : aside) {
            // Apart from the record itself, only its own -wal and -shm may have been moved, and
            // under the same dated name, so that the three still belong together.
            EXPECT_TRUE(name == moved || name == moved + "-wal" || name == moved + "-shm") << name;
        }
        // Compared as booleans: a failure would otherwise print kilobytes of page bytes.
        EXPECT_TRUE(readBytes(dir.file(moved)) == bytes) << "the old record must be kept as it was";
        EXPECT_TRUE(readBytes(dir.file(moved + "-wal")) == journal) << "its journal must go along untouched";
        EXPECT_EQ(notices.count(StoreNotice::movedAside), 1u) << err;
        EXPECT_EQ(notices.first(StoreNotice::movedAside).subject, dir.file(moved)) << err;
        EXPECT_NE(notices.first(StoreNotice::movedAside).text.find(c.reason), std::string::npos) << "SQLite's reason is passed on: " << err;

        store->set("fresh", std::int32_t{1});
        EXPECT_TRUE(store->flush());
        store = SqliteStore::open(dir.path(), "pelmo");
        EXPECT_EQ(store->get("fresh"), StoreValue(std::int32_t{1}));
        // The list is the same as before, so the replacement record opened normally and nothing
        // more was moved aside.
        EXPECT_EQ(brokenFiles(dir.path()), aside);
    }
}

TEST(SqliteStore, AnotherProgramsDatabaseIsLeftUntouchedAndTheRecordGoesBesideIt) {
    struct Case {
        const char* name;
        const char* sql;
        const char* message;
    };
    // The first case has a table of the right name but without the expected columns, so the name
    // kv alone does not make a file a save record. In the second the message lists the tables that
    // were found.
    const Case cases[] = {
        {"a kv table of other columns", "CREATE TABLE kv(a, b)", "not a pelmo save record's: no such column: key"},
        {"other tables", "CREATE TABLE notes(t); CREATE TABLE tags(t)", "its tables: notes, tags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        {
            RawDb raw(dir.file("pelmo.db"));
            raw.exec(c.sql);
        }
        const std::string before = readBytes(dir.file("pelmo.db"));
        RecordingNotices notices;
        auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
        const std::string err = notices.printed();
        ASSERT_TRUE(store->onDisk()) << err;
        EXPECT_EQ(store->path(), dir.file("pelmo-2.db"));
        ASSERT_EQ(notices.count(StoreNotice::foreignDatabase), 1u) << err;
        EXPECT_EQ(notices.first(StoreNotice::foreignDatabase).subject, dir.file("pelmo.db")) << err;
        EXPECT_NE(notices.first(StoreNotice::foreignDatabase).text.find(c.message), std::string::npos) << "what made it foreign: " << err;
        EXPECT_TRUE(brokenFiles(dir.path()).empty());
        store->set("money", 3.0);
        ASSERT_TRUE(store->flush());
        // Closed before the comparison, so that anything done to their file up to the end of the
        // store would show.
        store.reset();
        EXPECT_TRUE(readBytes(dir.file("pelmo.db")) == before) << "their file must stay as it was";
        // Looking into their database must not leave a journal beside it either.
        EXPECT_FALSE(fs::exists(dir.file("pelmo.db-wal")));
        testing::internal::CaptureStderr();
        // This open meets the foreign file again and has to reach pelmo-2.db the same way, or the
        // saved money would seem lost.
        store = SqliteStore::open(dir.path(), "pelmo");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->get("money"), StoreValue(3.0)) << "the next start finds the record beside it again";
    }
}

TEST(SqliteStore, AFolderInPlaceOfTheRecordIsLeftAlone) {
    TempDir dir;
    fs::create_directory(dir.file("pelmo.db"));
    // A file inside shows at the end that the folder was neither moved nor emptied.
    writeBytes(dir.file("pelmo.db/inside"), "kept");
    RecordingNotices notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
    const std::string err = notices.printed();
    EXPECT_FALSE(store->onDisk()) << err;
    // This differs from memoryOnly: something does exist at the record's path, but it could not be
    // read.
    EXPECT_EQ(store->health(), SqliteStore::Health::closedUnread);
    ASSERT_EQ(notices.count(StoreNotice::cannotReadNow), 1u) << err;
    EXPECT_NE(notices.first(StoreNotice::cannotReadNow).text.find("a folder is where the file should be"), std::string::npos) << err;
    EXPECT_TRUE(brokenFiles(dir.path()).empty()) << err;
    EXPECT_EQ(readBytes(dir.file("pelmo.db/inside")), "kept");
}

TEST(SqliteStore, SecondBreakInTheSameSecondGetsItsOwnName) {
    TempDir dir;
    // Both rounds usually fall within one second, and the dated name has no finer part than that.
    // If the second changes in between, the test passes as well.
    for (int i = 0; i < 2; ++i) {
        writeBytes(dir.file("pelmo.db"), "not a database " + std::to_string(i));
        testing::internal::CaptureStderr();
        SqliteStore::open(dir.path(), "pelmo").reset();
        testing::internal::GetCapturedStderr();
    }
    auto aside = brokenFiles(dir.path());
    ASSERT_EQ(aside.size(), 2u);
    // The two texts end in 0 and 1, so differing contents show that the second file did not
    // replace the first.
    EXPECT_NE(readBytes(dir.file(aside[0])), readBytes(dir.file(aside[1])));
}

TEST(SqliteStore, EmptyFileIsAnEmptyRecord) {
    TempDir dir;
    // SQLite takes a file of zero bytes for a new, empty database, so it must not be treated as
    // broken.
    writeBytes(dir.file("pelmo.db"), "");
    auto store = SqliteStore::open(dir.path(), "pelmo");
    EXPECT_TRUE(store->onDisk());
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
}

TEST(SqliteStore, LockedRecordIsLeftAloneAndValuesStayInMemory) {
    TempDir dir;
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");
        store->set("money", 12.5);
        ASSERT_TRUE(store->flush());
    }
    RawDb holder(dir.file("pelmo.db"));
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode shuts
    // readers out too, and it keeps the lock after the COMMIT below.
    holder.exec("PRAGMA locking_mode=EXCLUSIVE");
    holder.exec("BEGIN EXCLUSIVE");
    RecordingNotices notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
    EXPECT_FALSE(store->onDisk());
    EXPECT_EQ(store->saveState(), SaveState::notSaving);
    // Either kind of notice is accepted, depending on whether reading or writing is refused first,
    // but there must be exactly one and nothing beside it.
    EXPECT_EQ(notices.count(StoreNotice::cannotWriteNow) + notices.count(StoreNotice::cannotReadNow), 1u) << notices.printed();
    EXPECT_EQ(notices.all().size(), 1u) << notices.printed();
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
    holder.exec("COMMIT");
    // Asked through the holder, which still has the file to itself. The saved value is there, so
    // the refused store changed nothing.
    EXPECT_EQ(holder.scalar("SELECT value FROM kv WHERE key='money'"), "12.5");
}

TEST(SqliteStore, WithoutAnyFileValuesLiveInMemoryAndFlushFails) {
    TempDir dir;
    writeBytes(dir.file("plain"), "a file where a folder should be");
    struct Case {
        std::string dir;
        std::string name;
        const char* message;
    };
    // The first folder cannot be made because its parent is a plain file. The name sub/pelmo is
    // refused because a record name must not lead into another folder.
    const Case cases[] = {
        {dir.file("plain") + "/saves", "pelmo", "cannot create the save folder"},
        {dir.path(), "sub/pelmo", "not a plain file name"},
        {dir.path(), "", "not a plain file name"},
        {"", "pelmo", "no save folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir + " " + c.name);
        RecordingNotices notices;
        auto store = SqliteStore::open(c.dir, c.name, toldTo(notices));
        const std::string err = notices.printed();
        EXPECT_FALSE(store->onDisk());
        EXPECT_EQ(store->health(), SqliteStore::Health::memoryOnly);
        EXPECT_EQ(store->saveState(), SaveState::notSaving);
        ASSERT_EQ(notices.count(StoreNotice::memoryOnly), 1u) << err;
        EXPECT_NE(notices.first(StoreNotice::memoryOnly).text.find(c.message), std::string::npos) << "why: " << err;
        store->set("a", IntArray{1});
        store->set("b", 2.0);
        store->remove("b");
        EXPECT_EQ(store->get("a"), StoreValue(IntArray{1}));
        EXPECT_EQ(store->keys(), std::vector<std::string>{"a"});
        EXPECT_FALSE(store->flush());
        // There is no file to work on here, and the call must simply return.
        store->checkpoint();
        // The notice about lost values comes when the store closes, so it has to be closed before
        // the count.
        store.reset();
        EXPECT_EQ(notices.count(StoreNotice::unsavedAtClose), 1u) << "what was lost is told at the end: " << notices.printed();
    }
}

TEST(SqliteStore, ARecordFullOfUnreadableRowsIsToldInAFewLines) {
    TempDir dir;
    SqliteStore::open(dir.path(), "pelmo").reset();
    {
        RawDb raw(dir.file("pelmo.db"));
        // Counts from 1 to 5000 inside SQLite and inserts k1 to k5000 in one statement. Each row
        // has the int tag with the text x, so none can be read as its type.
        raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                 "INSERT INTO kv SELECT 'k' || i, 'int', 'x' FROM n");
    }
    RecordingNotices notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", toldTo(notices));
    // The limit applies to the notices only; all 5000 values are still loaded, as text.
    EXPECT_EQ(store->keys().size(), 5000u);
    const auto told = notices.all();
    // 32 rows are named one by one and the last line covers the others: 5000 - 32 = 4968. That
    // line speaks of no single key, so its subject is empty.
    ASSERT_EQ(told.size(), 33u) << "32 named and one line for the rest";
    EXPECT_TRUE(told.back().subject.empty());
    EXPECT_NE(told.back().text.find("4968 more"), std::string::npos) << told.back().text;
}

}  // namespace
}  // namespace pelmo
