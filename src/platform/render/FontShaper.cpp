/*
 * Shapes a line with HarfBuzz and accepts the result only if each character got exactly one glyph,
 * its own. open() maps both font files and proves them readable; place() then shapes with a face
 * and font that size() creates on first use and keeps until forget() or the destructor. Every face
 * reads straight from the mapped bytes, so the mappings have to outlive the faces. One HarfBuzz
 * buffer serves all calls, so calls on the same object must not overlap.
 */
#include "platform/render/FontShaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <hb-ft.h>
#include <hb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmo {

namespace {

// The codepoint starting at byte `at`, and where the next one starts; 0xFFFFFFFF when the bytes
// there are no UTF-8.
std::uint32_t decode(std::string_view s, std::size_t at, std::size_t& next) {
    const auto c = static_cast<unsigned char>(s[at]);
    // The lead byte gives the length, and a continuation byte (0x80 to 0xBF) gives 0, which is
    // refused. For EA B0 80, n is 3, the mask 0x7F >> 3 keeps 0x0A, and two steps of six bits give
    // 0x2B0 and then 0xAC00.
    int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || at + n > s.size()) return 0xFFFFFFFFu;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    next = at + n;
    return cp;
}

}  // namespace

std::unique_ptr<FontShaper> FontShaper::open(const std::string& regularPath, const std::string& boldPath) {
    // Each early return below destroys this half-built object, and the destructor's null checks
    // let it release just what was acquired.
    std::unique_ptr<FontShaper> s(new FontShaper());
    if (FT_Init_FreeType(&s->library_) != 0) return nullptr;
    const std::string* paths[2] = {&regularPath, &boldPath};
    for (int i = 0; i < 2; ++i) {
        const int fd = ::open(paths[i]->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        // An empty file is refused before mmap, which rejects a length of zero. The mapping stays
        // valid once the descriptor is closed.
        void* mapped = fstat(fd, &st) == 0 && st.st_size > 0 ? mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                                                            : MAP_FAILED;
        ::close(fd);
        if (mapped == MAP_FAILED) return nullptr;
        s->files_[i] = {static_cast<const unsigned char*>(mapped), static_cast<std::size_t>(st.st_size)};
        FT_Face face = nullptr;
        // A trial opening, dropped at once, so that an unreadable font fails here and not at the
        // first line placed.
        if (FT_New_Memory_Face(s->library_, s->files_[i].bytes, static_cast<FT_Long>(s->files_[i].size), 0, &face) != 0) return nullptr;
        FT_Done_Face(face);
    }
    s->buffer_ = hb_buffer_create();
    if (!hb_buffer_allocation_successful(s->buffer_)) return nullptr;
    return s;
}

FontShaper::~FontShaper() {
    // The order matters: the HarfBuzz font uses the face without owning it, the face belongs to
    // the library, and the bytes are unmapped last because the faces read them.
    for (auto& [key, size] : sizes_) {
        if (size.font) hb_font_destroy(size.font);
        if (size.face) FT_Done_Face(size.face);
    }
    if (buffer_) hb_buffer_destroy(buffer_);
    if (library_) FT_Done_FreeType(library_);
    for (const File& f : files_)
        if (f.bytes) munmap(const_cast<unsigned char*>(f.bytes), f.size);
}

std::int64_t FontShaper::releasePages() {
    // The mappings are read-only and private: nothing of them was ever written, so nothing is lost.
    std::int64_t released = 0;
    // Counts the whole length of each mapping, not the pages that were resident. The addresses
    // stay valid, and a later read brings the page back from the file.
    for (const File& f : files_)
        if (f.bytes && madvise(const_cast<unsigned char*>(f.bytes), f.size, MADV_DONTNEED) == 0)
            released += static_cast<std::int64_t>(f.size);
    return released;
}

// Only a size that opened fully is stored, so a failed one is tried again on the next call. The
// pointer stays good until that size is forgotten, as map nodes do not move.
FontShaper::Size* FontShaper::size(bool bold, int pixelSize) {
    auto it = sizes_.find({bold, pixelSize});
    if (it != sizes_.end()) return &it->second;
    Size s;
    const File& file = files_[bold ? 1 : 0];
    if (FT_New_Memory_Face(library_, file.bytes, static_cast<FT_Long>(file.size), 0, &s.face) != 0) return nullptr;
    // As SDL2_ttf opens a font: the size in points at 72 dpi, so a point is a pixel.
    if (FT_Set_Char_Size(s.face, 0, pixelSize * 64, 0, 0) != 0) {
        FT_Done_Face(s.face);
        return nullptr;
    }
    s.font = hb_ft_font_create(s.face, nullptr);
    // SDL2_ttf's advances come through FreeType with its default, hinted loading.
    hb_ft_font_set_load_flags(s.font, FT_LOAD_DEFAULT);
    return &sizes_.emplace(std::make_pair(bold, pixelSize), s).first->second;
}

void FontShaper::forget(bool bold, int pixelSize) {
    auto it = sizes_.find({bold, pixelSize});
    if (it == sizes_.end()) return;
    hb_font_destroy(it->second.font);
    FT_Done_Face(it->second.face);
    sizes_.erase(it);
}

// On false, `out` may hold the characters placed before the failure and penEnd is untouched, so
// both count only on true.
bool FontShaper::place(bool bold, int pixelSize, std::string_view line, std::vector<Placed>& out, int& penEnd) {
    out.clear();
    Size* s = size(bold, pixelSize);
    if (!s) return false;
    // Clearing also resets direction and script, so both are set again for every line.
    hb_buffer_clear_contents(buffer_);
    hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, HB_SCRIPT_UNKNOWN);
    hb_buffer_add_utf8(buffer_, line.data(), static_cast<int>(line.size()), 0, static_cast<int>(line.size()));
    // SDL2_ttf asks for kerning explicitly; it is on unless a font turns it off.
    const hb_feature_t kerning{HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(s->font, buffer_, &kerning, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
    FT_Face face = s->face;
    int x = 0;
    std::size_t at = 0;
    for (unsigned g = 0; g < count; ++g) {
        // One glyph a character, in order, each the font's own glyph for it.
        if (info[g].cluster != at || at >= line.size() || pos[g].y_offset != 0) return false;
        std::size_t next = at;
        const std::uint32_t cp = decode(line, at, next);
        // After shaping, `codepoint` holds a glyph index; a difference from the font's character
        // map means that shaping substituted another form.
        if (cp == 0xFFFFFFFFu || FT_Get_Char_Index(face, cp) != info[g].codepoint) return false;
        // The offset shifts this glyph alone, while the advance moves the pen for all that follow.
        // An advance of 640 is 10 pixels.
        out.push_back({cp, x + pos[g].x_offset});
        x += pos[g].x_advance;
        at = next;
    }
    penEnd = x;
    // Catches a ligature at the end: "fi" as one glyph leaves `at` at 1 of 2 bytes. An empty line
    // passes with the pen at 0.
    return at == line.size();
}

}  // namespace pelmo
