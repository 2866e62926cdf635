// Rows and records kept between the vectoriser's sweeps, in memory or in a scratch file.
#include "korvel/vecrows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "korvel/vecbits.h"
#include "korvel/vecpipe.h"
#include "mobase/fault.h"
#include "mobase/mes.h"
#include "mobase/scr.h"

namespace {

// Keeps what one sweep writes until a later sweep reads it, either in vectors or in a scratch
// file, as the memory argument of each open chooses. Bit rows have a fixed width and are reached
// in any order, in a file through one loaded block at a time. Value rows are built on two such bit
// sets, for zeros and for kept values, plus one packed list of the kept values. Back records form
// a list read from its last record to its first. Buffered data must reach the file before it is
// read from there, so the reading methods flush first. Failed file calls and failed allocations
// end in vec_fatal.
[[noreturn]] void scratch_failed(const char* what, const std::string& name, int err) {
  const std::string text = std::string(what) + " scratch file " + name + ": " + std::strerror(err);
  vec_fatal(text.c_str());
}

// The set bits of x (without a library call where the processor's own count is not assumed).
inline int32_t bit_count(uint64_t x) {
  // Counts are summed in place in pairs, then in fours, then in bytes, and the multiplication adds
  // all bytes into the top one. For x = 0xff the steps give 0xaa, 0x44 and 8.
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int32_t>((x * 0x0101010101010101ull) >> 56);
}

// 64 values of v from p (a fixed count, which the compiler stores several at a time).
inline void fill64(int32_t* p, int32_t v) {
  for (int32_t i = 0; i < 64; ++i) p[i] = v;
}

[[noreturn]] void no_memory() { vec_fatal("Unable to allocate enough memory"); }

}  // namespace

// The name is removed as soon as the file is open, so the data lives only as long as the
// descriptor and goes with it, even if the process dies.
void ScratchFile::open() {
  close();
  PathText name;
  int32_t st = 0;
  SCRNAM(name, st);
  if (st != 0) scratch_failed("Cannot create a", "in TMP", errno ? errno : EIO);
  name_ = name.str();
  fd_ = ::open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  // Saved here because unlink may overwrite errno before the failed open is reported.
  const int err = errno;
  ::unlink(name_.c_str());
  if (fd_ < 0) scratch_failed("Cannot open", name_, err);
}

void ScratchFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. A result of
// 0 is reported as a full disk, as errno says nothing then.
void ScratchFile::write_at(int64_t at, const void* p, size_t n) {
  const char* b = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t k = fault_pwrite(fd_, b, n, static_cast<off_t>(at));
    if (k < 0 && errno == EINTR) continue;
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
    // Past the end of the file the rest reads as zeros. Bit rows rely on this: a block is loaded
    // before its first write, when the file may not reach that far.
    if (k == 0) {
      std::memset(b, 0, n);
      return;
    }
    b += k, at += k, n -= static_cast<size_t>(k);
  }
}

