// Dataset files on disk: bounded read maps, a bounded write buffer, hidden files being written.
#include "fstore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mobase/fault.h"
#include "store.h"
#include "trust.h"

namespace mofeat_impl {

namespace {

// One store serves both directions: bytes below flushed_ are on disk and later ones sit in buf_,
// so view and write_at must work out which side of that border they touch. Disk bytes are read
// through a map or, for scattered reads of a big file, a small block. Touched map chunks are
// counted process-wide, and reaching the budget trims the least recently used stores. Writing
// starts with create or make_writable and ends with finish, which hands over the hidden file's
// name, or close, which deletes it.
constexpr size_t kCopyChunk = 1u << 20;

bool pwrite_all(int fd, const char* p, size_t n, uint64_t off) {
  while (n > 0) {
    ssize_t k = fault_pwrite(fd, p, n, static_cast<off_t>(off));
    if (k < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so one is supplied for the failure note that
    // write_direct makes.
    if (k == 0) errno = ENOSPC;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
    off += static_cast<uint64_t>(k);
  }
  return true;
}

bool pread_all(int fd, char* p, size_t n, uint64_t off) {
  while (n > 0) {
    ssize_t k = ::pread(fd, p, n, static_cast<off_t>(off));
    if (k < 0 && errno == EINTR) continue;
    // Zero means the file ended before n bytes were read, which fails like a read error.
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
    off += static_cast<uint64_t>(k);
  }
  return true;
}

}  // namespace

bool copy_bytes(int in, uint64_t in_off, int out, uint64_t out_off, uint64_t n) {
  // The kernel copies (or shares) the bytes where it can; plain reads and writes otherwise.
  if (FaultInject(FaultKind::kWrite)) return false;
  // The kernel call advances a and b itself, so after a partial copy the fallback resumes at the
  // right place: with 2 of 5 MiB copied, it moves the last 3 MiB in 1 MiB chunks.
  loff_t a = static_cast<loff_t>(in_off), b = static_cast<loff_t>(out_off);
  uint64_t left = n;
  while (left > 0) {
    size_t step = left > (1u << 30) ? (1u << 30) : static_cast<size_t>(left);
    ssize_t k = ::copy_file_range(in, &a, out, &b, step, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    left -= static_cast<uint64_t>(k);
  }
  if (left == 0) return true;
  std::vector<char> chunk(left < kCopyChunk ? static_cast<size_t>(left) : kCopyChunk);
  uint64_t from = static_cast<uint64_t>(a), to = static_cast<uint64_t>(b);
  while (left > 0) {
    size_t step = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
    if (!pread_all(in, chunk.data(), step, from) || !pwrite_all(out, chunk.data(), step, to)) return false;
    from += step;
    to += step;
    left -= step;
  }
  return true;
}

namespace {

// Map block: the maps of the process with pages counted as resident, and their total.
struct MapBlock {
  std::vector<FileStore*> maps;
  uint64_t resident = 0;  // chunks
  uint64_t tick = 0;
};
MapBlock& maps() {
  // Never freed, so that a store destroyed during process exit can still take itself off the list.
  static MapBlock* block = new MapBlock;
  return *block;
}

void forget_map(FileStore* s) {
  auto& v = maps().maps;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == s) {
      // Order in the list has no meaning, since over_budget scans it whole; the last entry can
      // fill the gap.
      v[i] = v.back();
      v.pop_back();
      return;
    }
  }
}

// Past the budget, the least recently used maps give their pages back until half of it is
// left.
void over_budget() {
  MapBlock& m = maps();
  const uint64_t budget = FileStore::kMapBudget / FileStore::kChunk;
  // The budget is 64 chunks, so trimming goes on until fewer than 32 are counted. Stopping well
  // below the limit keeps the next few touches from trimming again.
  while (m.resident >= budget / 2) {
    FileStore* oldest = nullptr;
    for (FileStore* s : m.maps)
      if (s->resident_chunks() && (!oldest || s->last_use() < oldest->last_use())) oldest = s;
    if (!oldest) break;
    oldest->trim();
  }
}

}  // namespace

// Both move operations end here. The list of maps holds addresses, so the entry for o must be
// redirected to this store; the resident total stays as it is because the counted chunks move
// along. Afterwards o owns no descriptor, map or hidden file, and its destructor does nothing to
// them.
void FileStore::take(FileStore& o) {
  fd_ = o.fd_;
  path_ = std::move(o.path_);
  temp_ = o.temp_;
  failed_ = o.failed_;
  flushed_ = o.flushed_;
  buf_ = std::move(o.buf_);
  base_ = o.base_;
  maplen_ = o.maplen_;
  chunks_ = std::move(o.chunks_);
  touched_ = o.touched_;
  used_ = o.used_;
  run_from_ = o.run_from_;
  run_end_ = o.run_end_;
  block_ = std::move(o.block_);
  block_at_ = o.block_at_;
  o.block_.clear();
  if (base_)
    for (auto& p : maps().maps)
      if (p == &o) p = this;
  o.fd_ = -1;
  o.temp_ = false;
  o.failed_ = false;
  o.flushed_ = 0;
  o.buf_.clear();
  o.path_.clear();
  o.base_ = nullptr;
  o.maplen_ = 0;
  o.chunks_.clear();
  o.touched_ = 0;
}

// The map itself stays, so pointers into it remain valid and a later read faults the pages in
// again.
void FileStore::trim() {
  if (!base_ || touched_ == 0) return;
  ::madvise(base_, maplen_, MADV_DONTNEED);  // a shared file map: the pages stay cached
  std::fill(chunks_.begin(), chunks_.end(), 0);
  maps().resident -= touched_;
  touched_ = 0;
}

void FileStore::unmap() {
  if (!base_) return;
  // The count must leave the total before touched_ is cleared, or the budget would shrink for
  // good.
  maps().resident -= touched_;
  forget_map(this);
  ::munmap(base_, maplen_);
  base_ = nullptr;
  maplen_ = 0;
  chunks_.clear();
  chunks_.shrink_to_fit();
  touched_ = 0;
  run_from_ = run_end_ = 0;
}

bool FileStore::map(uint64_t need) {
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // A file read is mapped whole; a file being written, with room to grow.
  uint64_t len = temp_ ? std::max(2 * need, std::max(2 * maplen_, kReserve)) : flushed_;
  len = (len + page - 1) / page * page;
  // Growing may move the map, which invalidates pointers given out earlier.
  void* p = base_ ? ::mremap(base_, maplen_, len, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  if (!base_) maps().maps.push_back(this);
  base_ = static_cast<char*>(p);
  maplen_ = len;
  chunks_.resize((len / kChunk + 64) / 64, 0);
  return true;
}

void FileStore::touch(uint64_t off, size_t n) {
  MapBlock& m = maps();
  // Stamped before any trimming, so this store counts as the newest and is the last to lose its
  // pages.
  used_ = ++m.tick;
  for (uint64_t c = off / kChunk, last = (off + n - 1) / kChunk; c <= last; ++c) {
    uint64_t& word = chunks_[c / 64];
    const uint64_t bit = uint64_t{1} << (c % 64);
    if (word & bit) continue;
    if (m.resident >= kMapBudget / kChunk) over_budget();
    word |= bit;
    ++touched_;
    ++m.resident;
  }
}

int32_t FileStore::open_read(const std::string& path) {
  close();
  int fd = -1;
  uint64_t size = 0;
  const int32_t st = open_sized(path, fd, size);
  if (st != kOk) return st;
  fd_ = fd;
  path_ = path;
  // The whole file counts as on disk and the buffer stays empty, so size() is the file's size.
  flushed_ = size;
  return kOk;
}

bool FileStore::create(const std::string& dir, const std::string& stem) {
  close();
  std::string name;
  int fd = create_hidden(dir.empty() ? "." : dir, stem, name);
  if (fd < 0) return false;
  // Registered at once, so that the file is removed at process exit even if a later step fails.
  transient_add(name);
  fd_ = fd;
  path_ = name;
  temp_ = true;
  try {
    fault_alloc();
    buf_.reserve(kBuffer);
  } catch (const std::bad_alloc&) {
    close();  // removes the hidden file
    return false;
  }
  return true;
}

bool FileStore::make_writable(const std::string& dir, const std::string& stem) {
  if (temp_) return !failed_;
  FileStore copy;
  if (!copy.create(dir, stem)) return false;
  if (!copy_bytes(fd_, 0, copy.fd_, 0, flushed_)) return false;  // `copy` removes its file
  // The copy went straight to the descriptor, so the new store must be told its length before
  // appends can land at the end.
  copy.flushed_ = flushed_;
  *this = std::move(copy);
  return true;
}

const char* FileStore::view(uint64_t off, size_t n) {
  static const char kNothing = 0;
  // Comparing n with what is left after off avoids an overflow in off + n.
  if (fd_ < 0 || off > size() || n > size() - off) return nullptr;
  // An empty view succeeds with a non-null pointer, also on an empty file, which could not be
  // mapped.
  if (n == 0) return &kNothing;
  if (off >= flushed_) return buf_.data() + (off - flushed_);
  // A range that straddles the border is not contiguous anywhere until the buffer is on disk.
  if (off + n > flushed_ && !flush()) return nullptr;
  const bool in_block = !block_.empty() && off >= block_at_ && off + n <= block_at_ + block_.size();
  // A read counts as forward when it starts inside the current run or at most one chunk past its
  // end; otherwise a new run starts at off.
  const bool forward = off >= run_from_ && off <= run_end_ + kChunk;
  if (forward) {
    run_end_ = std::max(run_end_, off + n);
  } else {
    run_from_ = off;
    run_end_ = off + n;
  }
  if (in_block) return block_.data() + (off - block_at_);
  if (!forward && flushed_ > kMapBudget && n <= kBlock) return block_view(off, n);
  if ((!base_ || off + n > maplen_) && !map(off + n)) return nullptr;
  touch(off, n);
  if (forward && off > run_from_ + 2 * kBehind) {
    // Reading forward: the pages well behind are not wanted again soon.
    const uint64_t upto = (off - kBehind) / kChunk * kChunk;
    release(run_from_, upto);
    run_from_ = upto;
  }
  return base_ + off;
}

const char* FileStore::block_view(uint64_t off, size_t n) {
  // Starting on a 512-byte boundary, the block covers 4 KiB or up to the end of the request, cut
  // at the end of the file. For off 1000 and n 100 it holds bytes 512 to 4607, which also serves
  // nearby records.
  const uint64_t start = off / 512 * 512;
  const uint64_t end = std::min<uint64_t>(flushed_, std::max<uint64_t>(start + kBlock, off + n));
  block_.resize(static_cast<size_t>(end - start));
  if (!pread_all(fd_, block_.data(), block_.size(), start)) {
    block_.clear();
    return nullptr;
  }
  block_at_ = start;
  return block_.data() + (off - start);
}

void FileStore::release(uint64_t from, uint64_t to) {
  const uint64_t first = from / kChunk, last = to / kChunk;
  if (!base_ || last <= first) return;
  bool any = false;
  for (uint64_t c = first; c < last; ++c) {
    uint64_t& word = chunks_[c / 64];
    const uint64_t bit = uint64_t{1} << (c % 64);
    if (!(word & bit)) continue;
    // Only counted chunks are subtracted, so releasing a range twice leaves the totals right.
    word &= ~bit;
    --touched_;
    --maps().resident;
    any = true;
  }
  if (any) ::madvise(base_ + first * kChunk, (last - first) * kChunk, MADV_DONTNEED);
}

bool FileStore::write_direct(uint64_t off, const char* p, size_t n) {
  // The block is a private copy and would go stale under an overlapping write; the shared map sees
  // the new bytes by itself.
  if (!block_.empty() && off < block_at_ + block_.size() && off + n > block_at_) block_.clear();
  if (!pwrite_all(fd_, p, n, off)) {
    note_write_failure(path_, errno ? errno : ENOSPC);
    failed_ = true;
    return false;
  }
  return true;
}

bool FileStore::flush() {
  if (failed_ || fd_ < 0) return false;
  if (buf_.empty()) return true;
  // On failure the buffer and flushed_ stay unchanged, and failed_ blocks further writes.
  if (!write_direct(flushed_, buf_.data(), buf_.size())) return false;
  flushed_ += buf_.size();
  buf_.clear();
  return true;
}

bool FileStore::append(const void* p, size_t n) {
  if (failed_ || !temp_) return false;
  if (n == 0) return true;
  // With 1,000,000 bytes buffered, 100 000 more would pass 1,048,576, so the buffer goes out
  // first. A piece larger than the buffer always gets here too, which is why it can then be
  // written directly at flushed_.
  if (buf_.size() + n > kBuffer && !flush()) return false;
  if (n > kBuffer) {
    if (!write_direct(flushed_, static_cast<const char*>(p), n)) return false;
    flushed_ += n;
    return true;
  }
  const char* c = static_cast<const char*>(p);
  buf_.insert(buf_.end(), c, c + n);
  return true;
}

bool FileStore::append_zeros(uint64_t n) {
  static const char kZeros[4096] = {};
  while (n > 0) {
    size_t k = n < sizeof kZeros ? static_cast<size_t>(n) : sizeof kZeros;
    if (!append(kZeros, k)) return false;
    n -= k;
  }
  return true;
}

bool FileStore::append_file(const FileStore& from, uint64_t off, uint64_t n) {
  // Own buffered bytes come first in the file, so they must be out before the copy. The other
  // store is read from disk, so bytes still in its buffer are not seen.
  if (!flush() || from.fd_ < 0) return false;
  if (!copy_bytes(from.fd_, off, fd_, flushed_, n)) {
    note_write_failure(path_, errno ? errno : EIO);
    failed_ = true;
    return false;
  }
  flushed_ += n;
  return true;
}

bool FileStore::write_at(uint64_t off, const void* p, size_t n) {
  if (failed_ || !temp_ || off > size() || n > size() - off) return false;
  const char* c = static_cast<const char*>(p);
  if (off + n <= flushed_) return write_direct(off, c, n);
  if (off < flushed_) {  // partly on disk, partly in the buffer
    // With flushed_ at 100, 20 bytes at offset 90 split into 10 on disk and 10 at the start of the
    // buffer.
    size_t k = static_cast<size_t>(flushed_ - off);
    if (!write_direct(off, c, k)) return false;
    c += k;
    n -= k;
    off = flushed_;
  }
  std::memcpy(buf_.data() + (off - flushed_), c, n);
  return true;
}

bool FileStore::finish(std::string& temp) {
  bool ok = temp_ && flush();
  // Synced before the name is handed over, so that a rename never puts a file into place ahead of
  // its data.
  if (ok && fault_fsync(fd_) != 0) {
    note_write_failure(path_, errno);
    ok = false;
  }
  unmap();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  temp = path_;
  if (!ok) {
    ::unlink(path_.c_str());
    transient_forget(path_);
  }
  // From here on close no longer deletes the file; on success its name stays registered until it
  // is renamed.
  temp_ = false;
  path_.clear();
  buf_.clear();
  buf_.shrink_to_fit();
  flushed_ = 0;
  return ok;
}

void FileStore::close() {
  unmap();
  block_.clear();
  block_.shrink_to_fit();
  if (fd_ >= 0) ::close(fd_);
  // Only hidden files are deleted; a file opened for reading is left alone.
  if (temp_) {
    ::unlink(path_.c_str());
    transient_forget(path_);
  }
  fd_ = -1;
  temp_ = false;
  failed_ = false;
  flushed_ = 0;
  path_.clear();
  buf_.clear();
  buf_.shrink_to_fit();
}

}  // namespace mofeat_impl
