// The external sort: stable in-memory runs of the caller's size, spilled to a scratch file
// and merged k ways (in several passes when there are many runs) into the output routine.
#include "mobase/srt.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mobase/fault.h"
#include "mobase/intr.h"
#include "units.h"

using namespace mobase_impl;

namespace {

constexpr size_t kMaxFanIn = 1024;               // runs merged at once (the read buffers share the budget)
constexpr size_t kMergeBudget = 16u << 20;       // bytes of read buffers in one merge
constexpr size_t kMaxReaderBuffer = 1u << 20;    // bytes of one run's read buffer
constexpr size_t kWriteBuffer = 1u << 20;

// A scratch file of the sort: created exclusively and unlinked at once, so that it goes away
// with its descriptor whatever happens.
struct SortFile {
  int fd = -1;
  SortFile() {
    std::string name;
    fd = create_scratch(name);
    if (fd >= 0) drop_scratch(name);
    else scratch_failed(errno);
  }
  ~SortFile() {
    if (fd >= 0) ::close(fd);
  }
  SortFile(const SortFile&) = delete;
  SortFile& operator=(const SortFile&) = delete;
};

// Sorted runs of records one after another in a file.
struct Run {
  off_t offset;   // bytes
  size_t count;   // records
};

class Writer {
 public:
  explicit Writer(int fd) : fd_(fd), buf_(kWriteBuffer) {}
  off_t offset() const { return off_ + static_cast<off_t>(len_); }
  bool put(const int32_t* rec, size_t bytes) {
    if (len_ + bytes > buf_.size() && !flush()) return false;
    if (bytes > buf_.size()) return write_all(reinterpret_cast<const char*>(rec), bytes);
    std::memcpy(buf_.data() + len_, rec, bytes);
    len_ += bytes;
    return true;
  }
  bool flush() {
    bool ok = write_all(buf_.data(), len_);
    len_ = 0;
    return ok;
  }

 private:
  bool write_all(const char* p, size_t n) {
    while (n > 0) {
      ssize_t w = fault_pwrite(fd_, p, n, off_);
      if (w < 0) {
        if (errno == EINTR) continue;
        scratch_failed(errno);
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
      off_ += w;
    }
    return true;
  }
  int fd_;
  std::vector<char> buf_;
  size_t len_ = 0;
  off_t off_ = 0;
};

// Reads one run back record by record through its own buffer.
class RunReader {
 public:
  RunReader(int fd, const Run& run, size_t reclen, size_t bufrecs)
      : fd_(fd), pos_(run.offset), left_(run.count), reclen_(reclen), buf_(bufrecs * reclen) {}
  // The current record, null once the run is used up (or a read failed).
  const int32_t* current() const { return cur_; }
  bool failed() const { return failed_; }
  void advance() {
    if (next_ < have_) {
      cur_ = buf_.data() + next_++ * reclen_;
      return;
    }
    cur_ = nullptr;
    if (left_ == 0) return;
    size_t recs = buf_.size() / reclen_;
    if (recs > left_) recs = left_;
    size_t bytes = recs * reclen_ * sizeof(int32_t);
    char* p = reinterpret_cast<char*>(buf_.data());
    size_t got = 0;
    while (got < bytes) {
      ssize_t r = ::pread(fd_, p + got, bytes - got, pos_ + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        failed_ = true;
        left_ = 0;
        return;
      }
      got += static_cast<size_t>(r);
    }
    pos_ += static_cast<off_t>(bytes);
    left_ -= recs;
    have_ = recs;
    next_ = 1;
    cur_ = buf_.data();
  }

