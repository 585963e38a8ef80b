#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Clip.h"
#include "platform/library/ClassRegistry.h"
#include "platform/library/LibraryData.h"
#include "platform/library/TableValue.h"
#include "platform/sound/SoundRecipe.h"

namespace pelmo {

// The game's library of pictures, clips and sounds by linkage name, and of the tables its code
// reads, loaded from the JSON files in an asset folder's library/ (the format is in
// assets/README.md). Loading parses, checks and resolves everything before anything is built, and
// fails with every error found; once loaded, building a clip or reading a table cannot fail on
// data. Asking for a name the data lacks is a programming error.
class Library {
public:
    // Placed children naming a code class are built through `classes` (copied; a class the data
    // names but the registry lacks is a load error), and the tables it names are checked.
    static Result<std::unique_ptr<Library>> load(const std::string& assetDir, const ClassRegistry& classes);
    // Without classes (tools and tests of the art): class instances are built as plain clips, and
    // tables are not checked, so none can be read.
    static Result<std::unique_ptr<Library>> load(const std::string& assetDir);
    // The library files of an asset folder in load order (sorted); empty when there are none.
    static std::vector<std::string> libraryFiles(const std::string& assetDir);

    // A new Bitmap for a picture, or a new clip (through its class when it has one). The classes
    // built on the way get their owners from `context`.
    std::unique_ptr<DisplayObject> create(const std::string& linkage, const BuildContext& context = {});
    std::unique_ptr<Clip> createClip(const std::string& linkage, const BuildContext& context = {});
    // Fills an existing clip (a code class building its own look) with the definition's frames,
    // children, tracks and frame actions, then enters its current frame. A screen filling itself
    // names itself in `context` as the owner of the popups and panels placed in it.
    void populate(Clip& target, const std::string& linkage, const BuildContext& context = {});
    // Made once per linkage and shared by every Bitmap that shows it.
    std::shared_ptr<const Picture> picture(const std::string& linkage) const;
    const SoundRecipe& sound(const std::string& linkage) const;
    // A table the registry given to load declared, checked against its shape.
    TableValue table(const std::string& tableName) const;

    bool has(const std::string& linkage) const { return data_.where.count(linkage) != 0; }
    bool hasPicture(const std::string& linkage) const { return pictures_.count(linkage) != 0; }
    bool hasSound(const std::string& linkage) const { return data_.sounds.count(linkage) != 0 || handedOver_.count(linkage) != 0; }
    const std::map<std::string, SoundRecipe>& sounds() const { return data_.sounds; }
    // Hands the recipes over to the sound system that makes their samples, so that a recipe is
    // not kept here beside what was made from it. hasSound() still knows their names; sound() and
    // sounds() know none afterwards.
    std::map<std::string, SoundRecipe> takeSounds();
    std::vector<std::string> clipNames() const;
    const std::string& assetDir() const { return assetDir_; }

private:
    Library() = default;
    static Result<std::unique_ptr<Library>> loadWith(const std::string& assetDir, const ClassRegistry* classes);

    const ClipDef& clipOrDie(const std::string& linkage) const;
    std::unique_ptr<Clip> instantiate(const std::string& className, const std::string& linkage, const BuildContext& context);
    void fill(Clip& target, const ClipDef& def, const BuildContext& context);
    std::unique_ptr<DisplayObject> buildChild(const ChildDef& c, const BuildContext& context);
    static void place(DisplayObject& obj, const ChildDef& c);
    // What a lookup of a linkage name the library lacks says before it stops the program.
    std::string missing(const char* what, const std::string& linkage) const;

    LibraryData data_;
    std::set<std::string> handedOver_;  // the names of the sounds taken
    std::map<std::string, std::shared_ptr<const Picture>> pictures_;
    std::optional<ClassRegistry> classes_;
    std::string assetDir_;
};

}  // namespace pelmo
