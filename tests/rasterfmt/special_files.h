// Helpers of the raster tests for what may stand where a reader expects a regular file: a link
// to /dev/zero (a file that never ends), a FIFO without a writer, a directory, a file past its
// bound; a deadline that fails a test which would hang; and a count of a file's opens.
#pragma once
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace oracle {

enum class Special { kZero, kFifo, kDirectory };

// Puts the kind of thing at the path, in place of whatever was there.
inline void make_special(const std::string& path, Special kind) {
  std::filesystem::remove_all(path);
  switch (kind) {
    case Special::kZero: std::filesystem::create_symlink("/dev/zero", path); break;
    case Special::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
    case Special::kDirectory: std::filesystem::create_directory(path); break;
  }
}

// A regular file of the size (sparse: no time or space to make).
inline void make_sized(const std::string& path, uint64_t bytes) {
  std::filesystem::remove_all(path);
  std::ofstream(path, std::ios::binary).flush();
  std::filesystem::resize_file(path, bytes);
}

// Ends the test process (SIGALRM) when it is still running after the seconds: a read that would
// never return fails the test instead of hanging it.
class Deadline {
 public:
  explicit Deadline(unsigned seconds) { ::alarm(seconds); }
  ~Deadline() { ::alarm(0); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
};

// The number of times the file was opened while the body ran.
inline int opens_of(const std::string& path, const std::function<void()>& body) {
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(fd, 0) << "inotify";
  if (fd < 0) return -1;
  // Closes are watched too: two opens in a row would be one event (inotify merges repeats).
  EXPECT_GE(::inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE), 0) << path;
  body();
  int opens = 0;
  alignas(struct inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(fd, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(p);
      if (e->mask & IN_OPEN) ++opens;
      p += sizeof(struct inotify_event) + e->len;
    }
  ::close(fd);
  return opens;
}

}  // namespace oracle
