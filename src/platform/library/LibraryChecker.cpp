/*
 * Checks the parsed library documents against the expected fields and ranges and turns them into a
 * LibraryData, noting each problem with its place and going on where it can. It works in two
 * passes: `addFile` is called for each document and collects palettes and styles at once, then
 * `check` goes through pictures, clips, sounds and tables, so a definition may use a palette from
 * a file added after its own. Templates are expanded into ordinary definitions by `rowsOf` and
 * `substitute` before the same checks see them. Calling `check` before the last `addFile` would
 * leave names unknown.
 */
#include "platform/library/LibraryChecker.h"

#include <algorithm>
#include <numeric>

#include "platform/library/FieldReader.h"
#include "platform/library/Placeholders.h"

namespace pelmo {

namespace {

using Json = nlohmann::json;

// Bounds a clip's length, and also the frames named inside a child clip, whose own length is not
// looked up here.
constexpr int MAX_FRAMES = 100000;
constexpr double MAX_COORD = 100000;
constexpr double MAX_SCALE = 1000;
constexpr double MAX_SIZE = 100000;

std::string valueText(const Json& v) {
    // Strings go in without the quotes that `dump` would add: "#ff8000" gives #ff8000 and the
    // number 12 gives 12.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// A row's {{key}} values as the text an SVG takes, over what the palette held.
void putInPalette(const std::map<std::string, Json>& values, std::map<std::string, std::string>& palette) {
    for (const auto& [k, v] : values) palette[k] = valueText(v);
}

}  // namespace

void LibraryChecker::addFile(const std::string& shownName, Json doc) {
    SourcePlace file{shownName, "", ""};
    if (!doc.is_object()) {
        errors_.addFile(shownName,
                        "expected a JSON object with \"pictures\", \"clips\", \"sounds\", \"palettes\", \"styles\" or \"tables\"");
        return;
    }
    FieldReader top(doc, file, errors_);
    // A section of the wrong type is reported here; the later steps pass over it without a word,
    // since each tests `is_object` again.
    for (const char* section : {"pictures", "clips", "sounds", "palettes", "styles", "tables"}) {
        const Json* s = top.get(section);
        if (s && !s->is_object()) top.fail(section, std::string("expected an object of definitions by name, not ") + FieldReader::show(*s));
    }
    top.finish();

    if (auto it = doc.find("palettes"); it != doc.end() && it->is_object()) {
        for (const auto& [name, value] : it->items()) {
            SourcePlace at = file.field("palettes").field(name);
            // The first definition stays and later ones are refused, across files too, as
            // `palettes_` outlives the call.
            if (auto prev = palettes_.find(name); prev != palettes_.end()) {
                errors_.add(at,
                            "palette \"" + name + "\" is already defined at " + prev->second.where.file + ": " + prev->second.where.path);
                continue;
            }
            Named named{at, false, std::nullopt, {}};
            if (value.is_object()) {
                // A palette with a bad value is still recorded, with no row, so that its users are
                // not told as well that the name is unknown.
                named.row = rowFromObject(value, at, name);
            } else if (value.is_array()) {
                named.list = true;
                for (std::size_t i = 0; i < value.size(); ++i) {
                    if (value[i].is_string() && !value[i].get<std::string>().empty()) {
                        // The name is not looked up yet, as its palette may stand in a later file.
                        // The index is kept because refused entries leave no item: if entry 0 is
                        // bad, the item for entry 1 comes first in the list but must still be
                        // reported as 1.
                        named.items.push_back({i, value[i].get<std::string>(), std::nullopt});
                    } else if (value[i].is_object()) {
                        named.items.push_back({i, "", rowFromObject(value[i], at.index(i), name + "[" + std::to_string(i) + "]")});
                    } else {
                        errors_.add(at.index(i),
                                    "expected a palette name or an object of {{key}} values, not " + FieldReader::show(value[i]));
                    }
                }
            } else {
                errors_.add(at, "expected an object of {{key}} values or a list of palettes, not " + FieldReader::show(value));
                continue;
            }
            palettes_[name] = std::move(named);
        }
    }
    if (auto it = doc.find("styles"); it != doc.end() && it->is_object()) {
        for (const auto& [name, value] : it->items()) {
            SourcePlace at = file.field("styles").field(name);
            if (styles_.count(name)) {
                errors_.add(at, "text style \"" + name + "\" is defined twice");
                continue;
            }
            // No base is allowed here, so a named style stands alone and the order in which styles
            // are read does not matter.
            if (auto style = checkStyle(value, at, false)) styles_[name] = *style;
        }
    }
    // Moved away last, since `top` and the iterators above refer into `doc`.
    files_.emplace_back(shownName, std::move(doc));
}

LibraryData LibraryChecker::check() {
    LibraryData out;
    for (const auto& [file, doc] : files_) {
        for (const char* section : {"pictures", "clips", "sounds"}) {
            if (auto it = doc.find(section); it != doc.end() && it->is_object()) checkSection(file, *it, section, out);
        }
        if (auto it = doc.find("tables"); it != doc.end() && it->is_object()) addTables(file, *it, out);
    }
    return out;
}

void LibraryChecker::addTables(const std::string& file, const Json& section, LibraryData& out) {
    // Their shapes are the code's to give, so the resolve step checks them against it.
    for (const auto& [name, value] : section.items()) {
        SourcePlace at{file, "tables." + name, ""};
        if (name.empty()) {
            errors_.add(at, "a table needs a name");
            continue;
        }
        // Tables have a name space of their own: one may share its name with a picture or clip,
        // because `declare` is not asked.
        if (auto prev = out.tables.find(name); prev != out.tables.end()) {
            errors_.add(at, "table \"" + name + "\" is already defined at " + prev->second.where.file + ": " + prev->second.where.path);
            continue;
        }
        out.tables.emplace(name, TableDef{at, value});
    }
}

void LibraryChecker::checkSection(const std::string& file, const Json& section, const std::string& kind, LibraryData& out) {
    for (const auto& [name, value] : section.items()) {
        SourcePlace at{file, kind + "." + name, ""};
        if (name.empty()) {
            errors_.add(at, "a definition needs a linkage name");
            continue;
        }
        if (!value.is_object()) {
            errors_.add(at, "expected an object, not " + FieldReader::show(value));
            continue;
        }
        if (kind == "sounds") {
            if (declare(out, name, at)) checkSound(name, value, at, out);
            continue;
        }
        bool isTemplate = Placeholders::any(name);
        auto each = value.find("each");
        // Both or neither: a placeholder with nothing to fill it is refused, and so is "each" with
        // a fixed name, which would make the same name again for each palette.
        if (isTemplate != (each != value.end())) {
            errors_.add(at, isTemplate
                                ? "a name with {{key}} is a template and needs \"each\" (the palettes to make it with)"
                                : "\"each\" makes one definition per palette and needs {{key}} in the name, like \"IMG_Floor{{n}}\"");
            continue;
        }
        if (!isTemplate) {
            // A second definition of a name is dropped unchecked, so the first one in `out` is not
            // overwritten.
            if (!declare(out, name, at)) continue;
            if (kind == "pictures")
                checkPicture(name, value, at, nullptr, out);
            else
                checkClip(name, value, at, out);
            continue;
        }
        Json body = value;
        body.erase("each");
        // Each row makes one definition: "IMG_Floor{{n}}" with rows n = 1 and n = 2 declares
        // IMG_Floor1 and IMG_Floor2, each with its own filled copy of the body. A row that cannot
        // fill the name is skipped.
        for (const Row& row : rowsOf(*each, at.field("each"))) {
            bool ok = true;
            std::string made = substituteText(name, row, at, ok);
            if (!ok) continue;
            SourcePlace madeAt{file, at.path, "making " + made + " with " + row.label};
            if (Placeholders::any(made) || made.empty()) {
                // A palette value that is empty or itself holds a placeholder can lead here.
                errors_.add(madeAt, "the name is still not complete: \"" + made + "\"");
                continue;
            }
            // Filled before the name is declared, so gaps in the palette are reported even for a
            // name that turns out to be taken.
            Json filled = substitute(body, row, madeAt);
            if (!declare(out, made, madeAt)) continue;
            if (kind == "pictures")
                checkPicture(made, filled, madeAt, &row, out);
            else
                checkClip(made, filled, madeAt, out);
        }
    }
}

bool LibraryChecker::declare(LibraryData& out, const std::string& name, const SourcePlace& at) {
    // `emplace` leaves an existing entry alone, so `it` then points at the first definition, which
    // the message names. Two rows of a template that make the same name are caught here as well.
    auto [it, added] = out.where.emplace(name, at);
    if (!added) {
        errors_.add(at, "linkage name \"" + name + "\" is already defined at " + it->second.file + ": " + it->second.path);
        return false;
    }
    return true;
}

std::optional<LibraryChecker::Row> LibraryChecker::rowFromObject(const Json& j, const SourcePlace& at, const std::string& label) {
    Row row{label, {}};
    bool ok = true;
    for (const auto& [key, value] : j.items()) {
        if (!value.is_string() && !value.is_number()) {
            errors_.add(at.field(key), "expected a string or a number to put in place of {{" + key + "}}, not " + FieldReader::show(value));
            ok = false;
            continue;
        }
        row.values[key] = value;
    }
    // One bad value refuses the whole row, but only after each key was looked at, so all its
    // errors show in one run.
    if (!ok) return std::nullopt;
    return row;
}

// Rows keep the order in which they are written, with lists opened in place: ["dark", {"n": 2}]
// gives the row of "dark" and then one labelled "each[1]". Entries in error are reported and add
// no row, so the result can be empty.
std::vector<LibraryChecker::Row> LibraryChecker::rowsOf(const Json& each, const SourcePlace& at) {
    std::vector<Row> rows;
    // A name refers to a palette (one row) or to a list of palettes (a row each).
    auto byName = [&](const std::string& name, const SourcePlace& where) {
        auto it = palettes_.find(name);
        if (it == palettes_.end()) {
            errors_.add(where, "no palette named \"" + name + "\"");
            return;
        }
        const Named& p = it->second;
        if (!p.list) {
            if (p.row) rows.push_back(*p.row);  // bad values were reported with the palette
            return;
        }
        for (const Item& item : p.items) {
            if (item.ref.empty()) {
                if (item.row) rows.push_back(*item.row);
                continue;
            }
            auto one = palettes_.find(item.ref);
            // A list inside a list is refused, so one lookup is enough and lists cannot go round
            // in circles. The error points at the list's own file, not at the "each" that used it.
            if (one == palettes_.end() || one->second.list) {
                errors_.add(p.where.index(item.index), "no single palette named \"" + item.ref + "\" (a list holds single palettes)");
                continue;
            }
            if (one->second.row) rows.push_back(*one->second.row);
        }
    };
    if (each.is_string()) {
        byName(each.get<std::string>(), at);
    } else if (each.is_array() && !each.empty()) {
        for (std::size_t i = 0; i < each.size(); ++i) {
            if (each[i].is_string())
                byName(each[i].get<std::string>(), at.index(i));
            else if (each[i].is_object()) {
                if (auto row = rowFromObject(each[i], at.index(i), "each[" + std::to_string(i) + "]")) rows.push_back(*row);
            } else
                errors_.add(at.index(i), "expected a palette name or an object of {{key}} values, not " + FieldReader::show(each[i]));
        }
    } else {
        errors_.add(at, "expected a palette list's name or a non-empty array of palettes, not " + FieldReader::show(each));
    }
    return rows;
}

// Returns the filled text, or `s` unchanged with `ok` set to false after reporting why. `ok` is
// never set to true here, so the caller must start it as true.
std::string LibraryChecker::substituteText(const std::string& s, const Row& row, const SourcePlace& at, bool& ok) {
    std::string out;
    auto scan = Placeholders::fill(s, out, [&](const std::string& key, std::string& to) {
        auto it = row.values.find(key);
        if (it == row.values.end()) {
            errors_.add(at, "palette " + row.label + " has no value for {{" + key + "}}");
            return false;
        }
        to += valueText(it->second);
        return true;
    });
    if (scan == Placeholders::Scan::Done) return out;
    if (scan == Placeholders::Scan::Unclosed) errors_.add(at, "\"{{\" without a closing \"}}\" in \"" + s + "\"");
    ok = false;
    return s;
}

// Copies the value with the placeholders in its strings filled, at any depth. Object keys are
// copied as they are.
Json LibraryChecker::substitute(const Json& v, const Row& row, const SourcePlace& at) {
    if (v.is_string()) {
        // "{{w}}" with w = 40 becomes the number 40, which a numeric field accepts, while
        // "{{w}}px" becomes the text "40px". Requiring the first closing braces to be the last two
        // characters keeps "{{a}}-{{b}}" out of this case.
        const std::string& s = v.get_ref<const std::string&>();
        // A whole "{{key}}" takes the palette value with its type, so numbers can come from palettes.
        if (s.size() > 4 && s.starts_with(Placeholders::OPEN) && s.find(Placeholders::CLOSE) == s.size() - 2) {
            // Cuts two braces off each end: the five characters of "{{w}}" leave one. A key the
            // row lacks falls through to `substituteText`, which reports it.
            auto it = row.values.find(s.substr(2, s.size() - 4));
            if (it != row.values.end()) return it->second;
        }
        // `ok` is not read: the error is noted already, and the unfilled text lets the other
        // values be handled.
        bool ok = true;
        return substituteText(s, row, at, ok);
    }
    if (v.is_object()) {
        Json out = Json::object();
        for (const auto& [key, value] : v.items()) out[key] = substitute(value, row, at.field(key));
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (std::size_t i = 0; i < v.size(); ++i) out.push_back(substitute(v[i], row, at.index(i)));
        return out;
    }
    return v;
}

void LibraryChecker::checkPicture(const std::string& name, const Json& j, const SourcePlace& at, const Row* row, LibraryData& out) {
    FieldReader r(j, at, errors_);
    PictureDef def;
    def.name = name;
    def.where = at;
    r.get("each");
    if (r.require("svg")) {
        if (auto path = r.text("svg")) {
            // The slashes added around the path make one search find `..` as a whole part
            // anywhere: "a/.." becomes "/a/../" and is refused, while "a..b/c" passes.
            bool escapes = path->empty() || path->front() == '/' || ("/" + *path + "/").find("/../") != std::string::npos;
            if (escapes)
                r.fail("svg", "expected a path inside the asset folder, like \"pictures/choco.svg\", not \"" + *path + "\"");
            else
                def.svgPath = *path;
        }
    }
    // A named palette without a row had bad values, which were reported where it is defined, so
    // nothing is said again here.
    if (const Json* p = r.get("palette")) {
        if (p->is_string()) {
            auto it = palettes_.find(p->get<std::string>());
            if (it == palettes_.end() || it->second.list)
                r.fail("palette", "no single palette named \"" + p->get<std::string>() + "\"");
            else if (it->second.row)
                putInPalette(it->second.row->values, def.palette);
        } else if (p->is_object()) {
            if (auto inline_ = rowFromObject(*p, at.field("palette"), "palette")) putInPalette(inline_->values, def.palette);
        } else {
            r.fail("palette", "expected a palette name or an object of {{key}} values, not " + FieldReader::show(*p));
        }
    }
    // A template's own row fills the SVG too, over the picture's palette.
    if (row) putInPalette(row->values, def.palette);
    def.width = r.number("width", 0.01, MAX_SIZE);
    def.height = r.number("height", 0.01, MAX_SIZE);
    r.finish();
    // Stored even after errors, so that the resolve step still finds the name; the load fails on
    // the error list anyway.
    out.pictures[name] = std::move(def);
}

// `allowBase` is true for a text child's style, which may be a name or build on one, and false for
// the named styles themselves, where "base" is not asked for and so is reported as unrecognized. A
// bad field is reported and leaves the base's or default value in place; no style comes back only
// when `j` is neither an object nor a known name.
std::optional<TextStyle> LibraryChecker::checkStyle(const Json& j, const SourcePlace& at, bool allowBase) {
    if (j.is_string() && allowBase) {
        auto it = styles_.find(j.get<std::string>());
        if (it == styles_.end()) {
            errors_.add(at, "no text style named \"" + j.get<std::string>() + "\"");
            return std::nullopt;
        }
        return it->second;
    }
    if (!j.is_object()) {
        errors_.add(at, std::string("expected ") + (allowBase ? "a text style's name or " : "") + "an object of text style fields, not " +
                            FieldReader::show(j));
        return std::nullopt;
    }
    FieldReader r(j, at, errors_);
    TextStyle s;
    if (allowBase) {
        if (auto base = r.text("base")) {
            // The base is copied whole before the other fields are read, so those given override
            // it: a base of size 20 and bold with "size": 14 gives 14, still bold.
            auto it = styles_.find(*base);
            if (it == styles_.end())
                r.fail("base", "no text style named \"" + *base + "\"");
            else
                s = it->second;
        }
    }
    if (auto v = r.number("size", 1, 500)) s.size = *v;
    if (auto v = r.colour("color")) s.color = *v;
    if (auto v = r.flag("bold")) s.bold = *v;
    if (auto v = r.flag("wrap")) s.wrap = *v;
    if (auto v = r.number("leading", -500, 500)) s.leading = *v;
    if (auto v = r.flag("shrink")) s.shrink = *v;
    if (auto v = r.number("outline", 0, 20)) s.outline = *v;
    if (auto v = r.colour("outlineColor")) s.outlineColor = *v;
    if (auto v = r.text("align")) {
        if (*v == "left")
            s.align = TextAlign::Left;
        else if (*v == "center")
            s.align = TextAlign::Center;
        else if (*v == "right")
            s.align = TextAlign::Right;
        else
            r.fail("align", "expected \"left\", \"center\" or \"right\", not \"" + *v + "\"");
    }
    r.finish();
    return s;
}

void LibraryChecker::checkClip(const std::string& name, const Json& j, const SourcePlace& at, LibraryData& out) {
    FieldReader r(j, at, errors_);
    ClipDef def;
    def.name = name;
    def.where = at;
    r.get("each");
    // Read before the children and actions, whose frame numbers are checked against it.
    if (auto f = r.integer("frames", 1, MAX_FRAMES)) def.frames = *f;
    if (auto c = r.text("class")) {
        if (c->empty())
            r.fail("class", "expected a class name");
        else
            def.className = *c;
    }
    if (const Json* cs = r.get("children")) {
        if (!cs->is_array()) {
            r.fail("children", "expected an array of placed children, not " + FieldReader::show(*cs));
        } else {
            for (std::size_t i = 0; i < cs->size(); ++i) {
                SourcePlace childAt = at.field("children").index(i);
                auto child = checkChild((*cs)[i], childAt, def.frames);
                if (!child) continue;
                // Names must differ within a clip; the first child keeps the name and the later
                // one is dropped.
                auto same =
                    std::find_if(def.children.begin(), def.children.end(), [&](const ChildDef& c) { return c.name == child->name; });
                if (same != def.children.end()) {
                    errors_.add(childAt.field("name"),
                                "another child is already called \"" + child->name + "\" (" + same->where.path + ")");
                    continue;
                }
                def.children.push_back(std::move(*child));
            }
        }
    }
    if (const Json* a = r.get("actions")) checkActions(*a, at.field("actions"), def);
    r.finish();
    out.clips[name] = std::move(def);
}

void LibraryChecker::checkActions(const Json& j, const SourcePlace& at, ClipDef& clip) {
    if (!j.is_object()) {
        errors_.add(at, "expected an object of frame number to action, like {\"1\": \"hideAndStop\"}, not " + FieldReader::show(j));
        return;
    }
    for (const auto& [key, value] : j.items()) {
        SourcePlace here = at.field(key);
        int frame = 0;
        // At most six digits, which covers MAX_FRAMES and keeps `std::stoi` from overflowing.
        // Testing the digits first refuses "+1" and " 1", which `stoi` would take, and "1a", of
        // which it would read the 1.
        bool digits = !key.empty() && key.size() < 7 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) frame = std::stoi(key);
        if (!digits || frame < 1 || frame > clip.frames) {
            errors_.add(here, "expected a frame number from 1 to " + std::to_string(clip.frames) + " as the key, not \"" + key + "\"");
            continue;
        }
        if (value == "stop")
            clip.actions.emplace_back(frame, FrameAction::Stop);
        else if (value == "hideAndStop")
            clip.actions.emplace_back(frame, FrameAction::HideAndStop);
        else
            errors_.add(here, "expected \"stop\" or \"hideAndStop\", not " + FieldReader::show(value));
    }
}

// Returns nothing for a child without a usable name or kind. Errors in the other fields are
// reported while the child keeps its defaults, so it still takes part in the later checks.
// `frames` is the parent's length, which bounds the keyframes.
std::optional<ChildDef> LibraryChecker::checkChild(const Json& j, const SourcePlace& at, int frames) {
    if (!j.is_object()) {
        errors_.add(at, "expected an object for a placed child, not " + FieldReader::show(j));
        return std::nullopt;
    }
    FieldReader r(j, at, errors_);
    ChildDef c;
    c.where = at;
    bool ok = true;
    if (r.require("name")) {
        auto n = r.text("name");
        if (!n)
            ok = false;
        else if (n->empty() || n->find('/') != std::string::npos) {
            r.fail("name", "expected a non-empty name without \"/\", not \"" + *n + "\"");
            ok = false;
        } else
            c.name = *n;
    } else {
        ok = false;
    }
    if (!r.require("kind")) return std::nullopt;
    auto kindText = r.text("kind");
    if (!kindText) return std::nullopt;
    auto kind = ChildDef::parseKind(*kindText);
    if (!kind) {
        // The other fields depend on the kind: judging them now would only add noise.
        r.fail("kind", "unknown kind \"" + *kindText + "\" (expected picture, clip, text, shape or class)");
        return std::nullopt;
    }
    c.kind = *kind;

    if (auto v = r.number("x", -MAX_COORD, MAX_COORD)) c.x = *v;
    if (auto v = r.number("y", -MAX_COORD, MAX_COORD)) c.y = *v;
    if (r.has("scale") && (r.has("scaleX") || r.has("scaleY"))) r.fail("scale", "give \"scale\" or \"scaleX\"/\"scaleY\", not both");
    if (auto v = r.number("scale", -MAX_SCALE, MAX_SCALE)) c.scaleX = c.scaleY = *v;
    if (auto v = r.number("scaleX", -MAX_SCALE, MAX_SCALE)) c.scaleX = *v;
    if (auto v = r.number("scaleY", -MAX_SCALE, MAX_SCALE)) c.scaleY = *v;
    if (auto v = r.number("alpha", 0, 1)) c.alpha = *v;
    c.visible = r.flag("visible");
    c.mouseEnabled = r.flag("mouseEnabled");
    c.tint = r.colour("tint");

    // Each kind asks only for its own fields, so `finish` reports the rest: "linkage" on a text
    // child is unrecognized.
    switch (c.kind) {
        case ChildKind::Picture:
            // `require` reports a missing field and `text` one of the wrong type; the empty
            // fallback only lets the check go on to the other fields.
            if (r.require("linkage")) c.linkage = r.text("linkage").value_or("");
            if (auto v = r.flag("smoothing")) c.smoothing = *v;
            break;
        case ChildKind::Clip:
        case ChildKind::Class:
            if (c.kind == ChildKind::Clip) {
                if (r.require("linkage")) c.linkage = r.text("linkage").value_or("");
            } else {
                if (r.require("class")) c.className = r.text("class").value_or("");
                c.linkage = r.text("linkage").value_or("");
            }
            c.frame = r.integer("frame", 1, MAX_FRAMES, "a frame number");
            if (auto v = r.flag("play")) c.play = *v;
            c.mouseChildren = r.flag("mouseChildren");
            break;
        case ChildKind::Text:
            if (auto v = r.number("width", 0, MAX_SIZE)) c.width = *v;
            if (auto v = r.number("height", 0, MAX_SIZE)) c.height = *v;
            if (auto v = r.text("text")) c.text = *v;
            if (const Json* s = r.get("style")) {
                if (auto style = checkStyle(*s, at.field("style"), true)) c.style = *style;
            }
            break;
        case ChildKind::Shape:
            // A shape must give its box and colour, unlike a text field, which keeps the default
            // 100 by 30. The zero fallbacks apply only after a reported error.
            if (r.require("width")) c.width = r.number("width", 0, MAX_SIZE).value_or(0);
            if (r.require("height")) c.height = r.number("height", 0, MAX_SIZE).value_or(0);
            if (r.require("color")) c.color = r.colour("color").value_or(0);
            if (auto v = r.number("opacity", 0, 1)) c.opacity = *v;
            break;
    }
    // Comes after the kind is set, since `checkKeys` accepts "childFrame" and "play" only for
    // clips and class instances.
    if (const Json* k = r.get("keys")) checkKeys(*k, at.field("keys"), frames, c);
    r.finish();
    if (!ok) return std::nullopt;
    return c;
}

void LibraryChecker::checkKeys(const Json& j, const SourcePlace& at, int frames, ChildDef& child) {
    if (!j.is_array()) {
        errors_.add(at, "expected an array of keyframes, not " + FieldReader::show(j));
        return;
    }
    std::vector<ChildKey> keys;
    std::vector<SourcePlace> places;
    for (std::size_t i = 0; i < j.size(); ++i) {
        SourcePlace here = at.index(i);
        if (!j[i].is_object()) {
            errors_.add(here, "expected an object for a keyframe, like {\"frame\": 12, \"x\": 40}, not " + FieldReader::show(j[i]));
            continue;
        }
        FieldReader r(j[i], here, errors_);
        ChildKey k;
        bool ok = r.require("frame");
        auto f = r.integer("frame", 1, frames, "a frame of this clip");
        if (!f) ok = false;
        k.frame = f.value_or(0);
        // Values not given stay unset, which sets a key without x apart from one with x = 0.
        k.x = r.number("x", -MAX_COORD, MAX_COORD);
        k.y = r.number("y", -MAX_COORD, MAX_COORD);
        if (r.has("scale") && (r.has("scaleX") || r.has("scaleY"))) r.fail("scale", "give \"scale\" or \"scaleX\"/\"scaleY\", not both");
        if (auto s = r.number("scale", -MAX_SCALE, MAX_SCALE)) k.scaleX = k.scaleY = *s;
        if (auto s = r.number("scaleX", -MAX_SCALE, MAX_SCALE)) k.scaleX = *s;
        if (auto s = r.number("scaleY", -MAX_SCALE, MAX_SCALE)) k.scaleY = *s;
        k.alpha = r.number("alpha", 0, 1);
        k.visible = r.flag("visible");
        k.tween = r.flag("tween").value_or(false);
        if (child.isClipLike()) {
            k.childFrame = r.integer("childFrame", 1, MAX_FRAMES, "a frame number");
            auto play = r.flag("play");
            if (play && !r.has("childFrame")) r.fail("play", "needs \"childFrame\": the frame the child plays on from");
            k.childPlay = play.value_or(false);
        }
        r.finish();
        // Dropped only now, so the key's other errors have been reported too.
        if (!ok) continue;
        auto same = std::find_if(keys.begin(), keys.end(), [&](const ChildKey& o) { return o.frame == k.frame; });
        if (same != keys.end()) {
            errors_.add(here.field("frame"),
                        "frame " + std::to_string(k.frame) + " already has a keyframe (" + places[same - keys.begin()].path + ")");
            continue;
        }
        keys.push_back(k);
        places.push_back(here);
    }
    // Sorts positions rather than the keys, so that keys and places stay paired: frames 12, 1, 5
    // give the order 1, 2, 0. No two frames are equal here, so an unstable sort has one possible
    // result.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a].frame < keys[b].frame; });
    for (std::size_t i : order) {
        child.keys.push_back(keys[i]);
        child.keyPlaces.push_back(places[i]);
    }
    // The check needs the sorted order: a tween may be written last in the file and still have a
    // later frame to move to.
    if (!child.keys.empty() && child.keys.back().tween)
        errors_.add(child.keyPlaces.back().field("tween"), "the last keyframe has no keyframe after it to move towards");
}

void LibraryChecker::checkSound(const std::string& name, const Json& j, const SourcePlace& at, LibraryData& out) {
    // Each of the recipe's own errors carries its path inside the recipe.
    std::vector<std::string> problems;
    if (auto recipe = SoundRecipe::fromJson(j, problems)) {
        // The name was taken by `declare` before this call, so `emplace` finds no entry in its
        // way.
        out.sounds.emplace(name, std::move(*recipe));
        return;
    }
    for (const auto& p : problems) errors_.add(at, p);
}

}  // namespace pelmo
