/*
 * Turns the JSON files of an asset folder into a Library, then builds display objects from it on
 * request. `loadWith` parses, checks and resolves with one shared error list and makes a Library
 * only when that list stays empty, so the building code can look names up without handling bad
 * data. Building is recursive: `fill` adds a definition's children through `buildChild`, which
 * fills nested clips in turn or hands over to a class's factory, and that factory usually comes
 * back through `populate`. Whoever calls `fill` must enter a frame afterwards.
 */
#include "platform/library/Library.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/core/Check.h"
#include "platform/display/TextField.h"
#include "platform/library/JsonFile.h"
#include "platform/library/LibraryChecker.h"
#include "platform/library/LibraryResolver.h"
#include "platform/library/LoadErrors.h"

namespace pelmo {

namespace fs = std::filesystem;

std::vector<std::string> Library::libraryFiles(const std::string& assetDir) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::path dir = fs::path(assetDir) / "library";
    if (!fs::is_directory(dir, ec)) return files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) files.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order; sorting gives the same load order, and so the same
    // messages about duplicates, on each machine.
    std::sort(files.begin(), files.end());
    return files;
}

Result<std::unique_ptr<Library>> Library::load(const std::string& assetDir, const ClassRegistry& classes) {
    return loadWith(assetDir, &classes);
}

Result<std::unique_ptr<Library>> Library::load(const std::string& assetDir) {
    return loadWith(assetDir, nullptr);
}

Result<std::unique_ptr<Library>> Library::loadWith(const std::string& assetDir, const ClassRegistry* classes) {
    using R = Result<std::unique_ptr<Library>>;
    LoadErrors errors;
    std::vector<std::string> files = libraryFiles(assetDir);
    if (files.empty()) {
        std::string dir = (fs::path(assetDir) / "library").string();
        std::error_code ec;
        const bool folder = fs::is_directory(dir, ec);
        // A missing path can show up as an error code as well, so it is told apart from a real
        // failure, such as a denied permission, which is reported in the system's own words.
        const bool absent = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
        if (ec && !absent)
            errors.addFile(dir, "cannot be read (" + ec.message() + ")");
        else
            errors.addFile(dir, folder ? "holds no library files (*.json)" : "is not a folder: the asset folder needs library/*.json");
        return R::failure(errors.text(assetDir));
    }

    // Parse, check, resolve; build only when all three found nothing wrong.
    LibraryChecker checker(errors);
    for (const auto& f : files) {
        // A file that cannot be read or parsed is left out with its error noted, and the others
        // are still checked.
        if (auto doc = JsonFile::read(f, f, errors)) checker.addFile(f, std::move(*doc));
    }
    LibraryData data = checker.check();
    // Runs even after errors, so that one failed load lists the problems of all steps together.
    LibraryResolver::resolve(data, assetDir, classes, errors);
    if (!errors.empty()) return R::failure(errors.text(assetDir));

    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<Library> lib(new Library());
    lib->assetDir_ = assetDir;
    if (classes) lib->classes_ = *classes;
    // The documents move into the Pictures; the definitions keep no second copy.
    for (auto& [name, pic] : data.pictures)
        lib->pictures_[name] = Picture::make(name, pic.naturalWidth, pic.naturalHeight, std::move(pic.svg));
    // Must follow the loop above, which still reads `data.pictures`.
    lib->data_ = std::move(data);
    return R(std::move(lib));
}

std::string Library::missing(const char* what, const std::string& linkage) const {
    std::string also;
    if (auto it = data_.where.find(linkage); it != data_.where.end())
        also = " (it is defined at " + it->second.file + ": " + it->second.path + ", as something else)";
    return "Library: the code asks for " + std::string(what) + " \"" + linkage + "\", which the library in " + assetDir_ + " lacks" + also;
}

const ClipDef& Library::clipOrDie(const std::string& linkage) const {
    auto it = data_.clips.find(linkage);
    PELMO_CHECK(it != data_.clips.end(), missing("the clip", linkage));
    return it->second;
}

std::shared_ptr<const Picture> Library::picture(const std::string& linkage) const {
    auto it = pictures_.find(linkage);
    PELMO_CHECK(it != pictures_.end(), missing("the picture", linkage));
    return it->second;
}

std::map<std::string, SoundRecipe> Library::takeSounds() {
    // The names are noted before the map is emptied, since `hasSound` answers from them
    // afterwards; a second call returns an empty map and forgets no name.
    for (const auto& [name, recipe] : data_.sounds) handedOver_.insert(name);
    return std::exchange(data_.sounds, {});
}

const SoundRecipe& Library::sound(const std::string& linkage) const {
    auto it = data_.sounds.find(linkage);
    PELMO_CHECK(it != data_.sounds.end(), missing("the sound", linkage));
    return it->second;
}

TableValue Library::table(const std::string& tableName) const {
    // Declared means checked: loading refused a library without the table or with one of another shape.
    PELMO_CHECK(classes_ && classes_->tables().count(tableName),
                "Library: the code reads the table \"" + tableName +
                    "\" but declared none of that name (ClassRegistry::addTable) when it loaded " + assetDir_);
    const TableDef& def = data_.tables.at(tableName);
    return TableValue(def.value, def.where);
}