void BitRows::open(int32_t rows, int32_t words, bool memory) {
  close();
  rows_ = rows, words_ = words, memory_ = memory;
  // A block of some 256 KB in a file.
  const int64_t row_bytes = 8 * static_cast<int64_t>(std::max(words, 1));
  // With 157 words a row takes 1256 bytes, so a block holds 262144 / 1256 = 208 rows. The clamp
  // keeps at least one row, however wide, so the divisions by block_rows_ stay valid.
  block_rows_ = memory ? rows : static_cast<int32_t>(std::clamp<int64_t>((int64_t{1} << 18) / row_bytes, 1, std::max(rows, 1)));
  try {
    bits_.assign(static_cast<size_t>(std::max(block_rows_, 0)) * static_cast<size_t>(words), 0);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  if (!memory_) file_.open();
}

// Changed rows still in the block are dropped, not written. Swapping with an empty vector gives
// the memory back, which clear() would not.
void BitRows::close() {
  std::vector<uint64_t>().swap(bits_);
  file_.close();
  rows_ = words_ = 0;
  block_ = -1;
  dirty_ = false;
}

void BitRows::write_back() {
  if (!dirty_) return;
  const int64_t first = static_cast<int64_t>(block_) * block_rows_;
  const int64_t n = std::min<int64_t>(block_rows_, rows_ - first);
  file_.write_at(first * 8 * words_, bits_.data(), static_cast<size_t>(n * 8 * words_));
  dirty_ = false;
}

// The pointer holds only until another block is loaded. With 208 rows to a block, row 500 is row
// 84 of block 2, which starts at row 416.
uint64_t* BitRows::row_in_block(int32_t r) {
  const size_t n = static_cast<size_t>(words_);
  if (memory_) return bits_.data() + static_cast<size_t>(r) * n;
  const int32_t b = r / block_rows_;
  if (b != block_) {
    // The old block must go out before the read below overwrites its buffer.
    write_back();
    const int64_t first = static_cast<int64_t>(b) * block_rows_;
    const int64_t k = std::min<int64_t>(block_rows_, rows_ - first);
    file_.read_at(first * 8 * words_, bits_.data(), static_cast<size_t>(k * 8 * words_));
    block_ = b;
  }
  return bits_.data() + static_cast<size_t>(r % block_rows_) * n;
}

void BitRows::read(int32_t r, uint64_t* w) {
  if (r < 0 || r >= rows_) vec_fatal("Bad scratch row (VECRWS)");
  std::memcpy(w, row_in_block(r), 8 * static_cast<size_t>(words_));
}

void BitRows::write(int32_t r, const uint64_t* w) {
  if (r < 0 || r >= rows_) vec_fatal("Bad scratch row (VECRWS)");
  std::memcpy(row_in_block(r), w, 8 * static_cast<size_t>(words_));
  // Set after row_in_block, which may write back the previous block and clear the flag.
  if (!memory_) dirty_ = true;
}

void ValueRows::open(int32_t rows, int32_t n, int32_t nodata, bool memory) {
  close();
  n_ = n, words_ = (n + 63) / 64, nodata_ = nodata, memory_ = memory;
  zero_.open(rows, words_, memory);
  valued_.open(rows, words_, memory);
  try {
    // at_[r] is the place of row r's first kept value in the whole list, and -1 marks a place not
    // yet known. Since only at_[0] is set here, row r can be written only after row r - 1.
    at_.assign(static_cast<size_t>(rows) + 1, -1);
    bits_.assign(2 * static_cast<size_t>(words_), 0);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  at_[0] = 0;
  if (!memory_) file_.open();
}

void ValueRows::close() {
  zero_.close();
  valued_.close();
  std::vector<int64_t>().swap(at_);
  std::vector<int32_t>().swap(pending_);
  std::vector<int32_t>().swap(spill_);
  file_.close();
  filed_ = 0;
}

void ValueRows::flush() {
  zero_.flush();
  valued_.flush();
  if (memory_ || pending_.empty()) return;
  file_.write_at(4 * filed_, pending_.data(), 4 * pending_.size());
  filed_ += static_cast<int64_t>(pending_.size());
  pending_.clear();
}

void ValueRows::write(int32_t r, const int32_t* values) {
  if (r < 0 || static_cast<size_t>(r) + 1 >= at_.size() || at_[r] < 0) vec_fatal("Bad scratch row (VECRWS)");
  // bits_ is working space shared by read and write, so the two must not run at once on one
  // object.
  uint64_t* zero = bits_.data();
  uint64_t* valued = zero + words_;
  // Both kinds of cell in one look at the values: a byte for each value, bit 0 for 0 and
  // bit 1 for a value kept, gathered eight at a time.
  const int32_t nodata = nodata_;
  for (int32_t w = 0; w < words_; ++w) {
    const int32_t c0 = 64 * w, k = std::min(64, n_ - c0);
    uint8_t f[64];
    if (k == 64 && vbits::same64(values + c0)) {
      const int32_t x = values[c0];
      zero[w] = x == 0 ? ~uint64_t{0} : 0;
      valued[w] = x != 0 && x != nodata ? ~uint64_t{0} : 0;
      continue;
    }
    if (k == 64) {
      for (int32_t i = 0; i < 64; ++i) {
        const int32_t x = values[c0 + i];
        f[i] = static_cast<uint8_t>((x == 0) | (x != 0 && x != nodata) << 1);
      }
    } else {
      for (int32_t i = 0; i < 64; ++i) {
        // Columns past the row's end count as NODATA, so they never add a kept value.
        const int32_t x = i < k ? values[c0 + i] : nodata;
        f[i] = static_cast<uint8_t>((x == 0) | (x != 0 && x != nodata) << 1);
      }
    }
    uint64_t z = 0, v = 0;
    for (int32_t j = 0; j < 8; ++j) {
      uint64_t y;
      std::memcpy(&y, f + 8 * j, 8);
      // The product moves bit 0 of byte i to bit 56 + i: bytes 0 and 3 set give 9. Cell order
      // relies on f[0] being the low byte of y, as on a little-endian processor.
      z |= (((y & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56) << (8 * j);
      v |= ((((y >> 1) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56) << (8 * j);
    }
    zero[w] = z, valued[w] = v;
  }
  int64_t count = 0;
  try {
    for (int32_t w = 0; w < words_; ++w)
      for (uint64_t x = valued[w]; x; x &= x - 1) {
        pending_.push_back(values[64 * w + std::countr_zero(x)]);
        ++count;
      }
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  zero_.write(r, zero);
  valued_.write(r, valued);
  // A row starting at 100 with 7 kept values makes the next start at 107.
  at_[r + 1] = at_[r] + count;
  if (!memory_ && pending_.size() >= (1u << 18)) flush();
}

void ValueRows::read(int32_t r, int32_t* values) {
  if (r < 0 || static_cast<size_t>(r) + 1 >= at_.size() || at_[r + 1] < 0) vec_fatal("Bad scratch row (VECRWS)");
  uint64_t* zero = bits_.data();
  uint64_t* valued = zero + words_;
  zero_.read(r, zero);
  valued_.read(r, valued);
  for (int32_t w = 0; w < words_; ++w) {
    const int32_t c0 = 64 * w, k = std::min(64, n_ - c0);
    const uint64_t z = zero[w];
    // The word's cells take the more common of 0 and NODATA, then the others theirs.
    const uint64_t in = k == 64 ? ~uint64_t{0} : (uint64_t{1} << k) - 1;
    // With 40 zeros of 64, the word is filled with 0 and the other 24 cells get NODATA; a tie
    // fills with NODATA. Kept values also hold NODATA until the last loop.
    const bool zeros = bit_count(z & in) * 2 > k;
    const int32_t most = zeros ? 0 : nodata_, rest = zeros ? nodata_ : 0;
    if (k == 64)
      fill64(values + c0, most);
    else
      std::fill_n(values + c0, k, most);
    for (uint64_t x = (zeros ? ~z : z) & in; x; x &= x - 1) values[c0 + std::countr_zero(x)] = rest;
  }
  const int64_t count = at_[r + 1] - at_[r];
  if (count == 0) return;
  const int32_t* from = nullptr;
  if (memory_) {
    from = pending_.data() + at_[r];
  } else {
    // The row's values may still be in pending_, wholly or in part.
    flush();
    try {
      spill_.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
      no_memory();
    }
    file_.read_at(4 * at_[r], spill_.data(), 4 * static_cast<size_t>(count));
    from = spill_.data();
  }
  int64_t i = 0;
  for (int32_t w = 0; w < words_; ++w)
    for (uint64_t x = valued[w]; x; x &= x - 1) {
      const int32_t c = w * 64 + std::countr_zero(x);
      if (c < n_ && i < count) values[c] = from[i];
      ++i;
    }
  // The bits and the offsets must agree on the number of kept values.
  if (i != count) vec_fatal("Bad scratch row (VECRWS)");
}

void BackRecords::open(bool memory) {
  close();
  memory_ = memory;
  if (!memory_) file_.open();
}

void BackRecords::close() {
  std::vector<uint32_t>().swap(words_);
  std::vector<uint32_t>().swap(back_);
  file_.close();
  filed_ = read_at_ = back_at_ = 0;
}

void BackRecords::flush() {
  if (memory_ || words_.empty()) return;
  file_.write_at(4 * filed_, words_.data(), 4 * words_.size());
  filed_ += static_cast<int64_t>(words_.size());
  words_.clear();
}

void BackRecords::append(const uint32_t* words, uint32_t n) {
  try {
    words_.insert(words_.end(), words, words + n);
    // The length follows its words, so a reader can start at the end. Records {7, 8, 9} and {5}
    // are stored as 7 8 9 3 5 1.
    words_.push_back(n);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  if (memory_)
    read_at_ = static_cast<int64_t>(words_.size());
  else if (words_.size() >= (1u << 18))
    flush();
  if (!memory_) read_at_ = filed_ + static_cast<int64_t>(words_.size());
}

void BackRecords::rewind() {
  flush();
  read_at_ = memory_ ? static_cast<int64_t>(words_.size()) : filed_;
}

bool BackRecords::previous(std::vector<uint32_t>& record) {
  flush();
  if (read_at_ <= 0) return false;
  // In a file: the words before read_at_ come through a block read backwards, some 256 KB
  // at a time.
  auto words_at = [&](int64_t at, int64_t n) -> const uint32_t* {
    if (memory_) return words_.data() + at;
    const int64_t end = at + n;
    if (at < back_at_ || end > back_at_ + static_cast<int64_t>(back_.size())) {
      // A one-word read ending at 300000 loads from 234464, leaving the words before it ready for
      // the next calls. A record longer than the block is loaded whole, from its own start.
      const int64_t from = std::max<int64_t>(0, std::min(at, end - (int64_t{1} << 16)));
      try {
        back_.resize(static_cast<size_t>(end - from));
      } catch (const std::bad_alloc&) {
        no_memory();
      }
      file_.read_at(4 * from, back_.data(), 4 * back_.size());
      back_at_ = from;
    }
    return back_.data() + (at - back_at_);
  };
  // Copied at once, since the next words_at call may refill the buffer.
  const uint32_t n = *words_at(read_at_ - 1, 1);
  // In the six-word example, read_at_ goes from 6 to 4 and then to 0, where the next call returns
  // false.
  const int64_t start = read_at_ - 1 - static_cast<int64_t>(n);
  if (start < 0) vec_fatal("Bad scratch record (VECRWS)");
  try {
    record.resize(n);
  } catch (const std::bad_alloc&) {
    no_memory();
  }
  if (n > 0) {
    const uint32_t* w = words_at(start, n);
    std::copy(w, w + n, record.begin());
  }
  read_at_ = start;
  return true;
}
