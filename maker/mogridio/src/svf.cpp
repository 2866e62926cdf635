// SVF files: 16-bit rasters read value by value.
#include "mogridio/svf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "internal.h"

using namespace mogridio_impl;

namespace {

// Reads 16-bit values in sequence from files that start with a mark and a version. gopenC checks
// the header and the size before it puts the stream into a fixed table shared by the calls, and
// the handle is the slot plus 1. Each greadC goes on where the last one stopped, and gcloseC frees
// the slot for reuse.
constexpr char kMark[4] = {'M', 'S', 'V', 'F'};
constexpr uint16_t kVersion = 1;
constexpr long kValuesAt = 8;

// The open SVF files, by handle - 1.
struct SvfBlock {
  std::array<std::FILE*, kSvfMaxOpen> open{};
};
SvfBlock& svf_files() {
  static SvfBlock b;
  return b;
}

std::FILE* file_of(int32_t handle) {
  if (handle < 1 || handle > kSvfMaxOpen) return nullptr;
  return svf_files().open[static_cast<std::size_t>(handle - 1)];
}

int16_t le16(const unsigned char* b) { return static_cast<int16_t>(b[0] | b[1] << 8); }

}  // namespace

int32_t gopenC(const char* path) {
  auto& open = svf_files().open;
  std::size_t slot = 0;
  while (slot < open.size() && open[slot]) ++slot;
  if (!path) return -1;
  const int fd = open_regular(path);
  if (fd < 0) return -1;
  struct stat st;
  unsigned char b[12];
  bool ok = ::fstat(fd, &st) == 0 && ::read(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b) &&
            std::memcmp(b, kMark, 4) == 0 && static_cast<uint16_t>(le16(b + 4)) == kVersion;
  const int64_t rows = ok ? le16(b + 8) : 0, cols = ok ? le16(b + 10) : 0;
  // The file must hold the 12 header bytes and two bytes for each cell: 10 rows of 20 columns need
  // at least 412.
  ok = ok && rows > 0 && cols > 0 && st.st_size >= kValuesAt + 4 + 2 * rows * cols;
  // A full table is reported as -2 only for a valid file; a bad one gives -1 either way.
  if (ok && slot >= open.size()) {
    ::close(fd);
    return -2;
  }
  std::FILE* f = ok ? ::fdopen(fd, "rb") : nullptr;
  // Reading starts at the row and column counts, so these are the first two values greadC returns.
  if (!f || std::fseek(f, kValuesAt, SEEK_SET) != 0) {
    if (f)
      std::fclose(f);
    else
      ::close(fd);
    if (!ok) set_cause(std::string(path) + " is not an SVF file");
    return -1;
  }
  open[slot] = f;
  return static_cast<int32_t>(slot + 1);
}

int32_t greadC(int32_t handle, int32_t count, int16_t* values, int32_t* status) {
  std::FILE* f = file_of(handle);
  if (status) *status = -1;
  if (!f || !values || count < 0) return 0;
  int32_t n = 0;
  unsigned char b[2];
  while (n < count && std::fread(b, 1, 2, f) == 2) values[n++] = le16(b);
  if (status) *status = n == count ? 0 : -1;
  return n;
}

int32_t gcloseC(int32_t handle) {
  std::FILE* f = file_of(handle);
  if (!f) return -1;
  std::fclose(f);
  svf_files().open[static_cast<std::size_t>(handle - 1)] = nullptr;
  return 0;
}
