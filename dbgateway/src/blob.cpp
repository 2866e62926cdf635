// The gateway's blob files: ten file channels, exclusive creation, existence and removal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <cstdlib>
#include <map>
#include <utility>

#include "blob_impl.h"
#include "dbgateway/text.h"
#include "mobase/lun.h"

namespace {

constexpr int kChannels = 10;

struct BlobBlock {
  std::FILE* file[kChannels] = {};
  int access[kChannels] = {};
  std::map<std::pair<int32_t, int32_t>, std::string> placed;  // (table channel, column): file
};

BlobBlock& blobs() {
  static BlobBlock block;
  return block;
}

void say(char* message, const std::string& text) {
  if (message) std::snprintf(message, kBlobMessage, "%s", text.c_str());
}

// A path made full for use and for messages (as given when it cannot be made).
std::string full_path(const char* path) {
  const std::string p = path ? path : "";
  if (p.empty()) return p;
  Ftext<4096> full;
  ANAME(Fstr(p), full, -17);
  return full.str().empty() ? p : full.str();
}

// The first free channel; none: status -1 and "No free channels (<who>)".
int32_t take_channel(int32_t& status, char* message, const char* who) {
  for (int c = 0; c < kChannels; ++c)
    if (!blobs().file[c]) return c;
  status = -1;
  say(message, std::string("No free channels (") + who + ")");
  return -1;
}

// Creates the file exclusively, mode 0666 less the umask: the stream, or null with errno.
std::FILE* create_new(const std::string& path, int binary) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, binary ? "wb" : "w");
  if (!f) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
  }
  return f;
}

}  // namespace

namespace blob_impl {

std::string placed_file(int32_t t, int32_t column) {
  auto it = blobs().placed.find({t, column});
  return it == blobs().placed.end() ? std::string() : it->second;
}

void place_file(int32_t t, int32_t column, const std::string& path) {
  if (path.empty()) blobs().placed.erase({t, column});
  else blobs().placed[{t, column}] = path;
}

void forget_channel(int32_t t) {
  auto& m = blobs().placed;
  for (auto it = m.begin(); it != m.end();) it = it->first.first == t ? m.erase(it) : std::next(it);
}

bool inside_dir(const std::string& path, const std::string& dir) {
  const size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  char a[PATH_MAX], b[PATH_MAX];
  if (!::realpath(parent.c_str(), a) || !::realpath(full_path(dir.empty() ? "." : dir.c_str()).c_str(), b)) return false;
  return std::strcmp(a, b) == 0;
}

}  // namespace blob_impl

void tbx_blob_reset() {
  BlobBlock& b = blobs();
  for (int c = 0; c < kChannels; ++c)
    if (b.file[c]) std::fclose(b.file[c]);
  b = BlobBlock{};
}

void blobcrC(int32_t& channel, const char* path, int binary, int32_t& status, char* message) {
  channel = take_channel(status, message, "blobcrC");
  if (channel < 0) return;
  const std::string full = full_path(path);
  std::FILE* f = full.empty() ? nullptr : create_new(full, binary);
  if (!f) {
    say(message, "Error creating file: " + full + " (blobcrC): " + std::strerror(full.empty() ? ENOENT : errno));
    status = -2;
    return;
  }
  blobs().file[channel] = f;
  blobs().access[channel] = 2;
  status = 0;
}

void tbx_blob_create(const char* locator, int numbered, int binary, int32_t& channel, char* name, size_t cap,
                     int32_t& status, char* message) {
  if (cap > 0) name[0] = '\0';
  channel = take_channel(status, message, "blobcrC");
  if (channel < 0) return;
  std::string dir, prefix, ext;
  if (!blob_impl::locator_fields(locator, dir, prefix, ext)) {
    status = -2;
    say(message, "Error creating file: the locator names no file (blobcrC)");
    return;
  }
  for (long n = numbered == 1 ? -1 : 0;; ++n) {
    const std::string path = full_path(blob_impl::locator_name(dir, prefix, ext, n).c_str());
    std::FILE* f = create_new(path, binary);
    if (!f && errno == EEXIST && numbered != 1) continue;  // taken: the next number
    if (!f || path.size() + 1 > cap) {
      if (f) {
        std::fclose(f);
        ::unlink(path.c_str());
        errno = ENAMETOOLONG;
      }
      say(message, "Error creating file: " + path + " (blobcrC): " + std::strerror(errno));
      status = -2;
      return;
    }
    std::memcpy(name, path.c_str(), path.size() + 1);
    blobs().file[channel] = f;
    blobs().access[channel] = 2;
    status = 0;
    return;
  }
}

