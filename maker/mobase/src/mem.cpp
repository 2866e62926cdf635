// Memory channels: numbered, growable stores of fixed-size word records numbered from 1, and
// the channels tied to files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/temps.h"
#include "mobase/vfile.h"

namespace {

// Modes of a channel tied to a file; kUntied for the channels of MEMCRE.
constexpr int32_t kUntied = -1;
constexpr int32_t kModeMemory = 0, kModeCreate = 1, kModeRead = 2, kModeUpdate = 3, kModeOpenOrCreate = 4;

// Record r starts at word (r - 1) * reclen. The store may be larger than count records, so code
// that reads or writes out a channel must stop at count and not at the size of words.
struct Channel {
  bool live = false;
  int32_t reclen = 0;
  int32_t count = 0;            // highest record put
  std::vector<int32_t> words;   // records 1 .. capacity, zero where never put
  int32_t mode = kUntied;
  std::string path;             // the file the channel is tied to (the name in mode 0)
  bool changed = false;
  int32_t vunit = 0, vrec = 0;  // the record-file record a channel was read from
  int32_t vaccess = 0;
};

// Channels by number; channel 0 is never handed out.
struct ChannelBlock {
  // The one dead slot at the start lets a channel number serve directly as its index.
  std::vector<Channel> channels = std::vector<Channel>(1);
};

ChannelBlock& block() {
  static ChannelBlock b;
  return b;
}

// The one place where a number is checked: below 1, past the end or not live gives nullptr. The
// pointer is good only until MEMCRE adds a slot, since that can move the whole vector.
inline Channel* channel(int32_t ch) {
  auto& c = block().channels;
  if (ch < 1 || static_cast<size_t>(ch) >= c.size() || !c[static_cast<size_t>(ch)].live) return nullptr;
  return &c[static_cast<size_t>(ch)];
}

}  // namespace

void MEMINI() { block(); }

void MEMCRE(const int32_t& reclen, int32_t& channel_out, int32_t& status) {
  status = -1;
  channel_out = 0;
  if (reclen < 1) return;
  auto& c = block().channels;
  // The lowest free number is taken again: with 1 and 3 live the next channel is 2. A number kept
  // after MEMDEL may therefore come to name another channel.
  size_t n = 1;
  while (n < c.size() && c[n].live) ++n;
  try {
    // A slot is added only when no dead one is left. If that fails, the caller already has channel
    // 0 and status -1 from the top.
    if (n == c.size()) c.emplace_back();
  } catch (const std::bad_alloc&) {
    return;
  }
  c[n] = Channel{};
  c[n].live = true;
  c[n].reclen = reclen;
  channel_out = static_cast<int32_t>(n);
  status = 0;
}

// A record past the count is an error here and leaves the caller's words untouched, whereas
// MEM_Get fills in zeros for it.
void MEMGET(const int32_t& ch, const int32_t& rec, int32_t* words, int32_t& status) {
  Channel* c = channel(ch);
  if (!c || rec < 1 || rec > c->count) {
    status = -1;
    return;
  }
  // Both factors are widened before the product, so a large channel does not overflow 32 bits.
  // Record 3 of four-word records starts at word 8.
  const int32_t* from = c->words.data() + static_cast<size_t>(rec - 1) * static_cast<size_t>(c->reclen);
  if (c->reclen == 1) *words = *from;
  else std::memcpy(words, from, static_cast<size_t>(c->reclen) * sizeof(int32_t));
  status = 0;
}

