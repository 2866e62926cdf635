// What the raster readers share: the existence test, diagnostics, memory and whole-file writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mobase/fault.h"
#include "mobase/mes.h"
#include "mobase/prm.h"
#include "raster_file.h"
#include "rasterfmt/raster_types.h"

namespace {

// The prompt word handed to the prompt-string service with every diagnostic.
struct RasterMessageBlock {
  int32_t prompt_word = 0;
};
RasterMessageBlock raster_messages;

}  // namespace

// Tests presence alone, not access rights, so a directory answers 1 too. A null path answers 0.
int32_t raster_file_exists(const char* path) { return path && ::access(path, F_OK) == 0 ? 1 : 0; }

void raster_message(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // A longer message is cut to 511 characters and still ends in a null.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  prmstrC(text, &raster_messages.prompt_word);
}

double img_unit_scale(int32_t) { return 1.0; }

void* img_calloc(size_t count, size_t size) {
  void* p = nullptr;
  // The division finds a product that would overflow before it is formed. A zero count or size is
  // raised to 1, so a null answer means failure and not an empty request.
  if ((size == 0 || count <= SIZE_MAX / size) && !FaultInject(FaultKind::kAlloc))
    p = std::calloc(count ? count : 1, size ? size : 1);
  if (!p) informC("Unable to allocate memory", -1);
  return p;
}

// Rounds up to whole 4-byte words without adding to bytes, which could overflow: 10 bytes give 2 +
// 1 = 3 words.
void* img_alloc_words(size_t bytes) { return img_calloc(bytes / 4 + (bytes % 4 ? 1 : 0), 4); }

namespace rasterimpl {

Line next_line(std::FILE* f, std::string& line, size_t most) {
  line.clear();
  bool too_long = false;
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') {
    if (line.size() < most)
      line.push_back(static_cast<char>(c));
    else
      too_long = true;
  }
  // A last line without a line end is still answered; kEnd comes on the call after it.
  if (c == EOF && line.empty() && !too_long) return Line::kEnd;
  // The carriage return counts towards `most`, so a line of exactly `most` characters plus one is
  // too long.
  if (!too_long && !line.empty() && line.back() == '\r') line.pop_back();
  return too_long ? Line::kTooLong : Line::kRead;
}

bool read_line(std::FILE* f, std::string& line, size_t most) {
  for (;;) {
    switch (next_line(f, line, most)) {
      case Line::kRead: return true;
      case Line::kEnd: line.clear(); return false;
      case Line::kTooLong: break;
    }
  }
}

bool write_whole_file(const char* path, std::string_view bytes) {
  static std::atomic<uint32_t> serial{0};
  const std::string temp = std::string(path) + ".tmp." + std::to_string(::getpid()) + "." +
                           std::to_string(serial.fetch_add(1));
  // O_EXCL refuses a name already taken, and that file is then left alone. Process number and
  // serial keep concurrent writers apart.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // A rewritten file keeps its mode.
  struct stat old;
  if (::stat(path, &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = fault_write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // close comes first in the expression so that it runs after a failed write too; its own error
  // also prevents the rename.
  ok = ::close(fd) == 0 && ok;
  ok = ok && fault_rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace rasterimpl