void blobopC(int32_t& channel, const char* path, int access, int binary, int32_t& status, char* message) {
  channel = take_channel(status, message, "blobopC");
  if (channel < 0) return;
  const std::string full = full_path(path);
  const char* mode = access == 1 ? (binary == 1 ? "rbe" : "re") : (binary == 1 ? "r+be" : "r+e");
  std::FILE* f = full.empty() ? nullptr : std::fopen(full.c_str(), mode);
  if (!f) {
    say(message, "Error opening blob: " + full + " (blobopC): " + std::strerror(full.empty() ? ENOENT : errno));
    status = -3;
    return;
  }
  blobs().file[channel] = f;
  blobs().access[channel] = access;
  status = 0;
}

void blobxfC(int32_t channel, int64_t offset, int action, void* buffer, int64_t length, int64_t& count,
             int32_t& status, char* message) {
  count = 0;
  if (channel < 0 || channel >= kChannels) {
    status = -2;
    say(message, "Invalid Blob channel number (blobxfC)");
    return;
  }
  std::FILE* f = blobs().file[channel];
  if (!f) {
    status = -3;
    say(message, "Blob channel not open (blobxfC)");
    return;
  }
  if (action == 1 && blobs().access[channel] == 1) {
    status = -4;
    say(message, "Attempt to write to a read only Blob (blobxfC)");
    return;
  }
  if (action != 1 && action != 2) {
    status = -7;
    say(message, "Invalid action code (blobxfC)");
    return;
  }
  if (offset > 0 && ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) {
    status = -5;
    say(message, "Error positioning within Blob (blobxfC)");
    return;
  }
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  if (action == 1) {
    count = static_cast<int64_t>(std::fwrite(buffer, 1, n, f));
    if (count < length || std::fflush(f) != 0) {
      status = -6;
      say(message, "Error writing to Blob (blobxfC)");
      return;
    }
  } else {
    count = static_cast<int64_t>(std::fread(buffer, 1, n, f));
    if (count < length) {
      status = -1;  // the end of the file
      return;
    }
  }
  status = 0;
}

void bloblnC(int32_t channel, int64_t& length, int32_t& status, char* message) {
  length = 0;
  std::FILE* f = channel >= 0 && channel < kChannels ? blobs().file[channel] : nullptr;
  off_t end = -1;
  if (f && ::fseeko(f, 0, SEEK_END) == 0) end = ::ftello(f);
  if (end < 0) {
    status = -1;
    say(message, "Unable to get size of blob file (bloblnC)\n");
    return;
  }
  length = static_cast<int64_t>(end);
  ::fseeko(f, 0, SEEK_SET);
  status = 0;
}

void tbx_blob_close(int32_t channel) {
  if (channel < 0 || channel >= kChannels) return;
  BlobBlock& b = blobs();
  if (b.file[channel]) std::fclose(b.file[channel]);
  b.file[channel] = nullptr;
  b.access[channel] = 0;
}

void tbx_file_exists(const char* path, int32_t& status) {
  struct stat st {};
  const std::string full = full_path(path);
  // A dangling symbolic link counts as a file: nothing is ever created through it.
  status = (!full.empty() && ::lstat(full.c_str(), &st) == 0) ? -1 : 0;
}

void tbx_file_remove(const char* path, int32_t& status) {
  const std::string full = full_path(path);
  status = (!full.empty() && ::unlink(full.c_str()) == 0) ? 0 : -1;
}
