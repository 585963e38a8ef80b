#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/store/KeyValueStore.h"

// The 30 keys that store_writer rewrites on every flush and the kill test checks: numbers,
// integers, 13-element arrays and 13 x 3 tables, every one derived from the generation g, so a
// record that mixes two flushes shows as keys that disagree.
namespace pelmo::test {

inline constexpr int KILL_KEY_COUNT = 30;
inline constexpr int FLOORS = 13;

inline std::string killKeyName(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "key%02d", i);
    return buf;
}

inline StoreValue killKeyValue(int i, int g) {
    switch (i % 4) {
        case 0: return (i % 8 == 0 ? 1.0 : -1.0) * (g + 0.25) * std::pow(10.0, i / 2);
        case 1: return static_cast<std::int32_t>((i % 3 == 0 ? -1 : 1) * (g * 31 + i));
        case 2: {
            IntArray a(FLOORS);
            for (int f = 0; f < FLOORS; ++f) a[f] = g * FLOORS + f - i;
            return a;
        }
        default: {
            IntTable t(FLOORS, IntArray(3));
            for (int f = 0; f < FLOORS; ++f) {
                for (int k = 0; k < 3; ++k) t[f][k] = (g + f + k) % 7 == 0 ? 1 : g + i * 100 + f * 3 + k;
            }
            return t;
        }
    }
}

// The generation that key 0 carries (it is g + 0.25), or nullopt when it is not such a number.
inline std::optional<int> killGeneration(const std::optional<StoreValue>& key0) {
    if (!key0 || !std::holds_alternative<double>(*key0)) return std::nullopt;
    double v = std::get<double>(*key0);
    double g = std::floor(v);
    if (v - g != 0.25) return std::nullopt;
    return static_cast<int>(g);
}

}  // namespace pelmo::test
