#include "platform/render/TextureCache.h"

#include <algorithm>

namespace pelmo {

TextureCache::Entry* TextureCache::use(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUsed = frame_;
    return &it->second;
}

TextureCache::Entry* TextureCache::find(const Key& key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

const TextureCache::Entry* TextureCache::peek(const Key& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

TextureCache::Entry& TextureCache::put(const Key& key, std::unique_ptr<CanvasTexture> texture) {
    Entry& e = entries_[key];
    bytes_ -= e.bytes;
    e = Entry{};
    e.texture = std::move(texture);
    e.bytes = e.texture ? e.texture->bytes() : 0;
    e.lastUsed = frame_;
    bytes_ += e.bytes;
    return e;
}

TextureCache::Entry& TextureCache::rekey(const Key& from, const Key& to) {
    erase(to);
    auto node = entries_.extract(from);
    node.key() = to;
    Entry& e = entries_.insert(std::move(node)).position->second;
    e.lastUsed = frame_;
    return e;
}

void TextureCache::recount(Entry& entry) {
    bytes_ -= entry.bytes;
    entry.bytes = entry.texture ? entry.texture->bytes() : 0;
    bytes_ += entry.bytes;
}

void TextureCache::erase(const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    entries_.erase(it);
}

void TextureCache::evict() {
    // An entry's last use only moves on, so none can be idle before the oldest one found the last
    // time round is: until then a frame looks at nothing (a frame at rest touches no entry it
    // does not draw).
    const auto idle = static_cast<std::uint64_t>(idleFrames_);
    if (frame_ >= nextIdle_) {
        std::uint64_t oldest = frame_;
        std::erase_if(entries_, [&](const auto& kv) {
            const bool drop = frame_ - kv.second.lastUsed >= idle;
            if (drop)
                bytes_ -= kv.second.bytes;
            else
                oldest = std::min(oldest, kv.second.lastUsed);
            return drop;
        });
        nextIdle_ = oldest + idle;
    }
    // Rarely over budget, and the cache holds a few hundred entries: a scan for the oldest each
    // time needs no ordering kept per use, which a warm frame would pay for.
    while (bytes_ > budget_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.bytes > 0 && it->second.lastUsed < frame_ && (oldest == entries_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == entries_.end()) return;  // all of it is used in this frame
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}

int TextureCache::count(Kind kind) const {
    int n = 0;
    for (const auto& [key, e] : entries_) n += key.kind == kind;
    return n;
}

}  // namespace pelmo
