/*
 * Checks the game's tables of names, texts, prices and multipliers, and how loading refuses bad
 * ones. The table tests read one shared const GamePro: its lookups inside and outside their
 * ranges, the device price up to the largest double, and the order, uniqueness and length of the
 * data. The loading test instead builds a temporary asset folder for each case, edits one JSON
 * file in it and looks for the place of the mistake in the error text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/GameClasses.h"
#include "model/GamePro.h"
#include "platform/core/NumberText.h"
#include "platform/library/Library.h"
#include "support/GameTables.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

// Characters as a reader counts them (code points), not bytes.
std::size_t codePoints(std::string_view text) {
    // In UTF-8 each byte after the first of a character has the form 10xxxxxx, so counting the
    // other bytes counts the characters. The three syllables of "밀크티" take nine bytes and count as
    // 3.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TEST(GamePro, LookupsOutsideTheirRangeAnswerEmpty) {
    // Floors run from 0 to 12, floor items from 0 to 2 and main items from 0 to 3. A miss gives an
    // empty text or a price of 0. That 0 cannot be mistaken for a floor item's price, as those are
    // held above 0 below.
    const GamePro& t = test::gamePro();
    EXPECT_EQ(t.getFloorName(13), "");
    EXPECT_EQ(t.getFloorName(-1), "");
    EXPECT_EQ(t.getFloorNameShort(13), "");
    EXPECT_EQ(t.getFloorItemName(0, 3), "");
    EXPECT_EQ(t.getFloorItemName(-1, 0), "");
    EXPECT_EQ(t.getFloorItemText(13, 0), "");
    EXPECT_EQ(t.getFloorItemText(0, -1), "");
    EXPECT_EQ(t.getFloorItemPrice(0, 3), 0);
    EXPECT_EQ(t.getFloorItemPrice(13, 0), 0);
    EXPECT_EQ(t.getMainItemName(4), "");
    EXPECT_EQ(t.getMainItemText(-1), "");
    EXPECT_EQ(t.getMainItemPrice(4), 0);
    EXPECT_EQ(t.getSouchiPrice(13, 0), 0);
    EXPECT_EQ(t.getSouchiPrice(-1, 5), 0);
}

TEST(GamePro, LookupsInsideTheRange) {
    const GamePro& t = test::gamePro();
    // The samples include the first and the last floor and some between, so a table shifted by one
    // row fails. They repeat the data word for word and must change along with it.
    EXPECT_EQ(t.getFloorName(0), "밀크 초콜릿");
    EXPECT_EQ(t.getFloorName(12), "카레 초콜릿");
    EXPECT_EQ(t.getFloorNameShort(6), "밀크티");
    EXPECT_EQ(t.getFloorItemName(7, 2), "트리니다드 모루가 스콜피온");
    EXPECT_EQ(t.getFloorItemPrice(7, 0), 17777770);
    EXPECT_EQ(t.getMainItemName(3), "골든 초코 딥 핑거");
    EXPECT_EQ(t.getMainItemPrice(3), 5000000000.0);
}

TEST(GamePro, ItemPricesAreExactWholeNumbers) {
    const GamePro& t = test::gamePro();
    // Above 2^53, about 9.007e15, a double no longer holds every whole number. These prices lie
    // beyond that, and their text shows that no digit was lost.
    EXPECT_EQ(shortestNumber(t.getFloorItemPrice(12, 2)), "499200000000000000");
    EXPECT_EQ(shortestNumber(t.getFloorItemPrice(11, 2)), "12480000000000000");
    EXPECT_EQ(shortestNumber(t.getFloorItemPrice(12, 1)), "12480000000000000");
    for (int f = 0; f < GamePro::FLOOR_NUM_MAX; ++f) {
        for (int i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
            const double price = t.getFloorItemPrice(f, i);
            EXPECT_GT(price, 0) << f << "/" << i;
            EXPECT_EQ(std::trunc(price), price) << f << "/" << i;
            // Prices must climb within a floor only: the last item of floor 11 and the second of
            // floor 12 both cost 12480000000000000.
            if (i > 0) {
                EXPECT_GT(price, t.getFloorItemPrice(f, i - 1)) << f << "/" << i;
            }
        }
    }
}

TEST(GamePro, DescriptionsKeepTheirForm) {
    const GamePro& t = test::gamePro();
    int withFullStop = 0;
    for (int f = 0; f < GamePro::FLOOR_NUM_MAX; ++f) {
        for (int i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
            const std::string_view text = t.getFloorItemText(f, i);
            EXPECT_GE(codePoints(text), 7u) << text;
            EXPECT_LE(codePoints(text), 30u) << text;
            if (text.ends_with('.')) ++withFullStop;
        }
    }
    EXPECT_GT(withFullStop, 0);
    // There are 13 × 3 = 39 texts and the integer division gives 19, so at most 18 of them may end
    // with a full stop.
    EXPECT_LT(withFullStop, 39 / 2);  // some end with a full stop, most do not
    for (int i = 0; i < GamePro::MAIN_ITEM_MAX; ++i) {
        const std::string_view text = t.getMainItemText(i);
        EXPECT_GE(codePoints(text), 21u) << text;
        EXPECT_LE(codePoints(text), 29u) << text;
    }
}

// The base price is multiplied by 1.15 once for each device owned, and each step rounds. One
// device on floor 0 makes 15 × 1.15 = 17.25. The exact comparisons fix the last digits too, so a
// faster formula that rounds differently would change prices and fail.
TEST(GamePro, DevicePriceIsARepeatedProduct) {
    const GamePro& t = test::gamePro();
    struct Case {
        int floor;
        int owned;
        double price;
    } cases[] = {
        {0, 0, 15},
        {0, 1, 17.25},
        {1, 5, 201.1357187499999},  // a power function gives 201.13571874999994
        {12, 0, 62400000000000.0},
        {0, -3, 15},  // a count below zero buys nothing more expensive
    };
    for (const Case& c : cases) EXPECT_EQ(t.getSouchiPrice(c.floor, c.owned), c.price) << c.floor << " with " << c.owned;
    EXPECT_NEAR(t.getSouchiPrice(0, 10), 60.68, 0.005);
}

TEST(GamePro, DevicePriceStaysFiniteForHugeCounts) {
    const GamePro& t = test::gamePro();
    // For floor 0 the product would pass DBL_MAX near the 5060th factor. From there on the price
    // stays at DBL_MAX instead of becoming infinite.
    EXPECT_EQ(t.getSouchiPrice(12, 100000), DBL_MAX);
    EXPECT_EQ(t.getSouchiPrice(0, std::numeric_limits<std::int32_t>::max()), DBL_MAX);
    // Just below the edge the product is still an ordinary number.
    const double below = t.getSouchiPrice(0, 5000);
    EXPECT_TRUE(std::isfinite(below));
    // One more device means exactly one more factor, so the two prices are tied together without a
    // tolerance. At 5000 devices the price is near 4.6e304, so the plain product is the branch
    // taken.
    EXPECT_EQ(t.getSouchiPrice(0, 5001), below * 1.15 > DBL_MAX ? DBL_MAX : below * 1.15);
}

// The economy climbs: each floor's device makes more and costs more than the last floor's, and each
// later item of a kind costs more, unlocks later and gives more. A slipped digit in the data shows.
TEST(GamePro, EachLaterFloorAndItemCostsMoreAndGivesMore) {
    const GamePro& t = test::gamePro();
    for (std::size_t f = 1; f < GamePro::FLOOR_NUM_MAX; ++f) {
        EXPECT_GT(t.SOUCHI_MPS_ARRAY[f], t.SOUCHI_MPS_ARRAY[f - 1]) << f;
        EXPECT_GT(t.souchiBasePriceArray[f], t.souchiBasePriceArray[f - 1]) << f;
    }
    // The first floor item can be had as soon as its floor is open.
    EXPECT_LE(t.FLOOR_ITEM_UNLOCK_NUM[0], 1);
    // Unlock counts and multipliers belong to the item's position and are shared by all floors,
    // unlike the prices, which each floor has for itself. Equal neighbours fail as well.
    for (std::size_t i = 1; i < GamePro::FLOOR_ITEM_MAX; ++i) {
        EXPECT_GT(t.FLOOR_ITEM_UNLOCK_NUM[i], t.FLOOR_ITEM_UNLOCK_NUM[i - 1]) << i;
        EXPECT_GT(t.FLOOR_ITEM_MAGNI[i], t.FLOOR_ITEM_MAGNI[i - 1]) << i;
    }
    for (std::size_t i = 1; i < GamePro::MAIN_ITEM_MAX; ++i) {
        EXPECT_GT(t.MAIN_ITEM_PRICE[i], t.MAIN_ITEM_PRICE[i - 1]) << i;
        EXPECT_GT(t.MAIN_ITEM_UNLOCK_NUM[i], t.MAIN_ITEM_UNLOCK_NUM[i - 1]) << i;
        EXPECT_GT(t.MAIN_ITEM_MAGNI[i], t.MAIN_ITEM_MAGNI[i - 1]) << i;
    }
    for (double price : t.MAIN_ITEM_PRICE) EXPECT_EQ(std::trunc(price), price);
}

// A copied line would show two floors or two items under one name.
TEST(GamePro, EveryFloorAndItemHasANameOfItsOwn) {
    const GamePro& t = test::gamePro();
    const std::set<std::string> names(t.floorNameArray.begin(), t.floorNameArray.end());
    const std::set<std::string> shortNames(t.floorNameShortArray.begin(), t.floorNameShortArray.end());
    // A set drops repeats, so a size below the full count means a repeated entry. Items of all
    // floors go into one set, so 39 also rules out a name used on two different floors.
    std::set<std::string> items, texts;
    for (const auto& floor : t.floorItemName) items.insert(floor.begin(), floor.end());
    for (const auto& floor : t.floorItemText) texts.insert(floor.begin(), floor.end());
    const std::set<std::string> mainItems(t.MAIN_ITEM_NAME.begin(), t.MAIN_ITEM_NAME.end());
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(shortNames.size(), 13u);
    EXPECT_EQ(items.size(), 39u);
    EXPECT_EQ(texts.size(), 39u);
    EXPECT_EQ(mainItems.size(), 4u);
}

// The game's asset folder with one of its library files edited: the rest are the game's own.
class EditedAssets {
public:
    // The edited file is left out of the links and written as a new file, because writing through
    // a link would change the game's own asset. For the same reason library is a real folder here,
    // with links to its single files.
    EditedAssets(const std::string& file, const std::function<void(nlohmann::json&)>& edit) {
        namespace fs = std::filesystem;
        const fs::path assets = PELMO_ASSET_DIR, root = dir_.path();
        fs::create_directories(root / "library");
        for (const char* shared : {"pictures", "web", "application.xml"})
            if (fs::exists(assets / shared)) fs::create_symlink(assets / shared, root / shared);
        for (const auto& entry : fs::directory_iterator(assets / "library")) {
            if (entry.path().filename() != file) fs::create_symlink(entry.path(), root / "library" / entry.path().filename());
        }
        // A file name that does not exist gives an empty stream, and parse throws on it, so a
        // mistyped case fails instead of testing an unedited folder.
        nlohmann::json doc = nlohmann::json::parse(std::ifstream(assets / "library" / file));
        edit(doc);
        std::ofstream(root / "library" / file) << doc.dump(2);
    }
    // The reference points into dir_, so it may be used only as long as this object lives.
    const std::string& path() const { return dir_.path(); }

private:
    test::TempDir dir_;
};

// What a writer's slip in the tables looks like when the game starts: it refuses, and says where.
TEST(GameTables, ABadTableKeepsTheGameFromStartingAndSaysWhere) {
    using Json = nlohmann::json;
    {
        // Unedited, the copy loads: what fails below is the edit.
        EditedAssets same("economy.json", [](Json&) {});
        // Even the unedited file has been parsed and written out again, so equal prices below also
        // show that this round trip keeps the numbers.
        auto lib = Library::load(same.path(), gameClasses());
        ASSERT_TRUE(lib.ok()) << lib.error();
        EXPECT_EQ(GamePro(*lib.value()).floorItemPrice, test::gamePro().floorItemPrice);
    }
    // Each expected text is a part of the error, and all parts must be found, so one load has to
    // report several mistakes together. In the second case, doubles near 4.992e17 are 64 apart, so
    // a price ending in 1 falls between two of them and is refused instead of rounded.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(Json&)> edit;
        std::vector<std::string> expected;
    } cases[] = {
        {"a price typed as text",
         "economy.json",
         [](Json& d) { d["tables"]["floors"][2]["items"][1]["price"] = "400000"; },
         {"library/economy.json: tables.floors[2].items[1].price: expected a whole number from 1 to 1e+30, not \"400000\""}},
        {"a price with more digits than the game holds",
         "economy.json",
         [](Json& d) { d["tables"]["floors"][12]["items"][2]["price"] = 499200000000000001ULL; },
         {"tables.floors[12].items[2].price: 499200000000000001 is not held exactly by a 64-bit float"}},
        {"a floor left out",
         "economy.json",
         [](Json& d) { d["tables"]["floors"].erase(12); },
         {"library/economy.json: tables.floors: expected a list of 13 floors, not 12"}},
        {"a description too long for its box",
         "economy.json",
         [](Json& d) { d["tables"]["mainItems"][3]["text"] = "황금빛 손끝이 초콜릿을 단숨에 녹여 버리고 공장까지 통째로 녹여 버려요."; },
         {"tables.mainItems[3].text: expected a text of 21 to 29 characters, not one of 40"}},
        {"a misspelt field",
         "economy.json",
         [](Json& d) {
             // Renaming a field makes two mistakes at once: the required name is missing and the
             // new one is unknown. Both must be reported, or the writer would not see that they
             // belong together.
             Json& item = d["tables"]["floorItems"][1];
             item["unlockNumber"] = item["unlockNum"];
             item.erase("unlockNum");
         },
         {"tables.floorItems[1]: missing required attribute \"unlockNum\"", "tables.floorItems[1].unlockNumber: unrecognized attribute"}},
        {"a headline lost",
         "news.json",
         [](Json& d) { d["tables"]["news"][11]["headlines"].erase(3); },
         {"library/news.json: tables.news[11].headlines: expected a list of 8 headlines, not 7"}},
        {"a table renamed",
         "news.json",
         [](Json& d) {
             // A renamed table likewise has to be reported from both sides, as one that is not
             // read and one that is not defined.
             d["tables"]["headlines"] = d["tables"]["news"];
             d["tables"].erase("news");
         },
         {"tables.headlines: table \"headlines\" is not read by the game's code", "no file defines the table \"news\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the edits do not pile up and an error found belongs
        // to this edit.
        EditedAssets assets(c.file, c.edit);
        auto lib = Library::load(assets.path(), gameClasses());
        ASSERT_FALSE(lib.ok());
        for (const std::string& e : c.expected)
            EXPECT_NE(lib.error().find(e), std::string::npos) << "wanted: " << e << "\ngot:\n" << lib.error();
    }
}

}  // namespace
}  // namespace pelmo
