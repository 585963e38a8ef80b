#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/store/KeyValueStore.h"

namespace pelmo {

// Integer arrays travel to the save file as compact JSON text ("[1,2]", "[[0,0,1],[1,0,0]]"),
// readable and editable with the sqlite3 tool. Encoders append to `out` so that a flush can reuse
// one buffer; decoders accept JSON whitespace and answer nullopt (with the reason in `error`) for
// anything that is not exactly such an array of 32-bit integers.
void encodeIntArray(const IntArray& values, std::string& out);
void encodeIntTable(const IntTable& rows, std::string& out);
std::optional<IntArray> decodeIntArray(std::string_view text, std::string& error);
std::optional<IntTable> decodeIntTable(std::string_view text, std::string& error);

}  // namespace pelmo
