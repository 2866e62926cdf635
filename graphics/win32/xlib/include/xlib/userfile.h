// The files users name (colour names, fill patterns, bitmaps), read whole without waiting: a FIFO or a
// device in their place is refused rather than read or waited on.
#pragma once
#include <cstddef>
#include <string>

namespace xlib {

// The whole file when it is a regular file of at most `limit` bytes; false otherwise.
bool read_user_file(const std::string& path, size_t limit, std::string* text);

}  // namespace xlib
