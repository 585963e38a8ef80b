/*
 * Checks how `Library` loads JSON tables against the shapes declared in a `ClassRegistry`: what a
 * good file reads back as, what the error text says about bad ones, and where the program stops
 * when code misuses a table. `fruit` and `tables` wrap pieces of JSON text, which go into a
 * `TempAssets` folder, and `Library::load` takes that folder, mostly with the registry from
 * `fruitCode`. Bad files are listed as data in `badCases` and run one test per case. Misuse by the
 * code ends the process, so it is checked with death tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TempAssets.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"

namespace pelmo {
namespace {

// The code's side of the tables in these tests: a list of fruit records with a nested list of
// tags, and a plain list of texts.
ClassRegistry fruitCode() {
    using S = TableShape;
    ClassRegistry r;
    // The noun given to a list ends up in its error text: "fruits" with 2 and 3 reads as "expected
    // a list of 2 to 3 fruits". Two fruits are enough, one is refused.
    r.addTable("fruit", S::list(S::record({{"name", S::text(1, 6)},
                                           {"price", S::whole(1, 1e21)},
                                           {"weight", S::number(0, 10)},
                                           {"tags", S::list(S::text(1, 10), 0, 2, "tags")}}),
                                2, 3, "fruits"));
    // With one number instead of two the length is exact: four colours give "expected a list of 3
    // colours, not 4".
    r.addTable("colours", S::list(S::text(2, 8), 3, "colours"));
    return r;
}

// A table the code declares must be defined in some file. Joined to the fruit, this keeps a
// missing "colours" from failing a load that is about something else.
const char* const COLOURS = R"("colours": ["빨강", "노랑", "초록"])";
// Six characters in eighteen bytes: within the limit, which counts characters.
const char* const APPLE = R"({"name": "홍옥사과사과", "price": 499200000000000000, "weight": 0.1, "tags": ["red", "crisp"]})";
// Sits on the limits: weight 10 is the highest allowed, and the empty tag list is as short as one
// may be. With `APPLE` it makes up the two fruits the list needs.
const char* const PEAR = R"({"name": "pear", "price": 3, "weight": 10, "tags": []})";

std::string tables(const std::string& body) {
    return R"({"tables": {)" + body + "}}";
}

std::string fruit(const std::string& items) {
    return std::string(R"("fruit": [)") + items + "]";
}

TEST(LibraryTables, ReadAsTheCodeDeclaredThem) {
    TempAssets assets;
    assets.write("library/a.json", tables(fruit(std::string(APPLE) + ", " + PEAR) + ", " + COLOURS));
    auto lib = Library::load(assets.dir(), fruitCode());
    ASSERT_TRUE(lib.ok()) << lib.error();
    const TableValue fruits = lib.value()->table("fruit");
    ASSERT_EQ(fruits.size(), 2u);
    EXPECT_EQ(fruits[0].field("name").text(), "홍옥사과사과");
    // Above 2^53, and still exactly the number written.
    EXPECT_EQ(fruits[0].field("price").number(), 499200000000000000.0);
    EXPECT_EQ(fruits[0].field("weight").number(), 0.1);
    EXPECT_EQ(fruits[1].field("price").int32(), 3);
    EXPECT_EQ(fruits[1].field("tags").size(), 0u);
    EXPECT_EQ(fruits[0].field("tags")[1].text(), "crisp");
    // Positions in a path count from 0 and start from the top of the file, so the second tag of
    // the first fruit is tags[1] of fruit[0].
    EXPECT_EQ(fruits[0].field("tags")[1].where().path, "tables.fruit[0].tags[1]");
    EXPECT_EQ(lib.value()->table("colours")[2].text(), "초록");
}

struct BadCase {
    // Shown when a check fails, and turned into the test's name by the suite below, so titles must
    // still differ once spaces and punctuation have become underscores.
    const char* title;
    std::map<std::string, std::string> files;
    std::vector<std::string> expected;  // each must appear in the error text
};

std::vector<BadCase> badCases() {
    const std::string both = std::string(APPLE) + ", " + PEAR;
    // Several cases put more than one mistake in a file, because a load reports them together
    // instead of stopping at the first. The one with wrong types expects five messages: four for
    // the fields of fruit[0] and one for fruit[1], a list where a record belongs.
    return {
        {"a text longer than its characters allow",
         {{"library/a.json",
           tables(fruit(both + R"(, {"name": "홍옥사과사과사", "price": 1, "weight": 1, "tags": []})") + ", " + COLOURS)}},
         {"library/a.json: tables.fruit[2].name: expected a text of 1 to 6 characters, not one of 7"}},
        {"values of the wrong type",
         {{"library/a.json", tables(fruit(R"({"name": 5, "price": "3", "weight": true, "tags": "red"}, [1])") + ", " + COLOURS)}},
         {"tables.fruit[0].name: expected a text of 1 to 6 characters, not 5",
          "tables.fruit[0].price: expected a whole number from 1 to 1e+21, not \"3\"",
          "tables.fruit[0].weight: expected a number from 0 to 10, not true",
          "tables.fruit[0].tags: expected a list of 0 to 2 tags, not \"red\"",
          "tables.fruit[1]: expected a record of \"name\", \"price\", \"weight\", \"tags\", not [1]"}},
        {"numbers out of range or not whole",
         {{"library/a.json", tables(fruit(R"({"name": "a", "price": 1.5, "weight": 10.5, "tags": []},
                                           {"name": "b", "price": 0, "weight": -1, "tags": []})") +
                                    ", " + COLOURS)}},
         {"tables.fruit[0].price: expected a whole number from 1 to 1e+21, not 1.5",
          "tables.fruit[0].weight: expected a number from 0 to 10, not 10.5",
          "tables.fruit[1].price: expected a whole number from 1 to 1e+21, not 0",
          "tables.fruit[1].weight: expected a number from 0 to 10, not -1"}},
        {"whole numbers a 64-bit float would round",
         {{"library/a.json", tables(fruit(R"({"name": "a", "price": 9007199254740993, "weight": 1, "tags": []},
                                           {"name": "b", "price": 12480000000000001, "weight": 1, "tags": []})") +
                                    ", " + COLOURS)}},
         {"tables.fruit[0].price: 9007199254740993 is not held exactly by a 64-bit float, which would read it as 9007199254740992",
          "tables.fruit[1].price: 12480000000000001 is not held exactly by a 64-bit float, which would read it as 12480000000000000"}},
        {"lists of the wrong length, whose items are checked all the same",
         {{"library/a.json", tables(fruit(R"({"name": "홍옥사과사과사", "price": 1, "weight": 1, "tags": ["a", "b", "c"]})") +
                                    R"(, "colours": ["빨강", "노랑", "초록", "파랑"])")}},
         {"tables.fruit: expected a list of 2 to 3 fruits, not 1",
          "tables.fruit[0].name: expected a text of 1 to 6 characters, not one of 7",
          "tables.fruit[0].tags: expected a list of 0 to 2 tags, not 3", "tables.colours: expected a list of 3 colours, not 4"}},
        {"a field missing and one misspelt",
         {{"library/a.json",
           tables(fruit(R"({"name": "a", "weight": 1, "tags": []}, {"name": "b", "prise": 2, "price": 2, "weight": 1, "tags": []})") +
                  ", " + COLOURS)}},
         {"tables.fruit[0]: missing required attribute \"price\"",
          "tables.fruit[1].prise: unrecognized attribute (known here: name, price, tags, weight)"}},
        {"a table the code does not read, and one it reads that no file defines",
         {{"library/a.json", tables(fruit(both) + R"(, "colors": ["빨강", "노랑", "초록"])")}},
         {"library/a.json: tables.colors: table \"colors\" is not read by the game's code (it reads colours, fruit)",
          "/library: no file defines the table \"colours\""}},
        {"one table in two files",
         {{"library/a.json", tables(fruit(both) + ", " + COLOURS)}, {"library/b.json", tables(COLOURS)}},
         {"library/b.json: tables.colours: table \"colours\" is already defined at ", "library/a.json: tables.colours"}},
        {"tables that are no object of tables",
         {{"library/a.json", R"({"tables": ["fruit"]})"}},
         {"library/a.json: tables: expected an object"}},
    };
}

class LibraryBadTable : public ::testing::TestWithParam<BadCase> {};

TEST_P(LibraryBadTable, NamesTheFileThePlaceAndWhatIsWrong) {
    const BadCase& c = GetParam();
    TempAssets assets;
    for (const auto& [path, text] : c.files) assets.write(path, text);
    auto lib = Library::load(assets.dir(), fruitCode());
    ASSERT_FALSE(lib.ok()) << c.title;
    // Looks for each piece anywhere in the text, so neither the order of the messages nor further
    // ones matter.
    for (const auto& e : c.expected)
        EXPECT_NE(lib.error().find(e), std::string::npos) << c.title << "\nwanted: " << e << "\ngot:\n" << lib.error();
    // Every line after the summary starts with the file's full path.
    const std::string& text = lib.error();
    // Starting at the first newline skips the summary. A newline at the very end would fail too,
    // since no path follows it. For the last line the inner `find` gives npos, and `substr` stops
    // at the end of the text.
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 1))
        EXPECT_EQ(text.compare(pos + 1, assets.dir().size(), assets.dir()), 0) << text.substr(pos + 1, text.find('\n', pos + 1) - pos - 1);
}

// gtest takes letters, digits and underscores in these names, and they must be unique: "one table
// in two files" becomes one_table_in_two_files.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryBadTable, ::testing::ValuesIn(badCases()), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Tools that look only at the art load a library without the code's registry: its tables are
// left unchecked, and so cannot be read.
TEST(LibraryTables, WithoutTheCodesTablesNoneIsCheckedOrRead) {
    TempAssets assets;
    assets.write("library/a.json", tables(R"("fruit": "not even a list")"));
    auto lib = Library::load(assets.dir());
    ASSERT_TRUE(lib.ok()) << lib.error();
    EXPECT_DEATH(lib.value()->table("fruit"), "reads the table \"fruit\" but declared none of that name");
}

// The shape promises what the code may read; code reading past it is a mistake of the code.
TEST(LibraryTables, ReadingWhatTheShapeDoesNotPromiseStopsWithThePlace) {
    TempAssets assets;
    assets.write("library/a.json", tables(fruit(std::string(APPLE) + ", " + PEAR) + ", " + COLOURS));
    auto lib = Library::load(assets.dir(), fruitCode());
    ASSERT_TRUE(lib.ok()) << lib.error();
    const TableValue fruits = lib.value()->table("fruit");
    // The statement of a death test runs in a child process, so `fruits` is still usable for the
    // next one. The expected text is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(fruits[0].field("colour"), "library/a.json: tables.fruit\\[0\\] as a record with \"colour\"");
    // The shape allows three fruits but the file holds two: the bound is what was loaded, not what
    // was declared.
    EXPECT_DEATH(fruits[2], "tables.fruit as a list of more than 2 items");
    EXPECT_DEATH(fruits[0].field("name").number(), "tables.fruit\\[0\\].name as a number");
    // The apple's 499200000000000000 is far above 2147483647, the largest signed 32-bit value,
    // though the shape accepts it.
    EXPECT_DEATH(fruits[0].field("price").int32(), "tables.fruit\\[0\\].price as a whole number of 32 bits");
    EXPECT_DEATH(lib.value()->table("vegetables"), "declared none of that name");
}

TEST(LibraryTables, DeclaringATableTwiceIsAMistakeOfTheCode) {
    ClassRegistry r = fruitCode();
    // The name alone decides: the second shape is a plain text, nothing like the registered list,
    // and is still refused.
    EXPECT_DEATH(r.addTable("fruit", TableShape::text(1, 2)), "table \"fruit\" is registered twice");
}

}  // namespace
}  // namespace pelmo
