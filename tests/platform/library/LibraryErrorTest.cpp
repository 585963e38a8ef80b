/*
 * Feeds broken libraries to the loader and checks the text it reports. A table holds one small
 * library per kind of mistake with fragments that must appear in the message, and a parameterized
 * test writes the files, loads them and searches the error. The later tests check that mistakes
 * from several files are gathered into one report, and that a missing, empty or unreadable library
 * folder is an ordinary error result rather than an exception. Fragments are matched as
 * substrings, so wording, JSON path and punctuation in the table must follow the loader's messages
 * exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TempAssets.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/Library.h"

namespace pelmo {
namespace {

// One row of the table. The files and the expected texts belong together: paths such as
// clips.A.children[0] count from 0 in the JSON of the same row.
struct BadCase {
    // Also becomes the test's name once characters other than letters and digits are replaced, so
    // titles must still differ after that.
    const char* title;
    // Maps a path relative to the asset folder to the file's contents. Being a map, it is written
    // in path order, whatever order the row lists.
    std::map<std::string, std::string> files;  // beside a good pictures/ok.svg
    std::vector<std::string> expected;         // each must appear in the error text
};

// One line of a picture or clip, to keep the cases short.
const char* const PIC = R"("pictures": {"P": {"svg": "pictures/ok.svg"}})";

// Builds the whole table when the suite is instantiated, before any test runs. A row with several
// expected texts also states that checking goes on after the first mistake, as with the wrong
// types row, where six values in one file must each be reported. Give a new row one mistake, or a
// few related ones, and keep everything else in its JSON valid, so that the reported errors are
// about that mistake.
std::vector<BadCase> badCases() {
    return {
        {"bad JSON syntax, with nlohmann's line and column",
         {{"library/bad.json", "{\n  \"clips\": {\n    \"A\": {\"frames\": 2,}\n  }\n}"}},
         {"library/bad.json: is not valid JSON: parse error at line 3, column 23"}},
        {"a key given twice in one object",
         {{"library/bad.json", R"({"clips": {"A": {"frames": 2, "frames": 3}}})"}},
         {"library/bad.json: clips.A.frames: given twice in one object"}},
        {"top level not an object", {{"library/bad.json", "[1, 2]"}}, {"library/bad.json: expected a JSON object"}},
        {"unknown kind",
         {{"library/bad.json", R"({"clips": {"A": {"children": [{"name": "s", "kind": "sprite", "linkage": "P"}]}}})"}},
         {"library/bad.json: clips.A.children[0].kind: unknown kind \"sprite\" (expected picture, clip, text, shape or class)"}},
        {"missing picture file",
         {{"library/bad.json", R"({"pictures": {"P": {"svg": "pictures/nope.svg"}}})"}},
         {"library/bad.json: pictures.P.svg: cannot read \"pictures/nope.svg\" (No such file or directory)"}},
        {"picture path leaving the asset folder",
         {{"library/bad.json", R"({"pictures": {"P": {"svg": "../secret.svg"}, "Q": {"svg": "/etc/x.svg"}}})"}},
         {"pictures.P.svg: expected a path inside the asset folder", "pictures.Q.svg: expected a path inside the asset folder"}},
        {"SVG that is not well-formed",
         {{"library/bad.json", R"({"pictures": {"P": {"svg": "pictures/broken.svg"}}})"},
          {"pictures/broken.svg", "<svg width='1' height='1'>\n<rect>\n</svg>"}},
         {"library/bad.json: pictures.P.svg: pictures/broken.svg is not well-formed XML at line 3"}},
        {"SVG with no size and none given",
         {{"library/bad.json", R"({"pictures": {"P": {"svg": "pictures/nosize.svg"}}})"},
          {"pictures/nosize.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='50%'><rect/></svg>"}},
         {"library/bad.json: pictures.P: pictures/nosize.svg gives no width or height in stage units"}},
        {"SVG placeholder without a palette value",
         {{"library/bad.json", R"({"pictures": {"P": {"svg": "pictures/t.svg", "palette": {"fill": "#ff0000"}}}})"},
          {"pictures/t.svg", "<svg width='1' height='1'><rect fill='{{fill}}' stroke='{{line}}'/></svg>"}},
         {"pictures.P.svg: pictures/t.svg needs {{line}} but the palette has no value for it"}},
        {"frame out of range",
         {{"library/bad.json", std::string("{") + PIC + R"(, "clips": {"A": {"frames": 24, "children": [
             {"name": "p", "kind": "picture", "linkage": "P", "keys": [{"frame": 30, "x": 1}]}]}}})"}},
         {"library/bad.json: clips.A.children[0].keys[0].frame: expected a frame of this clip from 1 to 24, not 30"}},
        {"action on a frame the clip lacks, and an unknown action",
         {{"library/bad.json", R"({"clips": {"A": {"frames": 4, "actions": {"5": "stop", "2": "halt"}}}})"}},
         {"clips.A.actions.5: expected a frame number from 1 to 4 as the key, not \"5\"",
          "clips.A.actions.2: expected \"stop\" or \"hideAndStop\", not \"halt\""}},
        {"child frame beyond the child's frames",
         {{"library/bad.json", R"({"clips": {"B": {"frames": 2}, "A": {"children": [
             {"name": "b", "kind": "clip", "linkage": "B", "frame": 3, "keys": [{"frame": 1, "childFrame": 9}]}]}}})"}},
         {"clips.A.children[0].frame: frame 3 is beyond the 2 frames of \"B\"",
          "clips.A.children[0].keys[0].childFrame: frame 9 is beyond the 2 frames of \"B\""}},
        {"unknown linkage reference",
         {{"library/bad.json", R"({"clips": {"A": {"children": [{"name": "b", "kind": "clip", "linkage": "Nope"}]}}})"}},
         {"library/bad.json: clips.A.children[0].linkage: no clip named \"Nope\""}},
        {"a clip named where a picture belongs",
         {{"library/bad.json", R"({"clips": {"B": {}, "A": {"children": [{"name": "b", "kind": "picture", "linkage": "B"}]}}})"}},
         {"clips.A.children[0].linkage: no picture named \"B\" (\"B\" is a clip)"}},
        {"unregistered class",
         {{"library/bad.json",
           R"({"clips": {"A": {"class": "Ghost", "children": [{"name": "g", "kind": "class", "class": "Phantom"}]}}})"}},
         {"library/bad.json: clips.A.class: class \"Ghost\" is not registered by the game's code",
          "library/bad.json: clips.A.children[0].class: class \"Phantom\" is not registered"}},
        {"self-containing clip",
         {{"library/bad.json", R"({"clips": {
             "A": {"children": [{"name": "b", "kind": "clip", "linkage": "B"}]},
             "B": {"children": [{"name": "a", "kind": "class", "class": "Known", "linkage": "A"}]},
             "C": {"children": [{"name": "c", "kind": "clip", "linkage": "C"}]}}})"}},
         {"clips.B.children[0].linkage: \"A\" would contain itself: A > B > A",
          "clips.C.children[0].linkage: \"C\" would contain itself: C > C"}},
        {"unrecognized attribute",
         {{"library/bad.json", std::string("{") + PIC + R"(, "clips": {"A": {"children": [
             {"name": "p", "kind": "picture", "linkage": "P", "colour": "#ffffff", "frame": 2}]}}})"}},
         {"library/bad.json: clips.A.children[0].colour: unrecognized attribute (known here: ",
          "clips.A.children[0].frame: unrecognized attribute"}},
        {"unknown section", {{"library/bad.json", R"({"clip": {}})"}}, {"library/bad.json: clip: unrecognized attribute"}},
        {"wrong types",
         {{"library/bad.json", std::string("{") + PIC + R"(, "clips": {"A": {"frames": "24", "children": [
             {"name": "p", "kind": "picture", "linkage": "P", "visible": "yes", "alpha": 2, "tint": "red"},
             {"name": "t", "kind": "text", "style": {"align": "middle", "size": "big"}}]}}})"}},
         {"library/bad.json: clips.A.frames: expected a whole number from 1 to 100000, not \"24\"",
          "clips.A.children[0].visible: expected true or false, not \"yes\"",
          "clips.A.children[0].alpha: expected a number from 0 to 1, not 2",
          "clips.A.children[0].tint: expected a colour like \"#3b2314\", not \"red\"",
          "clips.A.children[1].style.align: expected \"left\", \"center\" or \"right\", not \"middle\"",
          "clips.A.children[1].style.size: expected a number from 1 to 500, not \"big\""}},
        {"missing required attributes",
         {{"library/bad.json", R"({"clips": {"A": {"children": [{"kind": "clip"}, {"name": "s", "kind": "shape", "width": 3}]}}})"}},
         {"clips.A.children[0]: missing required attribute \"name\"", "clips.A.children[0]: missing required attribute \"linkage\"",
          "clips.A.children[1]: missing required attribute \"height\"", "clips.A.children[1]: missing required attribute \"color\""}},
        {"two children with one name",
         {{"library/bad.json", R"({"clips": {"A": {"children": [{"name": "x", "kind": "text"}, {"name": "x", "kind": "text"}]}}})"}},
         {"clips.A.children[1].name: another child is already called \"x\" (clips.A.children[0])"}},
        {"two keyframes on one frame, and a tween with nowhere to go",
         {{"library/bad.json", R"({"clips": {"A": {"frames": 9, "children": [{"name": "x", "kind": "text",
             "keys": [{"frame": 2, "x": 1}, {"frame": 2, "x": 3}, {"frame": 5, "x": 0, "tween": true}]}]}}})"}},
         {"clips.A.children[0].keys[1].frame: frame 2 already has a keyframe (clips.A.children[0].keys[0])",
          "clips.A.children[0].keys[2].tween: the last keyframe has no keyframe after it to move towards"}},
        {"a child frame key on a picture",
         {{"library/bad.json", std::string("{") + PIC + R"(, "clips": {"A": {"children": [
             {"name": "p", "kind": "picture", "linkage": "P", "keys": [{"frame": 1, "childFrame": 1}]}]}}})"}},
         {"clips.A.children[0].keys[0].childFrame: unrecognized attribute"}},
        {"one linkage name defined twice, across files",
         {{"library/a.json", R"({"clips": {"Same": {}}})"},
          {"library/b.json", R"({"sounds": {"Same": {"notes": [{"note": "C5", "len": 10}]}}})"}},
         {"library/b.json: sounds.Same: linkage name \"Same\" is already defined at ", "library/a.json: clips.Same"}},
        {"bad sound recipe",
         {{"library/bad.json",
           R"({"sounds": {"Beep": {"wave": "sine", "notes": [{"note": "H5", "len": 10}, {"note": "C5"}, {"note": "E; 5", "len": 10}]}}})"}},
         {"library/bad.json: sounds.Beep: notes[0].note: \"H5\" is not a note name",
          "library/bad.json: sounds.Beep: notes[1]: needs \"len\"",
          "library/bad.json: sounds.Beep: notes[2].note: \"E; 5\" is not a note name"}},  // one error, though it holds "; "
        {"template without each, and each without a template name",
         {{"library/bad.json", R"({"clips": {"Floor{{n}}": {}, "Plain": {"each": ["x"]}}})"}},
         {"clips.Floor{{n}}: a name with {{key}} is a template and needs \"each\"",
          "clips.Plain: \"each\" makes one definition per palette and needs {{key}} in the name"}},
        {"template rows that miss a value, or name no palette",
         {{"library/bad.json", R"({"palettes": {"one": {"n": 1}},
             "clips": {"F{{n}}": {"each": ["one", "two", {"m": 3}], "children": [
               {"name": "s", "kind": "shape", "width": 1, "height": 1, "color": "{{tone}}"}]}}})"}},
         {"clips.F{{n}}.each[1]: no palette named \"two\"", "clips.F{{n}}: palette each[2] has no value for {{n}}",
          "clips.F{{n}}.children[0].color: palette one has no value for {{tone}} (making F1 with one)"}},
        {"a palette list with a bad item, then a name that is no single palette",
         {{"library/bad.json", R"({"palettes": {"one": {"n": 1}, "both": ["one", 5, "nope"]},
             "clips": {"F{{n}}": {"each": "both"}}})"}},
         {"palettes.both[1]: expected a palette name or an object of {{key}} values, not 5",
          "palettes.both[2]: no single palette named \"nope\" (a list holds single palettes)"}},
        {"a placeholder left open in a template's name",
         {{"library/bad.json", R"({"palettes": {"one": {"n": 1}}, "clips": {"F{{n}}x{{n": {"each": "one"}}})"}},
         {"clips.F{{n}}x{{n: \"{{\" without a closing \"}}\" in \"F{{n}}x{{n\""}},
        {"unknown text style",
         {{"library/bad.json", R"({"clips": {"A": {"children": [{"name": "t", "kind": "text", "style": "huge"}]}}})"}},
         {"clips.A.children[0].style: no text style named \"huge\""}},
    };
}

// Adds no state: each row gets its own test object, and its temporary folder is created inside the
// test body.
class LibraryBadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(LibraryBadFile, NamesTheFileThePlaceAndWhatIsWrong) {
    const BadCase& c = GetParam();
    TempAssets assets;
    // Written for all rows, so a row about clips can show a valid picture without supplying a file
    // of its own.
    assets.write("pictures/ok.svg", TempAssets::svg(10, 10));
    // Runs after the good picture is in place, so a row could replace ok.svg by listing the same
    // path.
    for (const auto& [path, text] : c.files) assets.write(path, text);
    ClassRegistry classes;
    // The self-containing row names this class. It has to be registered, or that child would be
    // reported for its class as well. The rows about unregistered classes use Ghost and Phantom,
    // which are left out.
    classes.add("Known", [](Library&, const std::string&) { return std::make_unique<Clip>(); });
    auto lib = Library::load(assets.dir(), classes);
    // Fatal on purpose: the lines below read the error, which a successful load does not have.
    ASSERT_FALSE(lib.ok()) << c.title;
    // Non-fatal inside the loop, so one run lists each missing fragment together with the full
    // text received.
    for (const auto& e : c.expected)
        EXPECT_NE(lib.error().find(e), std::string::npos) << c.title << "\nwanted: " << e << "\ngot:\n" << lib.error();
    // Every line after the summary starts with the file's full path.
    std::string text = lib.error();
    // The first line is the summary and is skipped: the search starts at its newline, and each
    // following line begins one character after a newline.
    std::size_t pos = text.find('\n');
    // Also guards against an error being split over two lines, since the second half would not
    // start with the folder's path. A trailing newline would fail in the same way, because the
    // empty rest does not match.
    while (pos != std::string::npos) {
        // compare gives 0 when the line begins with the folder. For the message, the length runs
        // up to the next newline; on the last line find returns npos, and the still huge length
        // makes substr take the rest.
        EXPECT_EQ(text.compare(pos + 1, assets.dir().size(), assets.dir()), 0) << text.substr(pos + 1, text.find('\n', pos + 1) - pos - 1);
        pos = text.find('\n', pos + 1);
    }
}

// gtest reads the parameters from this list and calls the lambda once per row to name the test.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryBadFile, ::testing::ValuesIn(badCases()), [](const auto& info) {
    std::string name;
    // gtest accepts only letters, digits and underscores in these names, so "unknown kind" becomes
    // "unknown_kind". The cast is needed because isalnum is undefined for negative char values.
    for (const char* p = info.param.title; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(LibraryErrors, EveryErrorOfEveryFileIsReportedTogether) {
    TempAssets assets;
    // Holds two mistakes in one clip, a frame count of 0 and an unknown kind; the other three
    // files hold one each, which makes the five in the summary.
    assets.write("library/a.json", R"({"clips": {"A": {"frames": 0, "children": [{"name": "x", "kind": "blob"}]}}})");
    assets.write("library/b.json", R"({"pictures": {"P": {"svg": "pictures/missing.svg"}}})");
    // Cannot be parsed at all, so it yields a single error and must not keep d.json, which comes
    // after it, from being checked.
    assets.write("library/c.json", "{ not json");
    // A reference to a clip that no file defines, so it can only be judged against the names of
    // all files.
    assets.write("library/d.json", R"({"clips": {"D": {"children": [{"name": "y", "kind": "clip", "linkage": "Gone"}]}}})");
    auto lib = Library::load(assets.dir());
    ASSERT_FALSE(lib.ok());
    const std::string& e = lib.error();
    // The exact count matters: a follow-on error caused by one of the broken parts would raise it
    // above 5 and fail here.
    EXPECT_NE(e.find("the library in " + assets.dir() + " has 5 errors:"), std::string::npos) << e;
    EXPECT_NE(e.find("library/a.json: clips.A.frames: expected a whole number from 1 to 100000, not 0"), std::string::npos) << e;
    EXPECT_NE(e.find("library/a.json: clips.A.children[0].kind: unknown kind \"blob\""), std::string::npos) << e;
    EXPECT_NE(e.find("library/b.json: pictures.P.svg: cannot read"), std::string::npos) << e;
    EXPECT_NE(e.find("library/c.json: is not valid JSON"), std::string::npos) << e;
    EXPECT_NE(e.find("library/d.json: clips.D.children[0].linkage: no clip named \"Gone\""), std::string::npos) << e;
}

TEST(LibraryErrors, AnAssetFolderWithoutLibraryFilesIsRefused) {
    TempAssets assets;
    // Nothing has been written yet, so the folder has no "library" inside it and the error names
    // that path.
    auto none = Library::load(assets.dir());
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find(assets.dir() + "/library: is not a folder"), std::string::npos) << none.error();
    // Creates the library folder through a file of another type, which moves the failure on from a
    // missing folder to a folder without JSON.
    assets.write("library/readme.txt", "no json here");
    auto empty = Library::load(assets.dir());
    ASSERT_FALSE(empty.ok());
    EXPECT_NE(empty.error().find(assets.dir() + "/library: holds no library files (*.json)"), std::string::npos) << empty.error();

    // A folder that cannot even be looked at (here a link to itself) says why, rather than throwing.
    std::filesystem::create_symlink("loop", assets.path("loop"));
    // The link stands in for the asset folder itself, so the failure comes while looking for
    // "library" beneath it.
    auto unreadable = Library::load(assets.path("loop"));
    ASSERT_FALSE(unreadable.ok());
    // The words in brackets are the operating system's text for this error, so they depend on the
    // platform, unlike the part before them.
    EXPECT_NE(unreadable.error().find(assets.path("loop") + "/library: cannot be read (Too many levels of symbolic links)"),
              std::string::npos)
        << unreadable.error();
}

}  // namespace
}  // namespace pelmo
