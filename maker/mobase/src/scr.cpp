// Scratch units of binary word records and scratch names. Scratch files are created
// exclusively with unguessable names, mode 0600, and removed when given back or at the end.
#include "mobase/scr.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mobase/exit.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/mes.h"
#include "mobase/temps.h"
#include "units.h"

namespace mobase_impl {

std::string scratch_dir() {
  const char* t = std::getenv("TMPDIR");
  if (!t || !*t) t = std::getenv("TMP");
  std::string d = (t && *t) ? t : "/tmp";
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

void scratch_failed(int err) {
  std::string text = "Cannot write a scratch file in " + scratch_dir() + ": " + std::strerror(err ? err : EIO);
  mescauseC(text.c_str());
}

int create_scratch(std::string& name) {
  std::string dir = scratch_dir();
  // Scratch files that processes ended without removing go first.
  BASE_SweepStale(dir);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string n = BASE_ScratchName(dir);
    // Registered before it exists, so that an immediate end removes it at whatever moment it
    // comes (the name holds this process's number: no other process makes it).
    BASE_TempAdd(n);
    int fd = ::open(n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      name = std::move(n);
      return fd;
    }
    const int err = errno;
    BASE_TempDrop(n);
    errno = err;
    if (err != EEXIST) return -1;
  }
  return -1;
}

void drop_scratch(const std::string& name) {
  ::unlink(name.c_str());
  BASE_TempDrop(name);
}

}  // namespace mobase_impl

using namespace mobase_impl;

namespace {

constexpr size_t kBuffer = 256 * 1024;

// One scratch unit: its file, a write buffer of words not yet in the file, and a read buffer
// over the file from the read position on. Records are always appended at the end.
struct Scratch {
  int fd = -1;
  std::string name;
  pid_t owner = 0;      // the process that created the file; only it removes the file
  std::vector<char> wbuf;
  size_t wlen = 0;
  off_t end = 0;        // bytes in the file
  std::vector<char> rbuf;
  size_t rpos = 0, rlen = 0;
  off_t roff = 0;       // file offset of rbuf[rlen]
  bool failed = false;

  ~Scratch() { remove(); }
  void remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!name.empty() && owner == ::getpid()) drop_scratch(name);
    name.clear();
  }
  bool write_all(const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = fault_pwrite(fd, p, n, end);
      if (w < 0) {
        if (errno == EINTR) continue;
        scratch_failed(errno);
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
      end += w;
    }
    return true;
  }
  bool flush() {
    if (wlen == 0) return !failed;
    bool ok = write_all(wbuf.data(), wlen);
    wlen = 0;
    if (!ok) failed = true;
    return ok;
  }
  // Makes at least `need` bytes available in the read buffer; false at the end of the file
  // or when the file cannot be read (then `failed`).
  bool fill(size_t need) {
    if (rpos > 0) {
      std::memmove(rbuf.data(), rbuf.data() + rpos, rlen - rpos);
      rlen -= rpos;
      rpos = 0;
    }
    if (rbuf.size() < need) rbuf.resize(need);
    while (rlen < need) {
      ssize_t r = ::pread(fd, rbuf.data() + rlen, rbuf.size() - rlen, roff);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failed = true;
      if (r <= 0) return false;
      rlen += static_cast<size_t>(r);
      roff += r;
    }
    return true;
  }
};

// Scratch units by unit number.
struct ScratchBlock {
  std::unique_ptr<Scratch> units[kMaxUnit + 1];
  bool hooked = false;
};

ScratchBlock& scratch() {
  static ScratchBlock b;
  return b;
}

void release_scratch(int32_t unit) { scratch().units[unit].reset(); }

// Removes every scratch file still held (the end hook).
void remove_all() {
  for (auto& s : scratch().units) s.reset();
}

inline Scratch* unit_scratch(int32_t unit) {
  if (unit < 1 || unit > kMaxUnit) return nullptr;
  return scratch().units[unit].get();
}

}  // namespace

void SCRGET(int32_t& unit, int32_t& status) {
  status = -1;
  ScratchBlock& b = scratch();
  if (!b.hooked) {
    b.hooked = true;
    BASE_AtExit(remove_all);
    std::atexit(remove_all);
  }
  int32_t u = take_unit();
  if (u < 0) {
    unit = -1;
    return;
  }
  auto s = std::make_unique<Scratch>();
  s->owner = ::getpid();
  s->fd = create_scratch(s->name);
  if (s->fd < 0) {
    scratch_failed(errno);
    s->name.clear();
    give_unit(u);
    unit = -1;
    return;
  }
  // In the block at once, so that the end hook finds it whatever comes next.
  Scratch* made = s.get();
  UnitEntry& e = unit_pool().units[u];
  e.name = s->name;
  e.release = release_scratch;
  b.units[u] = std::move(s);
  try {
    fault_alloc();
    made->wbuf.resize(kBuffer);
    made->rbuf.resize(kBuffer);
  } catch (const std::bad_alloc&) {
    give_unit(u);
    unit = -1;
    return;
  }
  unit = u;
  status = 0;
}

void SCRGIV(const int32_t& unit) {
  if (unit_scratch(unit)) give_unit(unit);
}

void BWRITE(const int32_t& unit, const int32_t& n, const int32_t* words, int32_t& status) {
  Scratch* s = unit_scratch(unit);
  if (!s || n < 0 || s->failed) {
    status = -1;
    return;
  }
  size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
  if (s->wlen + bytes > s->wbuf.size()) {
    if (!s->flush()) {
      status = -1;
      return;
    }
    if (bytes > s->wbuf.size()) {
      status = s->write_all(reinterpret_cast<const char*>(words), bytes) ? 0 : (s->failed = true, -1);
      return;
    }
  }
  if (bytes) std::memcpy(s->wbuf.data() + s->wlen, words, bytes);
  s->wlen += bytes;
  status = 0;
}

void BREAD(const int32_t& unit, const int32_t& n, int32_t* words, int32_t& end) {
  BASE_CheckInterrupt();
  Scratch* s = unit_scratch(unit);
  end = -1;
  if (!s || n < 0) return;
  // Records that could not be written are missing: that is a failure, not the end.
  if (s->failed || (s->wlen && !s->flush())) return;
  size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
  if (s->rlen - s->rpos < bytes && !s->fill(bytes)) {
    end = s->failed ? -1 : 1;
    return;
  }
  if (bytes) std::memcpy(words, s->rbuf.data() + s->rpos, bytes);
  s->rpos += bytes;
  end = 0;
}

void BREWND(const int32_t& unit) {
  Scratch* s = unit_scratch(unit);
  if (!s) return;
  s->flush();
  s->rpos = s->rlen = 0;
  s->roff = 0;
}

void SCRNAM(Fstr name, int32_t& status) {
  status = -1;
  name.clear();
  std::string n;
  int fd = create_scratch(n);
  if (fd < 0) return;
  ::close(fd);
  if (static_cast<int32_t>(n.size()) > name.len()) {
    drop_scratch(n);
    return;
  }
  name.set(n);
  status = 0;
}
