// What the fuzz targets share: start-up, the exit routine that unwinds, the scratch directory.
#include "fuzz/harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "aexit/startup.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mofeat/cover.h"

namespace fuzz {

namespace {

// Gives each fuzz target one private scratch directory and a way to survive code that ends the
// command. start() makes the directory and installs exit_routine, so it must run before scratch()
// is used or guarded() is relied on. Inside guarded() that routine throws Ended, which unwinds to
// the catch there. The started flag and the path live in one block for the whole process, and the
// directory is removed at exit.
struct HarnessBlock {
  bool started = false;
  std::string scratch;
};

HarnessBlock& harness() {
  static HarnessBlock h;
  return h;
}

// The command ends here instead of ending the process: the target gets control back.
void exit_routine(const int32_t& kind) { throw Ended{kind}; }

// Level 0 is the directory being cleared, so it stays. Returning 0 keeps the walk going even when
// a remove fails.
int remove_entry(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level > 0) ::remove(path);
  return 0;
}

void remove_scratch() {
  HarnessBlock& h = harness();
  if (h.scratch.empty()) return;
  clear(h.scratch);
  ::rmdir(h.scratch.c_str());
}

}  // namespace

void start() {
  HarnessBlock& h = harness();
  if (h.started) return;
  h.started = true;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/morvane-fuzz.XXXXXX";
  std::vector<char> t(tmpl.begin(), tmpl.end());
  t.push_back('\0');
  if (!::mkdtemp(t.data())) {
    std::perror("fuzz: cannot make the scratch directory");
    std::abort();
  }
  h.scratch = t.data();
  // Registered after harness() has built its static block, so at exit the handler runs before that
  // block, and the path in it, is destroyed.
  std::atexit(remove_scratch);
  aenter2();
  CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(&exit_routine)));
}

const std::string& scratch() { return harness().scratch; }

void put(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

// Unlike put, which truncates an old file, symlink, mkfifo and mkdir fail on an existing name and
// so abort; callers clear the directory first.
void put_or_special(const std::string& path, std::string_view bytes) {
  int r = 0;
  if (bytes == kSpecialZero) {
    r = ::symlink("/dev/zero", path.c_str());
  } else if (bytes == kSpecialFifo) {
    r = ::mkfifo(path.c_str(), 0600);
  } else if (bytes == kSpecialDirectory) {
    r = ::mkdir(path.c_str(), 0700);
  } else {
    put(path, bytes);
  }
  if (r != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

// FTW_DEPTH visits contents before their directory, which must be empty to be removed. FTW_PHYS
// keeps the walk from following links, so a link to /dev/zero is itself removed.
void clear(const std::string& dir) { ::nftw(dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// Returns 0 when the body finishes, otherwise the kind carried by Ended. The commit follows in
// both cases; any other exception passes through uncaught.
int32_t guarded(const std::function<void()>& body) {
  int32_t kind = 0;
  try {
    body();
  } catch (const Ended& e) {
    kind = e.kind;
  }
  int32_t status = 0;
  FEATCOMMIT(2, status);
  return kind;
}

// The last part keeps any further separators: with most 3, "a\n--\nb\n--\nc\n--\nd" gives "a", "b"
// and "c\n--\nd". There is always at least one part, empty for empty data, and the views point
// into the caller's bytes.
std::vector<std::string_view> parts(std::string_view data, size_t most) {
  std::vector<std::string_view> out;
  constexpr std::string_view kSep = "\n--\n";
  while (out.size() + 1 < most) {
    size_t at = data.find(kSep);
    if (at == std::string_view::npos) break;
    out.push_back(data.substr(0, at));
    data.remove_prefix(at + kSep.size());
  }
  out.push_back(data);
  return out;
}

}  // namespace fuzz
