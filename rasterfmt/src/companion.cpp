// Image and companion files opened only as regular files; companion text files read whole
// within their bound, once while a description is being gathered.
#include "rasterfmt/companion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "base/path.h"
#include "mobase/mes.h"

namespace {

// The companion files read while a scope lives, by path: their bytes, or none for a file that
// is missing or was refused, with the bound they were read under.
struct CompanionRecord {
  std::shared_ptr<const std::string> bytes;
  size_t limit = 0;
};
struct CompanionBlock {
  int32_t scopes = 0;
  std::map<std::string, CompanionRecord> files;
};
CompanionBlock companion_block;

std::string too_large(size_t limit) { return "larger than the " + std::to_string(limit) + " bytes such a file may hold"; }

// Reads the file whole: true with its bytes, or false with the cause (empty for a missing
// file). At most limit + 1 bytes are read, so that a file growing while it is read is refused
// too.
bool read_whole(const char* path, size_t limit, std::string& bytes, std::string& cause) {
  bytes.clear();
  cause.clear();
  const int fd = base::open_regular(path);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) cause = errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    cause = std::strerror(errno);
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    cause = too_large(limit);
  } else {
    try {
      bytes.reserve(static_cast<size_t>(st.st_size));
      char chunk[65536];
      while (cause.empty()) {
        const size_t want = std::min(sizeof chunk, limit + 1 - bytes.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          cause = std::strerror(errno);
        } else if (n == 0) {
          break;
        } else {
          bytes.append(chunk, static_cast<size_t>(n));
          if (bytes.size() > limit) cause = too_large(limit);
        }
      }
    } catch (const std::bad_alloc&) {
      cause = "no memory for it";
    }
  }
  ::close(fd);
  if (cause.empty()) return true;
  bytes.clear();
  return false;
}

}  // namespace

std::FILE* raster_fopen(const char* path, const char* mode) {
  if (!path || !mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0)) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = base::open_regular(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

RasterReadScope::RasterReadScope() { ++companion_block.scopes; }

RasterReadScope::~RasterReadScope() {
  if (--companion_block.scopes == 0) companion_block.files.clear();
}

RasterText raster_open_text(const char* path, size_t limit) {
  RasterText text;
  if (!path || !*path) return text;
  CompanionRecord* record = nullptr;
  if (companion_block.scopes > 0) {
    const auto it = companion_block.files.find(path);
    if (it != companion_block.files.end() && it->second.limit == limit) record = &it->second;
  }
  if (!record) {
    auto bytes = std::make_shared<std::string>();
    std::string cause;
    const bool read = read_whole(path, limit, *bytes, cause);
    if (!cause.empty()) informC((std::string("Cannot read ") + path + ": " + cause).c_str(), -1);
    CompanionRecord fresh{read ? std::shared_ptr<const std::string>(std::move(bytes)) : nullptr, limit};
    if (companion_block.scopes > 0) {
      record = &(companion_block.files[path] = std::move(fresh));
    } else {
      text.bytes_ = std::move(fresh.bytes);
    }
  }
  if (record) text.bytes_ = record->bytes;
  if (!text.bytes_) return text;
  // The stream reads the bytes in place (a read-only stream never writes to them); an empty
  // file gives a stream at its end.
  static char empty[1];
  std::string& b = const_cast<std::string&>(*text.bytes_);
  text.stream_.reset(::fmemopen(b.empty() ? empty : b.data(), b.size(), "r"));
  if (!text.stream_) text.bytes_.reset();
  return text;
}
