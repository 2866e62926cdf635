// Hash tables of fixed-length records: a key index in memory (buckets of chained entries, each
// entry its key and where its record lies) and the records in memory up to the limit, beyond
// it in the table's scratch file.
#include "mobase/hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mobase/exit.h"
#include "mobase/fault.h"
#include "mobase/intr.h"

namespace {

constexpr int64_t kDefaultLimit = 64LL * 1024 * 1024;
constexpr uint64_t kInFile = 1ULL << 63;
constexpr uint32_t kNone = 0xffffffffU;

struct Table {
  int fd = -1;
  std::string file;
  int32_t mode = 1;
  size_t keylen = 0, reclen = 0;
  std::vector<uint32_t> head, tail;  // per bucket: first and last entry, kNone when empty
  std::vector<uint32_t> next;        // per entry: the next entry of its bucket
  std::vector<uint64_t> where;       // per entry: offset in memory, or kInFile | file offset
  std::vector<char> keys;            // per entry: its key
  std::vector<char> memory;          // records kept in memory
  int64_t limit = kDefaultLimit;
  uint64_t file_end = 0;
  uint32_t at = kNone;               // the entry the last first/next search ended on
  int32_t ordinal = 0;               // its place among the key's records, from 1
};

struct HashBlock {
  std::vector<std::unique_ptr<Table>> tables;  // handle n is tables[n - 1]
  int64_t limit = kDefaultLimit;
  bool hooked = false;
};

HashBlock& block() {
  static HashBlock b;
  return b;
}

// The files of tables still open go when the process ends.
void remove_files() {
  for (auto& t : block().tables)
    if (t && !t->file.empty()) {
      ::unlink(t->file.c_str());
      BASE_TempDrop(t->file);
    }
}

Table* table(int32_t handle) {
  HashBlock& b = block();
  if (handle < 1 || static_cast<size_t>(handle) > b.tables.size()) return nullptr;
  return b.tables[static_cast<size_t>(handle) - 1].get();
}

uint32_t bucket_of(const Table& t, const void* key) {
  // FNV-1a over the key's bytes.
  uint64_t h = 1469598103934665603ULL;
  const unsigned char* p = static_cast<const unsigned char*>(key);
  for (size_t i = 0; i < t.keylen; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return static_cast<uint32_t>(h % t.head.size());
}

bool same_key(const Table& t, uint32_t e, const void* key) {
  return std::memcmp(t.keys.data() + static_cast<size_t>(e) * t.keylen, key, t.keylen) == 0;
}

// The first entry of the key from e on (e included), kNone when none.
uint32_t find(const Table& t, uint32_t e, const void* key) {
  for (; e != kNone; e = t.next[e])
    if (same_key(t, e, key)) return e;
  return kNone;
}

bool read_record(const Table& t, uint32_t e, void* record) {
  if (!record) return true;
  const uint64_t w = t.where[e];
  if (!(w & kInFile)) {
    std::memcpy(record, t.memory.data() + w, t.reclen);
    return true;
  }
  const off_t off = static_cast<off_t>(w & ~kInFile);
  size_t done = 0;
  char* p = static_cast<char*>(record);
  while (done < t.reclen) {
    const ssize_t n = ::pread(t.fd, p + done, t.reclen - done, off + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int32_t store(Table& t, const void* key, const void* record) {
  try {
    uint64_t w = 0;
    const bool in_memory = !(t.mode & 4) && static_cast<int64_t>(t.memory.size() + t.reclen) <= t.limit;
    if (in_memory) {
      w = t.memory.size();
      const char* r = static_cast<const char*>(record);
      t.memory.insert(t.memory.end(), r, r + t.reclen);
    } else {
      size_t done = 0;
      const char* p = static_cast<const char*>(record);
      while (done < t.reclen) {
        const ssize_t n = fault_pwrite(t.fd, p + done, t.reclen - done, static_cast<off_t>(t.file_end + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += static_cast<size_t>(n);
      }
      w = kInFile | t.file_end;
      t.file_end += t.reclen;
    }
    const uint32_t e = static_cast<uint32_t>(t.next.size());
    if (e == kNone) return -1;
    const char* k = static_cast<const char*>(key);
    t.keys.insert(t.keys.end(), k, k + t.keylen);
    t.next.push_back(kNone);
    t.where.push_back(w);
    const uint32_t b = bucket_of(t, key);
    if (t.tail[b] == kNone) t.head[b] = e;
    else t.next[t.tail[b]] = e;
    t.tail[b] = e;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

int32_t prime(int32_t n) {
  if (n <= 2) return 2;
  for (int64_t c = n | 1; c <= 0x7fffffffLL; c += 2) {
    bool is_prime = true;
    for (int64_t d = 3; d * d <= c; d += 2)
      if (c % d == 0) {
        is_prime = false;
        break;
      }
    if (is_prime) return static_cast<int32_t>(c);
  }
  return 0;
}

void htlimit(int32_t unit, int64_t count) {
  HashBlock& b = block();
  if (unit <= 0 || count <= 0 || count > INT64_MAX / unit) b.limit = kDefaultLimit;
  else b.limit = static_cast<int64_t>(unit) * count;
}

int32_t htopen(const char* file, int32_t mode, int32_t keylen, int32_t reclen, int32_t entries) {
  if (!file || !*file || keylen < 1 || reclen < 0 || entries < 1 || (mode & 5) == 0) return -1;
  HashBlock& b = block();
  auto t = std::make_unique<Table>();
  // The scratch file is taken over: it must be a plain file of this user, never a link.
  t->fd = ::open(file, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (t->fd < 0 || ::fstat(t->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::ftruncate(t->fd, 0) != 0) {
    if (t->fd >= 0) ::close(t->fd);
    return -1;
  }
  t->file = file;
  t->mode = mode;
  t->keylen = static_cast<size_t>(keylen);
  t->reclen = static_cast<size_t>(reclen);
  t->limit = b.limit;
  const int32_t p = prime(entries);
  try {
    t->head.assign(static_cast<size_t>(p > 0 ? p : entries), kNone);
    t->tail.assign(t->head.size(), kNone);
  } catch (const std::bad_alloc&) {
    ::close(t->fd);
    return -1;
  }
  if (!b.hooked) {
    BASE_AtExit(&remove_files);
    b.hooked = true;
  }
  for (size_t i = 0; i < b.tables.size(); ++i)
    if (!b.tables[i]) {
      b.tables[i] = std::move(t);
      return static_cast<int32_t>(i + 1);
    }
  b.tables.push_back(std::move(t));
  return static_cast<int32_t>(b.tables.size());
}

int32_t htsearch(int32_t handle, int32_t action, const void* key, void* record) {
  Table* t = table(handle);
  if (!t || !key) return -3;
  switch (action) {
    case kHtStore:
      return record ? store(*t, key, record) : -1;
    case kHtTest:
    case kHtFirst: {
      int32_t n = 0;
      uint32_t first = kNone;
      for (uint32_t e = find(*t, t->head[bucket_of(*t, key)], key); e != kNone; e = find(*t, t->next[e], key)) {
        if (first == kNone) first = e;
        ++n;
      }
      if (action == kHtTest) return n;
      t->at = first;
      t->ordinal = 1;
      if (first == kNone) return 0;
      return read_record(*t, first, record) ? n : -1;
    }
    case kHtNext: {
      if (t->at == kNone || !same_key(*t, t->at, key)) return -2;
      const uint32_t e = find(*t, t->next[t->at], key);
      if (e == kNone) return -2;
      t->at = e;
      return read_record(*t, e, record) ? ++t->ordinal : -1;
    }
    default:
      return -3;
  }
}

void htclose(int32_t handle) {
  HashBlock& b = block();
  Table* t = table(handle);
  if (!t) return;
  ::close(t->fd);
  ::unlink(t->file.c_str());
  BASE_TempDrop(t->file);
  b.tables[static_cast<size_t>(handle) - 1].reset();
}

int32_t HSHFUN(const int32_t& selection, const void* key) {
  if (selection == 0) return 1;
  return htsearch(selection, kHtTest, key, nullptr) > 0 ? 1 : 0;
}
