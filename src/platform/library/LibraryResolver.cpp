/*
 * Checks the references between the definitions of a loaded library and fills in what depends on
 * them. Pictures get their SVG text and size from disk, clip children are matched to the pictures,
 * clips and classes they name, and containment loops are searched for. Keyed children then get
 * tracks, and tables are compared with the shapes the code registers. A problem goes into the
 * shared LoadErrors and the work carries on, so one run can report many mistakes. Later steps
 * therefore still meet unresolved names and have to tolerate them.
 */
#include "platform/library/LibraryResolver.h"

#include <algorithm>
#include <functional>

#include "platform/core/FileText.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/SvgDocument.h"

namespace pelmo {

namespace {

// What else a missing picture or clip name is, so that "IMG_X is a clip" reads better than "not found".
std::string whatElse(const LibraryData& data, const std::string& name) {
    if (data.pictures.count(name)) return " (\"" + name + "\" is a picture)";
    if (data.clips.count(name)) return " (\"" + name + "\" is a clip)";
    if (data.sounds.count(name)) return " (\"" + name + "\" is a sound)";
    return "";
}

}  // namespace

// With a null `classes`, class names go unchecked and tables are skipped altogether, while the
// other checks still run.
void LibraryResolver::resolve(LibraryData& data, const std::string& assetDir, const ClassRegistry* classes, LoadErrors& errors) {
    for (auto& [name, pic] : data.pictures) resolvePicture(pic, assetDir, errors);
    for (const auto& [name, clip] : data.clips) resolveClip(clip, data, classes, errors);
    findCycles(data, errors);
    for (auto& [name, clip] : data.clips) makeTracks(clip, data);
    if (classes) resolveTables(data, assetDir, *classes, errors);
}

void LibraryResolver::resolveTables(const LibraryData& data, const std::string& assetDir, const ClassRegistry& classes,
                                    LoadErrors& errors) {
    // Joined names for the message below, such as "a, b"; it stays empty when the code registers
    // no tables, which the message shows as "none".
    std::string read;
    for (const auto& [name, shape] : classes.tables()) read += (read.empty() ? "" : ", ") + name;
    for (const auto& [name, table] : data.tables) {
        auto shape = classes.tables().find(name);
        if (shape == classes.tables().end())
            errors.add(table.where,
                       "table \"" + name + "\" is not read by the game's code (it reads " + (read.empty() ? "none" : read) + ")");
        else
            shape->second.check(table.value, table.where, errors);
    }
    // The opposite direction: a table the code reads but no file defines has no place of its own,
    // so the error is filed under the library directory.
    for (const auto& [name, shape] : classes.tables()) {
        if (!data.tables.count(name))
            errors.addFile(assetDir + "/library",
                           "no file defines the table \"" + name + "\" (\"tables\": {\"" + name + "\": ...}) that the game's code reads");
    }
}

// Rebuilds the tracks from scratch, one for each child that has keys. Only the front key is tested
// for frame 1, so this relies on the keys being in frame order.
void LibraryResolver::makeTracks(ClipDef& clip, const LibraryData& data) {
    clip.tracks.clear();
    for (const ChildDef& c : clip.children) {
        if (c.keys.empty()) continue;
        ChildTrack track{c.name, c.keys};
        if (track.keys.front().frame != 1) {
            // Frame 1 puts back what the keys change, as the child was placed.
            ChildKey first;
            first.frame = 1;
            // Only properties that some key changes go into the frame 1 key. A child placed at x
            // 40 with a single key at frame 10 setting x 90 gets a frame 1 key with x 40 and
            // nothing else.
            for (const ChildKey& k : c.keys) {
                if (k.x) first.x = c.x;
                if (k.y) first.y = c.y;
                if (k.scaleX) first.scaleX = c.scaleX;
                if (k.scaleY) first.scaleY = c.scaleY;
                if (k.alpha) first.alpha = c.alpha;
                if (k.visible) first.visible = c.visible.value_or(true);
                if (k.childFrame) first.childFrame = c.frame.value_or(1);
            }
            if (first.childFrame) {
                // Placed to play on from a frame whose own action stops it: back there, it rests again,
                // rather than being started by a goto that does not run that action a second time.
                auto target = data.clips.find(c.linkage);
                // An entry for the resting frame is enough, whatever it holds: a child placed on
                // frame 5 of a clip with an action on frame 5 gets childPlay false. If the linkage
                // names no clip, `c.play` alone decides.
                bool stops = target != data.clips.end() && std::any_of(target->second.actions.begin(), target->second.actions.end(),
                                                                       [&](const auto& a) { return a.first == *first.childFrame; });
                first.childPlay = c.play && !stops;
            }
            // Goes in front to keep frame order. The track holds its own copy, so the child's
            // `keys` still line up with its `keyPlaces`.
            track.keys.insert(track.keys.begin(), first);
        }
        clip.tracks.push_back(std::move(track));
    }
}

void LibraryResolver::resolvePicture(PictureDef& pic, const std::string& assetDir, LoadErrors& errors) {
    if (pic.svgPath.empty()) return;  // already reported
    SourcePlace at = pic.where.field("svg");
    Result<std::string> text = readFile(assetDir + "/" + pic.svgPath);
    if (!text) {
        errors.add(at, "cannot read \"" + pic.svgPath + "\" (" + text.error() + ")");
        return;
    }
    auto filled = SvgDocument::fillPalette(text.value(), pic.palette);
    if (!filled) {
        errors.add(at, pic.svgPath + " " + filled.error());
        return;
    }
    // The size is read from the filled text, before that text is moved into the picture below.
    auto size = SvgDocument::naturalSize(filled.value());
    if (!size) {
        errors.add(at, pic.svgPath + " " + size.error());
        return;
    }
    pic.svg = std::move(filled.value());
    // Each dimension falls back on its own and nothing is scaled in proportion: a definition with
    // only width 120 over a 200 by 100 drawing ends up 120 by 100.
    std::optional<double> w = pic.width ? pic.width : size.value().width;
    std::optional<double> h = pic.height ? pic.height : size.value().height;
    if (!w || !h) {
        errors.add(pic.where, pic.svgPath + " gives no " +
                                  (!w && !h ? "width or height"
                                   : !w     ? "width"
                                            : "height") +
                                  " in stage units (no usable width/height attribute or viewBox): give \"width\" and \"height\" here");
        return;
    }
    pic.naturalWidth = *w;
    pic.naturalHeight = *h;
}

void LibraryResolver::resolveClip(const ClipDef& clip, const LibraryData& data, const ClassRegistry* classes, LoadErrors& errors) {
    if (!clip.className.empty() && classes && !classes->has(clip.className))
        errors.add(clip.where.field("class"), "class \"" + clip.className + "\" is not registered by the game's code");
    for (const ChildDef& c : clip.children) {
        const ClipDef* target = nullptr;
        switch (c.kind) {
            case ChildKind::Picture:
                if (!c.linkage.empty() && !data.pictures.count(c.linkage))
                    errors.add(c.where.field("linkage"), "no picture named \"" + c.linkage + "\"" + whatElse(data, c.linkage));
                break;
            case ChildKind::Class:
                if (classes && !c.className.empty() && !classes->has(c.className))
                    errors.add(c.where.field("class"), "class \"" + c.className + "\" is not registered by the game's code");
                // A class child may name a clip as well, so it goes through the same linkage
                // check. With an empty linkage there is no target, and the frame checks below are
                // skipped.
                [[fallthrough]];
            case ChildKind::Clip:
                if (c.linkage.empty()) break;
                if (auto it = data.clips.find(c.linkage); it != data.clips.end())
                    target = &it->second;
                else
                    errors.add(c.where.field("linkage"), "no clip named \"" + c.linkage + "\"" + whatElse(data, c.linkage));
                break;
            case ChildKind::Text:
            case ChildKind::Shape: break;
        }
        if (!target) continue;
        auto beyond = [&](int frame) {
            return "frame " + std::to_string(frame) + " is beyond the " + std::to_string(target->frames) + " frame" +
                   (target->frames == 1 ? "" : "s") + " of \"" + target->name + "\"";
        };
        // Frames count from 1, so with a 10-frame target frame 10 passes and frame 11 is reported.
        if (c.frame && *c.frame > target->frames) errors.add(c.where.field("frame"), beyond(*c.frame));
        // `keyPlaces` is indexed along with `keys`, so it must hold a place for each key.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i].childFrame && *c.keys[i].childFrame > target->frames)
                errors.add(c.keyPlaces[i].field("childFrame"), beyond(*c.keys[i].childFrame));
        }
    }
}

