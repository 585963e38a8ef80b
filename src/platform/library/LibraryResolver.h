#pragma once

#include <string>

#include "platform/library/LibraryData.h"
#include "platform/library/LoadErrors.h"

namespace pelmo {

class ClassRegistry;

// The resolve step of loading: every picture's SVG file exists, is well-formed, has its palette and
// a size; every referenced picture, clip and class exists; frame numbers given for a child fit that
// child's frames; no clip contains itself; every table the code reads is there in the code's shape.
// Fills in each picture's document and size and each clip's tracks.
class LibraryResolver {
public:
    // `classes` may be null: then class names and tables are not checked (tools that only look at the art).
    static void resolve(LibraryData& data, const std::string& assetDir, const ClassRegistry* classes, LoadErrors& errors);

private:
    static void resolvePicture(PictureDef& pic, const std::string& assetDir, LoadErrors& errors);
    static void resolveClip(const ClipDef& clip, const LibraryData& data, const ClassRegistry* classes, LoadErrors& errors);
    static void findCycles(const LibraryData& data, LoadErrors& errors);
    static void resolveTables(const LibraryData& data, const std::string& assetDir, const ClassRegistry& classes, LoadErrors& errors);
    static void makeTracks(ClipDef& clip, const LibraryData& data);
};

}  // namespace pelmo