std::vector<std::string> Library::clipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : data_.clips) out.push_back(name);
    return out;
}

std::unique_ptr<DisplayObject> Library::create(const std::string& linkage, const BuildContext& context) {
    if (auto it = pictures_.find(linkage); it != pictures_.end()) return std::make_unique<Bitmap>(it->second);
    PELMO_CHECK(data_.clips.count(linkage), missing("the picture or clip", linkage));
    return createClip(linkage, context);
}

// A class named by the definition takes over the building. Its factory must fill the object with
// `populate`: calling `createClip` for the same linkage would land here again without end.
std::unique_ptr<Clip> Library::createClip(const std::string& linkage, const BuildContext& context) {
    const ClipDef& def = clipOrDie(linkage);
    if (!def.className.empty() && classes_) return instantiate(def.className, linkage, context);
    auto clip = std::make_unique<Clip>(def.frames);
    populate(*clip, linkage, context);
    return clip;
}

void Library::populate(Clip& target, const std::string& linkage, const BuildContext& context) {
    fill(target, clipOrDie(linkage), context);
    target.enterCurrentFrame();
}

std::unique_ptr<Clip> Library::instantiate(const std::string& className, const std::string& linkage, const BuildContext& context) {
    // Called only with a registry, which load checked holds every class the data names.
    const ClassFactory& factory = require(classes_->find(className), "Library: the factory of a class the data names");
    std::unique_ptr<Clip> obj = factory(*this, linkage, context);
    PELMO_CHECK(obj, "Library: the factory of class \"" + className + "\" returned nothing for \"" + linkage + "\"");
    return obj;
}

// Enters no frame itself: `populate` does so at once, while `buildChild` first places the clip.
// Definitions must not contain themselves, directly or through another, or the recursion through
// `buildChild` would not end.
void Library::fill(Clip& target, const ClipDef& def, const BuildContext& context) {
    target.setTotalFrames(def.frames);
    for (const ChildDef& c : def.children) target.addChild(buildChild(c, context));
    for (const auto& [frame, action] : def.actions) target.setFrameAction(frame, action);
    if (!def.tracks.empty()) target.setTracks(def.tracks);
}

// Position, scale and alpha are written in every case, over whatever a class set in its
// constructor, while the optional fields change the object only when the data gives them.
void Library::place(DisplayObject& obj, const ChildDef& c) {
    obj.name = c.name;
    obj.x = c.x;
    obj.y = c.y;
    obj.scaleX = c.scaleX;
    obj.scaleY = c.scaleY;
    obj.alpha = c.alpha;
    if (c.visible) obj.visible = *c.visible;
    if (c.mouseEnabled) obj.mouseEnabled = *c.mouseEnabled;
    if (c.tint) obj.tint = Tint::fromRgb(*c.tint);
    if (auto* box = dynamic_cast<Container*>(&obj); box && c.mouseChildren) box->mouseChildren = *c.mouseChildren;
}

std::unique_ptr<DisplayObject> Library::buildChild(const ChildDef& c, const BuildContext& context) {
    switch (c.kind) {
        case ChildKind::Picture: {
            auto bmp = std::make_unique<Bitmap>(pictures_.at(c.linkage), c.smoothing);
            place(*bmp, c);
            return bmp;
        }
        case ChildKind::Text: {
            auto text = std::make_unique<TextField>(c.width, c.height, c.style);
            text->setText(c.text);
            place(*text, c);
            return text;
        }
        case ChildKind::Shape: {
            auto shape = std::make_unique<Shape>(c.width, c.height, c.color, c.opacity);
            place(*shape, c);
            return shape;
        }
        case ChildKind::Clip:
        case ChildKind::Class: break;
    }

    // Without a linkage there is no definition, which only a Class child may have: for a Clip
    // child the next line reads the class name through `def`.
    const ClipDef* def = c.linkage.empty() ? nullptr : &data_.clips.at(c.linkage);
    std::string className = c.kind == ChildKind::Class ? c.className : def->className;
    if (!className.empty() && classes_) {
        // The class builds itself (entering its first frame); the placement then moves it on.
        std::unique_ptr<Clip> obj = instantiate(className, c.linkage, context);
        place(*obj, c);
        // Jumps only when the frame differs. With "frame": 3 and "play": false, an object standing
        // on 1 goes to 3 and stops; with no frame given it is stopped wherever its class left it.
        if (c.frame && *c.frame != obj->currentFrame()) {
            if (c.play)
                obj->gotoAndPlay(*c.frame);
            else
                obj->gotoAndStop(*c.frame);
        } else if (!c.play) {
            obj->stop();
        }
        return obj;
    }
    // A library clip enters the frame it is placed on, so frame 1's actions run only if it starts there.
    auto clip = std::make_unique<Clip>(def ? def->frames : 1);
    if (def) fill(*clip, *def, context);
    // Placed before any frame is entered, so what a frame's action changes on the clip is not
    // overwritten by the placement.
    place(*clip, c);
    int frame = c.frame.value_or(1);
    if (frame == clip->currentFrame()) {
        if (!c.play) clip->stop();
        clip->enterCurrentFrame();
    } else if (c.play) {
        clip->gotoAndPlay(frame);
    } else {
        clip->gotoAndStop(frame);
    }
    return clip;
}

}  // namespace pelmo