// Depth-first walk over clip containment. Open marks the clips on the current path, so meeting one
// again closes a loop; Done clips are not walked again, even when several parents share them.
// Marks are set by `clip.name` but looked up by map key, so the two must agree or a loop would
// recurse without end.
void LibraryResolver::findCycles(const LibraryData& data, LoadErrors& errors) {
    enum class Mark { New, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::function<void(const ClipDef&)> visit = [&](const ClipDef& clip) {
        marks[clip.name] = Mark::Open;
        path.push_back(clip.name);
        for (const ChildDef& c : clip.children) {
            if (!c.isClipLike() || c.linkage.empty()) continue;
            auto it = data.clips.find(c.linkage);
            if (it == data.clips.end()) continue;
            // A name not seen before is inserted here as New, the enum's zero value.
            Mark m = marks[c.linkage];
            if (m == Mark::Open) {
                std::string chain;
                // Starts at the repeated clip rather than at the root of the walk: with path M, A,
                // B and B containing A, the chain reads "A > B > A".
                for (auto p = std::find(path.begin(), path.end(), c.linkage); p != path.end(); ++p) chain += *p + " > ";
                errors.add(c.where.field("linkage"), "\"" + c.linkage + "\" would contain itself: " + chain + c.linkage);
            } else if (m == Mark::New) {
                visit(it->second);
            }
        }
        path.pop_back();
        marks[clip.name] = Mark::Done;
    };
    // Starts from every clip not yet reached, since a loop may not be reachable from the first
    // one.
    for (const auto& [name, clip] : data.clips) {
        if (marks[name] == Mark::New) visit(clip);
    }
}

}  // namespace pelmo