 private:
  int fd_;
  off_t pos_;
  size_t left_;
  size_t reclen_;
  std::vector<int32_t> buf_;
  size_t have_ = 0, next_ = 0;
  const int32_t* cur_ = nullptr;
  bool failed_ = false;
};

// Stable merge sort of record pointers (insertion sort of short stretches, then merges).
void sort_records(const int32_t** a, size_t n, SrtCompare cmp, std::vector<const int32_t*>& tmp) {
  constexpr size_t kStretch = 16;
  for (size_t lo = 0; lo < n; lo += kStretch) {
    size_t hi = lo + kStretch < n ? lo + kStretch : n;
    for (size_t i = lo + 1; i < hi; ++i) {
      const int32_t* x = a[i];
      size_t j = i;
      while (j > lo && cmp(x, a[j - 1]) < 0) {
        a[j] = a[j - 1];
        --j;
      }
      a[j] = x;
    }
  }
  if (n <= kStretch) return;
  tmp.resize(n);
  const int32_t** src = a;
  const int32_t** dst = tmp.data();
  for (size_t width = kStretch; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = cmp(src[j], src[i]) < 0 ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(*a));
}

// Merges runs[first, first + k) of a file: each record goes to `sink`; false when a read failed.
template <typename Sink>
bool merge(int fd, const std::vector<Run>& runs, size_t first, size_t k, size_t reclen, SrtCompare cmp,
           Sink&& sink) {
  size_t recbytes = reclen * sizeof(int32_t);
  size_t per = kMergeBudget / k;
  if (per > kMaxReaderBuffer) per = kMaxReaderBuffer;
  size_t bufrecs = per / recbytes;
  if (bufrecs < 1) bufrecs = 1;
  std::vector<RunReader> in;
  in.reserve(k);
  for (size_t r = 0; r < k; ++r) {
    in.emplace_back(fd, runs[first + r], reclen, bufrecs);
    in.back().advance();
  }
  // Loser tree over the k runs: an exhausted run loses to every other; equal records go to the
  // earlier run, which keeps the sort stable.
  auto less = [&](size_t x, size_t y) {
    const int32_t* a = in[x].current();
    const int32_t* b = in[y].current();
    if (!a) return false;
    if (!b) return true;
    int32_t c = cmp(a, b);
    return c < 0 || (c == 0 && x < y);
  };
  std::vector<size_t> loser(k), win(2 * k);
  for (size_t r = 0; r < k; ++r) win[k + r] = r;
  for (size_t node = k - 1; node >= 1; --node) {
    size_t a = win[2 * node], b = win[2 * node + 1];
    if (less(a, b)) {
      win[node] = a;
      loser[node] = b;
    } else {
      win[node] = b;
      loser[node] = a;
    }
  }
  size_t top = k == 1 ? 0 : win[1];
  for (;;) {
    const int32_t* rec = in[top].current();
    if (!rec) break;
    if (!sink(rec)) return false;
    in[top].advance();
    for (size_t node = (top + k) / 2; node >= 1; node /= 2) {
      if (less(loser[node], top)) std::swap(loser[node], top);
    }
  }
  for (auto& r : in)
    if (r.failed()) return false;
  return true;
}

int32_t sort_all(SrtSupply supply, SrtCompare compare, SrtOutput output, size_t reclen, size_t memrecs) {
  fault_alloc();  // the work area
  std::vector<int32_t> buf;
  std::vector<const int32_t*> ptrs, tmp;
  std::vector<int32_t> held(reclen);
  bool have_held = false, ended = false;
  std::unique_ptr<SortFile> file;
  std::unique_ptr<Writer> writer;
  std::vector<Run> runs;
  size_t cap = 0;

  while (!ended) {
    // Gather one run.
    size_t count = 0;
    if (have_held) {
      if (cap == 0) {
        cap = memrecs < 1024 ? memrecs : 1024;
        buf.resize(cap * reclen);
      }
      std::memcpy(buf.data(), held.data(), reclen * sizeof(int32_t));
      count = 1;
      have_held = false;
    }
    while (count < memrecs) {
      if (count == cap) {
        cap = cap * 2 > memrecs ? memrecs : (cap ? cap * 2 : (memrecs < 1024 ? memrecs : 1024));
        buf.resize(cap * reclen);
      }
      int32_t end = 0;
      if ((count & 0xffff) == 0) BASE_CheckInterrupt();
      supply(buf.data() + count * reclen, end);
      if (end) {
        ended = true;
        break;
      }
      ++count;
    }
    if (!ended) {
      // A full buffer: the next record tells whether more runs follow.
      int32_t end = 0;
      supply(held.data(), end);
      if (end) ended = true;
      else have_held = true;
    }
    ptrs.resize(count);
    for (size_t i = 0; i < count; ++i) ptrs[i] = buf.data() + i * reclen;
    sort_records(ptrs.data(), count, compare, tmp);

    if (ended && runs.empty()) {
      // Everything fitted in memory.
      for (size_t i = 0; i < count; ++i) output(ptrs[i]);
      return 0;
    }
    if (!file) {
      file = std::make_unique<SortFile>();
      if (file->fd < 0) return -1;
      writer = std::make_unique<Writer>(file->fd);
    }
    Run run{writer->offset(), count};
    for (size_t i = 0; i < count; ++i)
      if (!writer->put(ptrs[i], reclen * sizeof(int32_t))) return -1;
    runs.push_back(run);
  }
  if (!writer->flush()) return -1;
  buf.clear();
  buf.shrink_to_fit();
  ptrs.clear();
  ptrs.shrink_to_fit();
  tmp.clear();
  tmp.shrink_to_fit();

  // Merge passes until few enough runs are left for the final merge into the output.
  size_t recbytes = reclen * sizeof(int32_t);
  while (runs.size() > kMaxFanIn) {
    auto next = std::make_unique<SortFile>();
    if (next->fd < 0) return -1;
    Writer w(next->fd);
    std::vector<Run> merged;
    for (size_t first = 0; first < runs.size(); first += kMaxFanIn) {
      size_t k = runs.size() - first < kMaxFanIn ? runs.size() - first : kMaxFanIn;
      Run run{w.offset(), 0};
      for (size_t r = 0; r < k; ++r) run.count += runs[first + r].count;
      if (!merge(file->fd, runs, first, k, reclen, compare,
                 [&](const int32_t* rec) { return w.put(rec, recbytes); }))
        return -1;
      merged.push_back(run);
    }
    if (!w.flush()) return -1;
    runs = std::move(merged);
    file = std::move(next);
  }
  bool ok = merge(file->fd, runs, 0, runs.size(), reclen, compare, [&](const int32_t* rec) {
    output(rec);
    return true;
  });
  return ok ? 0 : -1;
}

}  // namespace

void SRTFIL(SrtSupply supply, SrtCompare compare, SrtOutput output, const int32_t& reclen,
            const int32_t& memrecs, int32_t& status) {
  status = -1;
  if (!supply || !compare || !output || reclen <= 0 || memrecs <= 0) return;
  try {
    status = sort_all(supply, compare, output, static_cast<size_t>(reclen), static_cast<size_t>(memrecs));
  } catch (const std::bad_alloc&) {
    status = -1;
  }
}