void MEMPUT(const int32_t& ch, const int32_t& rec, const int32_t* words, int32_t& status) {
  Channel* c = channel(ch);
  if (!c || rec < 1) {
    status = -1;
    return;
  }
  size_t len = static_cast<size_t>(c->reclen);
  size_t need = static_cast<size_t>(rec) * len;
  if (need > c->words.size()) {
    // Asked only when the store must grow; a yes is handled like a failed allocation, with the
    // channel left as it was.
    if (FaultInject(FaultKind::kAlloc)) {
      status = -1;
      return;
    }
    // Grow geometrically so that records put one after another cost amortised constant time.
    size_t grow = c->words.size() * 2;
    try {
      // With 8 words stored, a need of 10 grows to 16 and a need of 40 grows to 40. When the
      // doubled size cannot be had, the exact need is tried before giving up.
      c->words.resize(grow > need ? grow : need);
    } catch (const std::bad_alloc&) {
      try {
        c->words.resize(need);
      } catch (const std::bad_alloc&) {
        status = -1;
        return;
      }
    }
  }
  int32_t* to = c->words.data() + static_cast<size_t>(rec - 1) * len;
  if (len == 1) *to = *words;
  else std::memcpy(to, words, len * sizeof(int32_t));
  // Overwriting an earlier record leaves the count alone; putting one further on also counts the
  // records skipped between.
  if (rec > c->count) c->count = rec;
  status = 0;
}

void MEMDEL(const int32_t& ch) {
  // Assigning an empty Channel frees the words and clears live, so MEMCRE may hand the number out
  // again. Unsaved changes are dropped, and a bad number is ignored.
  if (Channel* c = channel(ch)) *c = Channel{};
}

int32_t MEMCNT(const int32_t& ch) {
  Channel* c = channel(ch);
  return c ? c->count : 0;
}

int32_t MEMLEN(const int32_t& ch) {
  Channel* c = channel(ch);
  return c ? c->reclen : 0;
}

// ---- Channels tied to files ---------------------------------------------------------------

