// Rows and records kept between the vectoriser's sweeps, in memory or in a scratch file.
#include "korvel/vecrows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "mobase/fault.h"
#include "mobase/mes.h"
#include "mobase/scr.h"

namespace {

[[noreturn]] void scratch_failed(const char* what, const std::string& name, int err) {
  const std::string text = std::string(what) + " scratch file " + name + ": " + std::strerror(err);
  fatalC(text.c_str(), -1);
}

[[noreturn]] void no_memory() { fatalC("Unable to allocate enough memory", -1); }

}  // namespace

void ScratchFile::open() {
  close();
  Ftext<256> name;
  int32_t st = 0;
  SCRNAM(name, st);
  if (st != 0) scratch_failed("Cannot create a", "in TMP", errno ? errno : EIO);
  name_ = name.str();
  // There is no O_CREAT, so the file must already exist under the name SCRNAM gave; O_NOFOLLOW
  // makes the open fail if that name is a symbolic link.
  fd_ = ::open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  // Saved before the unlink, which may overwrite errno. With the name removed at once, the data
  // lives only as long as the descriptor, even after a crash.
  const int err = errno;
  ::unlink(name_.c_str());
  if (fd_ < 0) scratch_failed("Cannot open", name_, err);
}

void ScratchFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void ScratchFile::write_at(int64_t at, const void* p, size_t n) {
  const char* b = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t k = fault_pwrite(fd_, b, n, static_cast<off_t>(at));
    if (k < 0 && errno == EINTR) continue;
    // A write of zero bytes is treated as a full disk; retrying it could loop forever.
    if (k <= 0) scratch_failed("Cannot write", name_, k < 0 ? errno : ENOSPC);
    b += k, at += k, n -= static_cast<size_t>(k);
  }
}

void ScratchFile::read_at(int64_t at, void* p, size_t n) {
  char* b = static_cast<char*>(p);
  while (n > 0) {
    const ssize_t k = ::pread(fd_, b, n, static_cast<off_t>(at));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) scratch_failed("Cannot read", name_, errno);
    if (k == 0) {
      // Past the end of the file the rest reads as zeros, so a row never written comes back clear,
      // just as in the zero-filled memory store.
      std::memset(b, 0, n);
      return;
    }
    b += k, at += k, n -= static_cast<size_t>(k);
  }
}

void BitRows::open(int32_t rows, int32_t words, bool memory) {
  close();
  rows_ = rows, words_ = words, memory_ = memory;
  if (memory_) {
    try {
      // Both factors are widened first, so the product is not computed in 32 bits.
      bits_.assign(static_cast<size_t>(rows) * static_cast<size_t>(words), 0);
    } catch (const std::bad_alloc&) {
      no_memory();
    }
  } else {
    file_.open();
  }
}

void BitRows::close() {
  // Swapping with an empty vector gives the storage back, which clear() would not.
  std::vector<uint64_t>().swap(bits_);
  file_.close();
  rows_ = words_ = 0;
}

// Rows lie end to end: with 3 words a row, row 2 starts at byte 48. The index is not checked
// against rows_.
void BitRows::read(int32_t r, uint64_t* w) {
  const size_t n = static_cast<size_t>(words_);
  if (memory_)
    std::memcpy(w, bits_.data() + static_cast<size_t>(r) * n, 8 * n);
  else
    file_.read_at(static_cast<int64_t>(r) * static_cast<int64_t>(8 * n), w, 8 * n);
}

void BitRows::write(int32_t r, const uint64_t* w) {
  const size_t n = static_cast<size_t>(words_);
  if (memory_)
    std::memcpy(bits_.data() + static_cast<size_t>(r) * n, w, 8 * n);
  else
    file_.write_at(static_cast<int64_t>(r) * static_cast<int64_t>(8 * n), w, 8 * n);
}

void BackRecords::open(bool memory) {
  close();
  memory_ = memory;
  if (!memory_) file_.open();
}

void BackRecords::close() {
  std::vector<uint32_t>().swap(words_);
  file_.close();
  // Both positions count 32-bit words, not bytes.
  filed_ = read_at_ = 0;
}

void BackRecords::flush() {
  if (memory_ || words_.empty()) return;
  file_.write_at(4 * filed_, words_.data(), 4 * words_.size());
  filed_ += static_cast<int64_t>(words_.size());
  words_.clear();
}

// The length goes after the words so that records can be read backwards: {a, b} then {c, d, e} are
// stored as a b 2 c d e 3.
void BackRecords::append(const uint32_t* words, uint32_t n) {
  try {
    words_.insert(words_.end(), words, words + n);
    words_.push_back(n);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  if (memory_)
    read_at_ = static_cast<int64_t>(words_.size());
  else if (words_.size() >= (1u << 18))
    flush();
  // Holds after a flush too: the buffer is then empty and filed_ has grown by its size.
  if (!memory_) read_at_ = filed_ + static_cast<int64_t>(words_.size());
}

void BackRecords::rewind() {
  flush();
  read_at_ = memory_ ? static_cast<int64_t>(words_.size()) : filed_;
}

bool BackRecords::previous(std::vector<uint32_t>& record) {
  // Buffered words must reach the file first, since the reads below look only there.
  flush();
  if (read_at_ <= 0) return false;
  uint32_t n = 0;
  if (memory_)
    n = words_[static_cast<size_t>(read_at_ - 1)];
  else
    file_.read_at(4 * (read_at_ - 1), &n, 4);
  // In the example of append, read_at_ 7 finds the length 3 at index 6, so the record starts at 3;
  // the next call finds 2 at index 2 and starts at 0.
  const int64_t start = read_at_ - 1 - static_cast<int64_t>(n);
  if (start < 0) fatalC("Bad scratch record (VECRWS)", -1);
  try {
    record.resize(n);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  if (memory_)
    std::copy(words_.begin() + start, words_.begin() + start + n, record.begin());
  else if (n > 0)
    file_.read_at(4 * start, record.data(), 4 * static_cast<size_t>(n));
  read_at_ = start;
  return true;
}
