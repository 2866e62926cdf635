// Record files: records of varying length (in words) addressed by number. The file is a
// header and a log of (record number, word count, words) entries; the last entry of a record
// number holds it. An index built when the file is opened gives each record's place.
#include "mobase/vfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mobase/fault.h"
#include "mobase/mes.h"
#include "units.h"

using namespace mobase_impl;

namespace {

static_assert(std::endian::native == std::endian::little, "record files are little-endian");

constexpr int32_t kMagic = 0x4652564D;  // "MVRF"
constexpr int32_t kVersion = 1;
constexpr off_t kHeaderBytes = 16;      // magic, version, two reserved words
constexpr int32_t kMaxGap = 1 << 24;    // records a write may lie beyond the last one
constexpr int32_t kMaxOwnerHead = 64;   // words of an owner's header
constexpr int32_t kOwnerHeadEntry = -1; // the record number of an entry holding the owner's header
constexpr size_t kBuffer = 256 * 1024;

struct Slot {
  off_t offset = -1;  // byte offset of the record's words, -1 for a record never written
  int32_t count = 0;
};

// Where each record is: a table for the records from 1 up, and a map for records written far
// beyond it, so that the index grows with the entries of a file and not with its highest
// record number (a few entries with numbers far apart would otherwise take gigabytes).
class SlotIndex {
 public:
  int32_t size() const { return highest_; }
  const Slot& at(int32_t rec) const {
    static const Slot kNever;
    if (rec <= static_cast<int32_t>(table_.size())) return table_[static_cast<size_t>(rec - 1)];
    auto it = far_.find(rec);
    return it == far_.end() ? kNever : it->second;
  }
  // Record rec (1 .. size() + the largest gap).
  void put(int32_t rec, const Slot& s) {
    const int32_t have = static_cast<int32_t>(table_.size());
    if (rec <= have) {
      table_[static_cast<size_t>(rec - 1)] = s;
    } else if (far_.empty() && rec - have <= kTableStep) {
      table_.resize(static_cast<size_t>(rec));
      table_.back() = s;
    } else {
      far_[rec] = s;
    }
    if (rec > highest_) highest_ = rec;
  }

 private:
  static constexpr int32_t kTableStep = 4096;  // records the table grows by at most at once
  std::vector<Slot> table_;                    // record n at table_[n - 1]
  std::map<int32_t, Slot> far_;
  int32_t highest_ = 0;
};

struct VFile {
  int fd = -1;
  bool writable = false;
  int32_t magic = 0;        // the owner's magic number, header word 3
  SlotIndex index;
  Slot owner_head;          // the owner's header words: the last entry of number kOwnerHeadEntry
  int32_t pos = 0;          // the record last read or written
  off_t end = 0;            // bytes in the file; entries in the buffer follow
  std::vector<char> wbuf;
  size_t wlen = 0;
  bool failed = false;
  int write_errno = 0;      // the error of the first failed write
  bool wrote = false;       // records or the header written since the open

