#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/display/TextField.h"
#include "platform/render/Canvas.h"

namespace pelmo {

// Everything the painter draws from, in one place under one rule: pictures at a pixel size, texts
// by what they show, the overlays' pixels. An entry not used for idleFrames frames goes; while
// the textures together hold more than the budget, the one used longest ago goes first, but never
// one used in the current frame (a frame that needs more than the budget keeps what it shows).
// The textures are the canvas's own; the cache only counts their bytes.
class TextureCache {
public:
    enum class Kind : std::uint8_t { Picture, Text, Overlay };
    struct Key {
        Kind kind = Kind::Picture;
        std::uint64_t a = 0;  // a picture's id, a text's hash, an overlay's owner
        std::uint64_t b = 0;  // the pixel size, width in the high half
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        std::unique_ptr<CanvasTexture> texture;  // null when making it failed: not tried again while in use
        std::int64_t bytes = 0;
        std::uint64_t lastUsed = 0;
        // Of the texture's pixels: those not wholly transparent (all it shows), and for a picture,
        // whether every pixel is opaque and a rectangle of them that is (what it hides).
        SDL_Rect bounds{0, 0, 0, 0};
        bool opaque = false;
        SDL_Rect interior{0, 0, 0, 0};
        // A text's content, to tell two texts of the same hash apart; its users are the fields
        // showing it, and a text no field shows may be redrawn as another.
        std::string text;
        TextStyle style;
        int users = 0;
        // An overlay's version.
        std::uint64_t version = 0;
    };

    static Key pictureKey(int id, int width, int height) { return {Kind::Picture, static_cast<std::uint32_t>(id), size(width, height)}; }
    static Key textKey(std::uint64_t hash, int width, int height) { return {Kind::Text, hash, size(width, height)}; }
    static Key overlayKey(const void* owner) { return {Kind::Overlay, reinterpret_cast<std::uintptr_t>(owner), 0}; }
    static std::uint64_t size(int width, int height) {
        return (std::uint64_t{static_cast<std::uint32_t>(width)} << 32) | static_cast<std::uint32_t>(height);
    }

    // A new frame: what is used from now on counts as used in it.
    void nextFrame() { ++frame_; }
    std::uint64_t frame() const { return frame_; }

    // The entry, marked as used in this frame; null when there is none.
    Entry* use(const Key& key);
    // The entry without marking it.
    const Entry* peek(const Key& key) const;
    Entry* find(const Key& key);
    // A new or replaced entry holding `texture` (which may be null: a failure remembered), used now.
    Entry& put(const Key& key, std::unique_ptr<CanvasTexture> texture);
    // The entry under another key (what it holds to be redrawn for that key), used now; one
    // already under that key goes. Allocates nothing.
    Entry& rekey(const Key& from, const Key& to);
    // The texture of an entry changed size or was replaced in place.
    void recount(Entry& entry);
    void erase(const Key& key);

    // Applies the rule after a frame.
    void evict();

    int idleFrames() const { return idleFrames_; }
    void setIdleFrames(int frames) {
        idleFrames_ = frames < 1 ? 1 : frames;
        nextIdle_ = 0;
    }
    std::int64_t budget() const { return budget_; }
    void setBudget(std::int64_t bytes) { budget_ = bytes < 0 ? 0 : bytes; }
    std::int64_t bytes() const { return bytes_; }
    int count(Kind kind) const;
    int size() const { return static_cast<int>(entries_.size()); }

private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b ^ static_cast<std::uint64_t>(k.kind) << 61);
        }
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::uint64_t frame_ = 0;
    // No entry goes idle before this frame: the entries are looked through only then.
    std::uint64_t nextIdle_ = 0;
    int idleFrames_ = 240;
    std::int64_t budget_ = 48ll << 20;
    std::int64_t bytes_ = 0;
};

}  // namespace pelmo
