/*
 * Asks fontconfig for a face and accepts the answer only if it carries the family name asked for.
 * find() tries the families in order, collects the reason each one failed, and takes both faces
 * from the first family with a regular one. Each find() or findFace() call loads its own
 * configuration, while hangul() keeps one result.
 */
#include "platform/render/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace pelmo {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

Result<FontFace> matchFace(FcConfig* config, const std::string& family, bool bold) {
    using R = Result<FontFace>;
    PatternPtr want(FcPatternCreate());
    if (!want) return R::failure("fontconfig: out of memory");
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch: the first applies the configuration's rules,
    // the second fills in what is still unset. The rules may add fallback families, which is one
    // way another family can come back.
    FcConfigSubstitute(config, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());

    FcResult result = FcResultNoMatch;
    PatternPtr got(FcFontMatch(config, want.get(), &result));
    if (!got || result != FcResultMatch) return R::failure("fontconfig has no font at all for family '" + family + "'");

    // A face lists several family names (English, Korean, with the style); any may be the one asked for.
    bool sameFamily = false;
    std::string offered;
    FcChar8* name = nullptr;
    // Stops at the first index without a name. The comparison ignores case, so "nanumgothic"
    // matches "NanumGothic"; the first name is kept just for the error message.
    for (int i = 0; FcPatternGetString(got.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string n = reinterpret_cast<const char*>(name);
        if (i == 0) offered = n;
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) sameFamily = true;
    }
    if (!sameFamily) return R::failure("font family '" + family + "' is not installed (fontconfig offered '" + offered + "' instead)");

    FcChar8* file = nullptr;
    if (FcPatternGetString(got.get(), FC_FILE, 0, &file) != FcResultMatch)
        return R::failure("fontconfig gave no file for font family '" + family + "'");
    // Stays at regular when the pattern holds no weight, so such a face does not count as bold.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(got.get(), FC_WEIGHT, 0, &weight);

    FontFace face;
    // The string belongs to the pattern `got`, so it is copied before the pattern is destroyed on
    // return.
    face.path = reinterpret_cast<const char*>(file);
    face.family = family;
    // A bold request answered with the family's regular face still succeeds, with realBold false.
    // Demibold is enough to count as bold.
    face.realBold = bold && weight >= FC_WEIGHT_DEMIBOLD;
    return face;
}

// The caller owns the returned configuration. It is not made fontconfig's current one, so it has
// to be passed to each call that should use it.
Result<ConfigPtr> loadConfig() {
    ConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) return Result<ConfigPtr>::failure("fontconfig could not load its configuration");
    return config;
}

}  // namespace

Result<FontFace> FontLocator::findFace(const std::string& family, bool bold) {
    auto config = loadConfig();
    PELMO_RETURN_IF_FAILED(config);
    return matchFace(config.value().get(), family, bold);
}

Result<FontSet> FontLocator::find(const std::vector<std::string>& families) {
    using R = Result<FontSet>;
    auto config = loadConfig();
    PELMO_RETURN_IF_FAILED(config);
    std::string tried;
    for (const std::string& family : families) {
        auto regular = matchFace(config.value().get(), family, false);
        if (!regular) {
            tried += (tried.empty() ? "" : "; ") + regular.error();
            continue;
        }
        auto bold = matchFace(config.value().get(), family, true);
        // Only a missing regular face moves on to the next family; a failure here ends the search.
        if (!bold) return R::failure("font family '" + family + "' has a regular face but no usable bold: " + bold.error());
        return FontSet{regular.value(), bold.value()};
    }
    // Empty only when `families` was empty, as each family that is passed over adds its reason.
    if (tried.empty()) return R::failure(MISSING);
    return R::failure(std::string(MISSING) + " (" + tried + ")");
}

const Result<FontSet>& FontLocator::hangul() {
    // A failure is kept as well, so a font installed while the process runs is not noticed until
    // the next start.
    static const Result<FontSet> fonts = find({"NanumSquareRound", "NanumGothic"});
    return fonts;
}

}  // namespace pelmo
