// What the GRASS support-file readers share: bounded lines, whole-word numbers, the messages.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "raster_file.h"

namespace grassimpl {

using rasterimpl::Line;
using rasterimpl::next_line;

// A whole word as a number (an optional sign, digits): false otherwise or out of range.
bool whole_int64(std::string_view word, int64_t& value);
bool whole_int32(std::string_view word, int32_t& value);

// The value as a signed 32-bit category: false beyond it.
inline bool in_int32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A colour component held to 0..255.
inline uint8_t clamp_component(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The two label lines of a reclass header ("name:" and "mapset:", either order): false for a
// missing line, another label, or a name that is empty, too long or leaves its directory.
bool reclass_labels(std::FILE* f, std::string& name, std::string& mapset);
// The first line of a reclass header begins so.
bool reclass_mark(const std::string& first);

// Issues an inform message.
void inform(const std::string& text);

// The path of a support file of a map of the current location.
std::string map_path(const char* element, const char* name, const char* mapset);

}  // namespace grassimpl