namespace {

// Leaves the reason with the message module, where the next message of level 2 or more prints it
// under its own text.
void cause(const std::string& path, const std::string& why) {
  const std::string text = path + ": " + why;
  mescauseC(text.c_str());
}

// A new live channel of `bytes`-byte records; nullptr when memory runs out.
Channel* make_channel(int32_t bytes, int32_t& number) {
  int32_t st = -1;
  // The callers have checked that bytes is a positive multiple of 4, so the division is exact.
  MEMCRE(bytes / 4, number, st);
  return st == 0 ? channel(number) : nullptr;
}

int32_t record_bytes(const Channel& c) { return c.reclen * 4; }

// Grows the store of a channel to hold `n` records; false when memory runs out.
bool hold(Channel& c, int32_t n) {
  const size_t need = static_cast<size_t>(n) * static_cast<size_t>(c.reclen);
  // Capacity is all that changes in this function; the caller raises count itself once the records
  // have content. For n = 0 nothing is needed and it succeeds.
  if (need <= c.words.size()) return true;
  if (FaultInject(FaultKind::kAlloc)) return false;
  const size_t grow = c.words.size() * 2;
  try {
    c.words.resize(grow > need ? grow : need);
  } catch (const std::bad_alloc&) {
    try {
      c.words.resize(need);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

// Reads a channel file whole; false with the cause set.
bool read_file(Channel& c, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    cause(path, std::strerror(errno));
    return false;
  }
  struct stat st;
  // Each check below clears ok and sets one cause, so nothing is read after a failure and control
  // still reaches the single close.
  bool ok = ::fstat(fd, &st) == 0;
  const off_t bytes = record_bytes(c);
  if (!ok) {
    cause(path, std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    cause(path, "not a regular file");
    ok = false;
  } else if (st.st_size % bytes != 0) {
    // With 4-byte records a file of 10 bytes leaves a remainder of 2 and is refused; an empty file
    // passes and gives no records.
    cause(path, "a size of " + std::to_string(st.st_size) + " bytes is no whole number of " +
                    std::to_string(bytes) + "-byte records");
    ok = false;
  } else if (st.st_size / bytes > INT32_MAX) {
    cause(path, "more records than a channel holds");
    ok = false;
  }
  const int32_t n = ok ? static_cast<int32_t>(st.st_size / bytes) : 0;
  if (ok && !hold(c, n)) {
    cause(path, "out of memory");
    ok = false;
  }
  // Taken only after hold, because growing the store can move it.
  char* to = reinterpret_cast<char*>(c.words.data());
  size_t left = ok ? static_cast<size_t>(st.st_size) : 0;
  off_t at = 0;
  while (ok && left > 0) {
    // A read may bring fewer bytes than asked, so the loop carries on from at until nothing is
    // left; an interrupted call is simply repeated.
    const ssize_t r = ::pread(fd, to + at, left, at);
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat. That sets no errno, hence the fixed text.
    if (r <= 0) {
      cause(path, r < 0 ? std::strerror(errno) : "the file ended early");
      ok = false;
      break;
    }
    at += r;
    left -= static_cast<size_t>(r);
  }
  ::close(fd);
  if (ok) c.count = n;
  return ok;
}

// Writes the records of a channel into `path`: under a temporary name beside it, synced, then
// moved into place. False with the cause set; the file at `path` is then as it was.
bool write_file(const Channel& c, const std::string& path) {
  // The temporary file stands in the target's own directory so that the rename stays within one
  // file system, where it replaces the old file in one step.
  const std::string temp = BASE_TempName(edir_of(path), efile_of(path), "tmp");
  // Registered before the file can exist and dropped only after it is renamed or unlinked, so the
  // name is on the list for the file's whole life.
  BASE_TempAdd(temp);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (!ok) cause(path, std::strerror(errno));
  const char* p = reinterpret_cast<const char*>(c.words.data());
  // Only the counted records are written, not the spare capacity behind them.
  size_t left = static_cast<size_t>(c.count) * static_cast<size_t>(record_bytes(c));
  while (ok && left > 0) {
    const ssize_t w = fault_write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      cause(path, std::strerror(errno));
      ok = false;
      break;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  // A file replaced keeps its access bits.
  struct stat old;
  // Done before the rename, so the file never appears under its final name with other access bits.
  // When there is no old file, stat fails and the mode from open stands.
  if (ok && ::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    cause(path, std::strerror(errno));
    ok = false;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on a
  // file with missing content.
  if (ok && fault_fsync(fd) != 0) {
    cause(path, std::strerror(errno));
    ok = false;
  }
  // An open descriptor is closed whatever happened before, but a failing close is reported only if
  // nothing failed earlier, which keeps the first cause.
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    cause(path, std::strerror(errno));
    ok = false;
  }
  if (ok && fault_rename(temp.c_str(), path.c_str()) != 0) {
    cause(path, std::strerror(errno));
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  BASE_TempDrop(temp);
  return ok;
}

bool writable_mode(int32_t mode) { return mode == kModeCreate || mode == kModeUpdate || mode == kModeOpenOrCreate; }

// Like channel, but refuses the channels of MEMCRE. Saving and closing go through here, while
// MEM_Get, MEM_Put and the bit functions take both sorts.
Channel* tied(int32_t ch) {
  Channel* c = channel(ch);
  return c && c->mode != kUntied ? c : nullptr;
}

}  // namespace

int32_t MEM_OpenChannel(const char* path, int32_t mode, int32_t bytes) {
  // The store is made of 32-bit words, so a record must be a whole number of them.
  if (!path || bytes < 4 || bytes % 4 != 0 || mode < kModeMemory || mode > kModeOpenOrCreate) return -1;
  const std::string p(path);
  if (p.empty()) return -1;
  int32_t number = 0;
  Channel* c = make_channel(bytes, number);
  if (!c) return -1;
  c->mode = mode;
  c->path = p;
  // Modes 2 and 3 need a readable file. Modes 0 and 1 start empty without touching the disk, and
  // mode 4 reads the file only if it is there.
  bool read = mode == kModeRead || mode == kModeUpdate;
  if (mode == kModeOpenOrCreate) {
    struct stat st;
    read = ::stat(p.c_str(), &st) == 0;
  }
  if (read && !read_file(*c, p)) {
    // The number was already handed out, so it must be given back when the file cannot be read.
    MEMDEL(number);
    return -1;
  }
  return number;
}

int32_t MEM_Get(int32_t ch, int32_t rec, void* record) {
  Channel* c = channel(ch);
  if (!c || rec < 1 || !record) return -1;
  const size_t bytes = static_cast<size_t>(record_bytes(*c));
  // Reading past the end succeeds with zeros; the bit functions rely on this.
  if (rec > c->count) {
    std::memset(record, 0, bytes);
    return 0;
  }
  std::memcpy(record, c->words.data() + static_cast<size_t>(rec - 1) * static_cast<size_t>(c->reclen), bytes);
  return 0;
}

int32_t MEM_Put(int32_t ch, int32_t rec, const void* record) {
  Channel* c = channel(ch);
  if (!c || rec < 1 || !record) return -1;
  const size_t bytes = static_cast<size_t>(record_bytes(*c));
  if (rec <= c->count) {
    int32_t* to = c->words.data() + static_cast<size_t>(rec - 1) * static_cast<size_t>(c->reclen);
    // Putting back the same content does not mark the channel changed, so closing it need not
    // rewrite the file.
    if (std::memcmp(to, record, bytes) != 0) {
      std::memcpy(to, record, bytes);
      c->changed = true;
    }
    return 0;
  }
  // Room is made before anything is altered, so a failure leaves the records and the count as they
  // were.
  if (!hold(*c, rec)) return -1;
  // Records between the last and this one were never put: zero.
  int32_t* from = c->words.data() + static_cast<size_t>(c->count) * static_cast<size_t>(c->reclen);
  // With a count of 2, putting record 5 clears 5 - 1 - 2 = 2 records, numbers 3 and 4. The store
  // may hold old words there, left when MEM_ReSizeChannel lowered the count.
  std::memset(from, 0, static_cast<size_t>(rec - 1 - c->count) * bytes);
  std::memcpy(c->words.data() + static_cast<size_t>(rec - 1) * static_cast<size_t>(c->reclen), record, bytes);
  c->count = rec;
  c->changed = true;
  return 0;
}

int32_t MEM_Records(int32_t ch) {
  Channel* c = channel(ch);
  return c ? c->count : 0;
}

int32_t MEM_RecordBytes(int32_t ch) {
  Channel* c = channel(ch);
  return c ? record_bytes(*c) : 0;
}

int32_t MEM_ReSizeChannel(int32_t ch, int32_t n) {
  Channel* c = channel(ch);
  if (!c || n < 0) return -1;
  if (n == c->count) return 0;
  if (n > c->count) {
    if (!hold(*c, n)) return -1;
    // Added records are cleared for the same reason as in MEM_Put: an earlier shrink lowers only
    // the count and leaves the words.
    std::memset(c->words.data() + static_cast<size_t>(c->count) * static_cast<size_t>(c->reclen), 0,
                static_cast<size_t>(n - c->count) * static_cast<size_t>(record_bytes(*c)));
  }
  c->count = n;
  c->changed = true;
  return 0;
}

int32_t MEM_SaveChannel(int32_t ch, const char* path, int32_t mode) {
  Channel* c = tied(ch);
  if (!c || (mode != kModeCreate && mode != kModeOpenOrCreate)) return -1;
  // A null or empty path means the channel's own file.
  const std::string p = path && *path ? std::string(path) : c->path;
  if (!write_file(*c, p)) return -1;
  // After saving a copy elsewhere, the channel still differs from its own file and stays marked.
  if (p == c->path) c->changed = false;
  return 0;
}

int32_t MEM_CloseChannel(int32_t ch, int32_t mode) {
  Channel* c = tied(ch);
  if (!c || (mode != 2 && mode != 3)) return -1;
  int32_t status = 0;
  // Mode 3 writes back only a changed channel opened for writing; mode 2 discards. The write must
  // come before MEMDEL, which frees the records. The channel is gone even when the write fails,
  // and the status alone tells.
  if (mode == 3 && writable_mode(c->mode) && c->changed) status = write_file(*c, c->path) ? 0 : -1;
  MEMDEL(ch);
  return status;
}

int32_t MEM_ChannelChanged(int32_t ch) {
  Channel* c = tied(ch);
  return c && c->changed ? 1 : 0;
}

std::string MEM_ChannelPath(int32_t ch) {
  Channel* c = tied(ch);
  return c ? c->path : std::string();
}

int32_t MEM_SetChannelFile(int32_t ch, const char* path) {
  Channel* c = tied(ch);
  if (!c || !path || !*path) return -1;
  c->path = path;
  // Nothing is written here, and a later close in mode 3 writes only if the channel changes after
  // this call.
  c->changed = false;
  return 0;
}

int32_t MEM_OpenVrecord(int32_t unit, int32_t rec, int32_t unit_bytes, int32_t access) {
  if (unit_bytes < 4 || unit_bytes % 4 != 0 || (access != 2 && access != 3)) return -1;
  const int32_t words = VrlenC(unit, rec);
  // The record must split into whole units: 10 words in 8-byte units make 5 records, while 9 words
  // are refused.
  if (words < 0 || words % (unit_bytes / 4) != 0) return -1;
  int32_t number = 0;
  Channel* c = make_channel(unit_bytes, number);
  if (!c) return -1;
  const int32_t n = words / (unit_bytes / 4);
  // An empty record skips the read, and a read of fewer words than announced counts as a failure.
  if (!hold(*c, n) || (words > 0 && VreadrC(unit, rec, c->words.data(), words) != words)) {
    MEMDEL(number);
    return -1;
  }
  c->count = n;
  // This mode makes the channel tied but not writable for MEM_CloseChannel, so its records go back
  // only through MEM_SaveVrecord.
  c->mode = kModeMemory;
  c->path = "record " + std::to_string(rec);
  c->vunit = unit;
  c->vrec = rec;
  c->vaccess = access;
  return number;
}

int32_t MEM_SaveVrecord(int32_t ch) {
  Channel* c = tied(ch);
  // A unit of 0 marks a channel that did not come from a record file, and access 3 is needed to
  // write back.
  if (!c || c->vunit == 0 || c->vaccess != 3) return -1;
  const int32_t words = c->count * c->reclen;
  if (VwritrC(c->vunit, c->vrec, c->words.data(), words) != 0) return -1;
  c->changed = false;
  return 0;
}

namespace {

// The record and bit of bit n in a channel of 4-byte records; false for a bad one.
bool bit_place(int32_t ch, int32_t n, Channel*& c, int32_t& rec, uint32_t& mask) {
  c = channel(ch);
  if (!c || c->reclen != 1 || n < 1) return false;
  // Bits count from 1, the lowest of each word first: bit 32 is the top bit of record 1, bit 33
  // the lowest of record 2.
  rec = (n - 1) / 32 + 1;
  mask = uint32_t{1} << ((n - 1) % 32);
  return true;
}

int32_t change_bit(int32_t ch, int32_t n, bool on) {
  Channel* c = nullptr;
  int32_t rec = 0;
  uint32_t mask = 0;
  if (!bit_place(ch, n, c, rec, mask)) return -1;
  uint32_t w = 0;
  // A record past the end arrives as zeros, so bits can be set in an empty channel: bit 100
  // creates records 1 to 4. Clearing a bit past the end extends the channel too, since MEM_Put
  // stores the zero word.
  MEM_Get(ch, rec, &w);
  w = on ? (w | mask) : (w & ~mask);
  return MEM_Put(ch, rec, &w);
}

}  // namespace

int32_t MEM_SetBit(int32_t ch, int32_t n) { return change_bit(ch, n, true); }
int32_t MEM_ReSetBit(int32_t ch, int32_t n) { return change_bit(ch, n, false); }

int32_t MEM_GetBit(int32_t ch, int32_t n) {
  Channel* c = nullptr;
  int32_t rec = 0;
  uint32_t mask = 0;
  if (!bit_place(ch, n, c, rec, mask)) return -1;
  uint32_t w = 0;
  // Past the end this reads 0 and, unlike a change, adds no record; -1 is kept for a bad channel
  // or bit number.
  MEM_Get(ch, rec, &w);
  return (w & mask) ? 1 : 0;
}
