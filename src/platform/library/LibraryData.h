#pragma once

#include <map>
#include <string>

#include "platform/library/ClipDef.h"
#include "platform/library/PictureDef.h"
#include "platform/library/SourcePlace.h"
#include "platform/library/TableDef.h"
#include "platform/sound/SoundRecipe.h"

namespace pelmo {

// Every definition of a library after checking, by linkage name. Linkage names are one namespace
// across pictures, clips and sounds, so `where` maps each name to its one definition. Tables are
// read by the code, never built, and have names of their own.
struct LibraryData {
    std::map<std::string, PictureDef> pictures;
    std::map<std::string, ClipDef> clips;
    std::map<std::string, SoundRecipe> sounds;
    std::map<std::string, SourcePlace> where;
    std::map<std::string, TableDef> tables;
};

}  // namespace pelmo
