// rasterfmt: the files beside an image and the image files themselves, opened for reading only
// when they are regular files (a FIFO, a device or a directory never blocks or feeds a reader),
// and the companion text files (headers, colour and statistics files, GRASS support files,
// world files) read whole, within a bound of their format, at most once while a description
// is being gathered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Opens an existing regular file for reading ("r" or "rb"): the stream, or none (errno set;
// EINVAL for something that is not a regular file). Opening never waits for a writer.
std::FILE* raster_fopen(const char* path, const char* mode);

// While one of these lives, each companion text file is read at most once: later opens of the
// same path are served from the bytes read first (a refusal is remembered too). The record is
// dropped when the last scope ends.
class RasterReadScope {
 public:
  RasterReadScope();
  ~RasterReadScope();
  RasterReadScope(const RasterReadScope&) = delete;
  RasterReadScope& operator=(const RasterReadScope&) = delete;
};

// A companion text file read whole and a stream over its bytes (closed with the object).
class RasterText {
 public:
  std::FILE* get() const { return stream_.get(); }
  explicit operator bool() const { return stream_ != nullptr; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const {
      if (f) std::fclose(f);
    }
  };
  friend RasterText raster_open_text(const char* path, size_t limit);
  std::shared_ptr<const std::string> bytes_;  // outlives the stream over it
  std::unique_ptr<std::FILE, Closer> stream_;
};

// The companion at path, read whole when it is a regular file of at most `limit` bytes. A file
// that does not exist gives none without a message; one that exists and is refused (not a
// regular file, larger than the limit, unreadable) gives none after the inform message
// "Cannot read <path>: <cause>".
RasterText raster_open_text(const char* path, size_t limit);
