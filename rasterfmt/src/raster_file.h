// Companion text files: lines read with a length limit, and files written whole; image files
// opened only as regular files.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "rasterfmt/companion.h"

namespace rasterimpl {

// The next line of a text file without its line end (and a carriage return before it). A line
// of more than `most` characters is read to its end and answers kTooLong, holding its first
// `most` characters. kEnd when nothing is left.
enum class Line { kRead, kTooLong, kEnd };
Line next_line(std::FILE* f, std::string& line, size_t most);

// The next line of a text file without its line end; a line of more than `most` characters is
// dropped whole. False at the end of the file.
bool read_line(std::FILE* f, std::string& line, size_t most);

// Writes a file whole: the bytes go to a temporary file beside it, which then replaces it, so a
// failed write leaves the old file as it was. True when the file now holds the bytes.
bool write_whole_file(const char* path, std::string_view bytes);

// An open stream, closed when the handle goes.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
// A regular file opened for reading ("r" or "rb"), or none.
inline File open_file(const std::string& path, const char* mode) { return File(raster_fopen(path.c_str(), mode)); }

}  // namespace rasterimpl