  ~VFile() {
    // Buffered entries of a file that has been removed can never be read again: they are dropped.
    struct stat st;
    if (fd >= 0 && !(::fstat(fd, &st) == 0 && st.st_nlink == 0)) flush();
    if (fd >= 0) ::close(fd);
  }
  int32_t nrec() const { return index.size(); }
  bool write_at(const char* p, size_t n, off_t at) {
    while (n > 0) {
      ssize_t w = fault_pwrite(fd, p, n, at);
      if (w < 0) {
        if (errno == EINTR) continue;
        if (write_errno == 0) write_errno = errno;
        return false;
      }
      p += w;
      at += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool read_at(char* p, size_t n, off_t at) const {
    while (n > 0) {
      ssize_t r = ::pread(fd, p, n, at);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      at += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  void flush() {
    if (wlen == 0 || fd < 0) return;
    if (!write_at(wbuf.data(), wlen, end)) failed = true;
    end += static_cast<off_t>(wlen);
    wlen = 0;
  }
  // Appends bytes at the end of the file (through the buffer).
  void append(const void* p, size_t n) {
    if (n == 0) return;
    if (wlen + n > wbuf.size()) flush();
    if (n > wbuf.size()) {
      if (!write_at(static_cast<const char*>(p), n, end)) failed = true;
      end += static_cast<off_t>(n);
      return;
    }
    std::memcpy(wbuf.data() + wlen, p, n);
    wlen += n;
  }
  // Writes bytes at a place already in the file or in the buffer.
  void overwrite(const void* p, size_t n, off_t at) {
    if (n == 0) return;
    if (at >= end) {
      std::memcpy(wbuf.data() + (at - end), p, n);
    } else if (!write_at(static_cast<const char*>(p), n, at)) {
      failed = true;
    }
  }
  bool read(void* p, size_t n, off_t at) const {
    if (at >= end) {
      std::memcpy(p, wbuf.data() + (at - end), n);
      return true;
    }
    return read_at(static_cast<char*>(p), n, at);
  }
};

struct VFileBlock {
  std::unique_ptr<VFile> units[kMaxUnit + 1];
};

VFileBlock& vfiles() {
  static VFileBlock b;
  return b;
}

void release_vfile(int32_t unit) { vfiles().units[unit].reset(); }

VFile* unit_vfile(int32_t unit) {
  if (unit < 1 || unit > kMaxUnit) return nullptr;
  return vfiles().units[unit].get();
}

// Builds the index of an opened file; false when the file is not a record file or is cut
// short or damaged.
bool scan(VFile& v) {
  struct stat st;
  if (::fstat(v.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kHeaderBytes) return false;
  const off_t size = st.st_size;
  int32_t head[4];
  if (!v.read_at(reinterpret_cast<char*>(head), sizeof head, 0)) return false;
  if (head[0] != kMagic || head[1] != kVersion) return false;
  v.magic = head[2];
  // Entry headers are read through a window over the file.
  std::vector<char> win(kBuffer);
  off_t win_at = 0;
  size_t win_len = 0;
  off_t at = kHeaderBytes;
  while (at < size) {
    if (size - at < 8) return false;
    if (at < win_at || at + 8 > win_at + static_cast<off_t>(win_len)) {
      size_t n = static_cast<size_t>(size - at < static_cast<off_t>(win.size()) ? size - at : win.size());
      if (!v.read_at(win.data(), n, at)) return false;
      win_at = at;
      win_len = n;
    }
    int32_t e[2];
    std::memcpy(e, win.data() + (at - win_at), sizeof e);
    int32_t rec = e[0], count = e[1];
    const bool owner = rec == kOwnerHeadEntry;
    if ((rec < 1 && !owner) || count < 0 || rec - v.nrec() > kMaxGap || (owner && count > kMaxOwnerHead))
      return false;
    off_t words = at + 8;
    if ((size - words) / 4 < count) return false;
    if (owner)
      v.owner_head = Slot{words, count};
    else
      v.index.put(rec, Slot{words, count});
    at = words + static_cast<off_t>(count) * 4;
  }
  v.end = size;
  return true;
}

// Puts a record file on a new unit; status 0 or -1. A new file gets the magic number; an
// opened one must carry it, unless it is 0.
void attach(int32_t& unit, Fstr name, int flags, bool create, bool writable, int32_t& status, int32_t magic = 0) {
  status = -1;
  unit = -1;
  std::string n(name.trim());
  if (n.empty()) return;
  try {
    auto v = std::make_unique<VFile>();
    v->writable = writable;
    fault_alloc();
    v->wbuf.resize(kBuffer);
    v->fd = ::open(n.c_str(), flags | O_CLOEXEC, 0644);
    if (v->fd < 0) return;
    if (create) {
      struct stat st;
      if (::fstat(v->fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
      int32_t head[4] = {kMagic, kVersion, magic, 0};
      v->magic = magic;
      v->wrote = true;
      v->append(head, sizeof head);
      v->flush();
      if (v->failed) return;
    } else if (!scan(*v) || (magic != 0 && v->magic != magic)) {
      return;
    }
    int32_t u = take_unit();
    if (u < 0) return;
    UnitEntry& e = unit_pool().units[u];
    e.name = n;
    e.release = release_vfile;
    vfiles().units[u] = std::move(v);
    unit = u;
    status = 0;
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}

}  // namespace

void VCREAT(int32_t& unit, Fstr name, const int32_t&, const int32_t&, const int32_t&, const int32_t&,
            const int32_t&, int32_t& status) {
  attach(unit, name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, true, true, status);
}

void VOPEN(int32_t& unit, Fstr name, const int32_t& access, int32_t& status) {
  bool writable = access != 1;
  attach(unit, name, writable ? O_RDWR : O_RDONLY, false, writable, status);
}

void VWRITE(const int32_t& unit, const int32_t& rec, const int32_t* words, const int32_t& count) {
  VFile* v = unit_vfile(unit);
  if (!v || !v->writable || rec < 1 || count < 0 || rec - v->nrec() > kMaxGap) return;
  v->wrote = true;
  try {
    size_t bytes = static_cast<size_t>(count) * 4;
    if (rec <= v->nrec()) {
      const Slot& s = v->index.at(rec);
      if (s.offset >= 0 && s.count == count) {
        // Same length: rewritten in place.
        v->overwrite(words, bytes, s.offset);
        v->pos = rec;
        return;
      }
    }
    int32_t e[2] = {rec, count};
    v->append(e, sizeof e);
    // The words' place: flushing the buffer does not move it.
    off_t at = v->end + static_cast<off_t>(v->wlen);
    v->append(words, bytes);
    v->index.put(rec, Slot{at, count});
    v->pos = rec;
  } catch (const std::bad_alloc&) {
    v->failed = true;
  }
}

void VREADR(const int32_t& unit, const int32_t& rec, int32_t* words, const int32_t& cap, int32_t& count,
            int32_t& status) {
  count = 0;
  VFile* v = unit_vfile(unit);
  if (!v) {
    status = -1;
    return;
  }
  if (rec < 1 || rec > v->nrec()) {
    status = -2;
    return;
  }
  const Slot s = v->index.at(rec);
  v->pos = rec;
  status = 0;
  if (s.offset < 0) return;  // a gap: an empty record
  int32_t n = s.count;
  if (n > cap) {
    n = cap < 0 ? 0 : cap;  // never past the caller's buffer
    status = -1;
  }
  if (n > 0 && !v->read(words, static_cast<size_t>(n) * 4, s.offset)) {
    status = -1;
    return;
  }
  count = n;
}

void VREAD(const int32_t& unit, int32_t* words, const int32_t& cap, int32_t& count, int32_t& status) {
  VFile* v = unit_vfile(unit);
  if (!v) {
    count = 0;
    status = -1;
    return;
  }
  int32_t next = v->pos + 1;
  VREADR(unit, next, words, cap, count, status);
}

void VREWND(const int32_t& unit) {
  if (VFile* v = unit_vfile(unit)) v->pos = 0;
}

int32_t VNREC(const int32_t& unit) {
  VFile* v = unit_vfile(unit);
  return v ? v->nrec() : 0;
}

void VCLOSE(const int32_t& unit) {
  if (unit_vfile(unit)) give_unit(unit);
}

// ---- NUL-terminated forms ---------------------------------------------------------------

namespace {

int32_t attach_c(const char* path, int flags, bool create, bool writable, int32_t magic) {
  std::string p(path ? path : "");
  if (p.empty()) return -1;
  int32_t unit = -1, st = -1;
  Fstr f(p.data(), static_cast<int32_t>(p.size()));
  attach(unit, f, flags, create, writable, st, magic);
  if (st != 0) {
    const std::string why = p + ": " + (errno != 0 ? std::strerror(errno) : "not a record file of this kind");
    mescauseC(why.c_str());
    return -1;
  }
  return unit;
}

}  // namespace

int32_t VcreatC(const char* path, int32_t magic) {
  errno = 0;
  return attach_c(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, true, true, magic);
}

int32_t VopenC(const char* path, int32_t magic, int32_t access) {
  errno = 0;
  const bool writable = access != 1;
  const int32_t unit = attach_c(path, writable ? O_RDWR : O_RDONLY, false, writable, magic);
  return unit;
}

int32_t VheadrC(int32_t unit) {
  VFile* v = unit_vfile(unit);
  return v ? v->magic : 0;
}

int32_t VheadwC(int32_t unit, int32_t magic) {
  VFile* v = unit_vfile(unit);
  if (!v || !v->writable) return -1;
  if (!v->write_at(reinterpret_cast<const char*>(&magic), sizeof magic, 8)) {
    v->failed = true;
    return -1;
  }
  v->magic = magic;
  v->wrote = true;
  return 0;
}

int32_t VheadwC(int32_t unit, const int32_t* words, int32_t n) {
  VFile* v = unit_vfile(unit);
  if (!v || !v->writable || n < 0 || n > kMaxOwnerHead || (n > 0 && !words)) return -1;
  v->wrote = true;
  try {
    const size_t bytes = static_cast<size_t>(n) * 4;
    if (v->owner_head.offset >= 0 && v->owner_head.count == n) {
      v->overwrite(words, bytes, v->owner_head.offset);
    } else {
      const int32_t e[2] = {kOwnerHeadEntry, n};
      v->append(e, sizeof e);
      const off_t at = v->end + static_cast<off_t>(v->wlen);
      v->append(words, bytes);
      v->owner_head = Slot{at, n};
    }
  } catch (const std::bad_alloc&) {
    v->failed = true;
  }
  return v->failed ? -1 : 0;
}

int32_t VheadrC(int32_t unit, int32_t* words, int32_t cap) {
  VFile* v = unit_vfile(unit);
  if (!v) return -1;
  const Slot s = v->owner_head;
  if (s.offset < 0) return 0;
  if (s.count > cap || (s.count > 0 && !words)) return -1;
  if (s.count > 0 && !v->read(words, static_cast<size_t>(s.count) * 4, s.offset)) return -1;
  return s.count;
}

int32_t VreadrC(int32_t unit, int32_t rec, int32_t* words, int32_t cap) {
  int32_t count = 0, st = 0;
  VREADR(unit, rec, words, cap, count, st);
  return st == 0 ? count : st;
}

int32_t VrlenC(int32_t unit, int32_t rec) {
  VFile* v = unit_vfile(unit);
  if (!v) return -1;
  if (rec < 1 || rec > v->nrec()) return -2;
  const Slot& s = v->index.at(rec);
  return s.offset < 0 ? 0 : s.count;
}

int32_t VwritrC(int32_t unit, int32_t rec, const int32_t* words, int32_t count) {
  VFile* v = unit_vfile(unit);
  if (!v || !v->writable || rec < 1 || count < 0 || rec - v->nrec() > kMaxGap) return -1;
  VWRITE(unit, rec, words, count);
  return v->failed ? -1 : 0;
}

int32_t VnrecC(int32_t unit) { return VNREC(unit); }

int32_t VexistC(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const std::string held = mescauseGet();
  const int32_t unit = VopenC(path, 0, 1);
  mescauseC(held.c_str());
  if (unit < 0) return 0;
  VCLOSE(unit);
  return 1;
}

int32_t VcloseC(int32_t unit) {
  VFile* v = unit_vfile(unit);
  if (!v) return -1;
  v->flush();
  if (v->wrote && !v->failed && fault_fsync(v->fd) != 0) {
    v->failed = true;
    v->write_errno = errno;
  }
  const bool failed = v->failed;
  const int err = v->write_errno;
  const std::string name = unit_pool().units[unit].name;
  give_unit(unit);
  if (failed) {
    const std::string why = name + ": " + std::strerror(err != 0 ? err : EIO);
    mescauseC(why.c_str());
    return -1;
  }
  return 0;
}
