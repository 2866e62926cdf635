// qex directives: line pieces the directives of sources, messages and the terminal share.
#pragma once
#include <cstdint>
#include <string_view>

namespace qex::dir {

// The current line with its quoted strings put back (the scan position stays after the
// directive word, which holds none); false when it no longer fits.
bool restore_line();
// True when no token follows on the line (one is read).
bool ends_here();
// The first `width` characters of a token read as a whole number (format I10 for width 10);
// false when they do not read.
bool integer_of(std::string_view token, int32_t width, int32_t& value);

}  // namespace qex::dir
