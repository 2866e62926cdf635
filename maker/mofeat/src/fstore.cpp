// Dataset files on disk: bounded read maps, a bounded write buffer, hidden files being written.
#include "fstore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store.h"

namespace mofeat_impl {

namespace {

constexpr size_t kCopyChunk = 1u << 20;

bool pwrite_all(int fd, const char* p, size_t n, uint64_t off) {
  while (n > 0) {
    ssize_t k = ::pwrite(fd, p, n, static_cast<off_t>(off));
    if (k < 0 && errno == EINTR) continue;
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

void FileStore::take(FileStore& o) {
  fd_ = o.fd_;
  path_ = std::move(o.path_);
  temp_ = o.temp_;
  failed_ = o.failed_;
  flushed_ = o.flushed_;
  buf_ = std::move(o.buf_);
  for (int i = 0; i < kWindows; ++i) {
    win_[i] = o.win_[i];
    o.win_[i] = Window{};
  }
  tick_ = o.tick_;
  o.fd_ = -1;
  o.temp_ = false;
  o.failed_ = false;
  o.flushed_ = 0;
  o.buf_.clear();
  o.path_.clear();
}

void FileStore::unmap_all() {
  for (auto& w : win_) {
    if (w.base) ::munmap(w.base, w.len);
    w = Window{};
  }
}

int32_t FileStore::open_read(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kMissing : kCorrupt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kCorrupt;
  }
  fd_ = fd;
  path_ = path;
  flushed_ = static_cast<uint64_t>(st.st_size);
  return kOk;
}

bool FileStore::create(const std::string& dir, const std::string& stem) {
  close();
  std::string name;
  int fd = create_hidden(dir.empty() ? "." : dir, stem, name);
  if (fd < 0) return false;
  transient_add(name);
  fd_ = fd;
  path_ = name;
  temp_ = true;
  buf_.reserve(kBuffer);
  return true;
}

bool FileStore::make_writable(const std::string& dir, const std::string& stem) {
  if (temp_) return !failed_;
  FileStore copy;
  if (!copy.create(dir, stem)) return false;
  if (!copy_bytes(fd_, 0, copy.fd_, 0, flushed_)) return false;  // `copy` removes its file
  copy.flushed_ = flushed_;
  *this = std::move(copy);
  return true;
}

const char* FileStore::view(uint64_t off, size_t n) {
  static const char kNothing = 0;
  if (fd_ < 0 || off > size() || n > size() - off) return nullptr;
  if (n == 0) return &kNothing;
  if (off >= flushed_) return buf_.data() + (off - flushed_);
  if (off + n > flushed_ && !flush()) return nullptr;
  Window* w = nullptr;
  for (auto& c : win_) {
    if (c.base && off >= c.start && off + n <= c.start + c.len) {
      w = &c;
      break;
    }
  }
  if (!w) {
    w = &win_[0];
    for (auto& c : win_) {
      if (!c.base) {
        w = &c;
        break;
      }
      if (c.used < w->used) w = &c;
    }
    if (w->base) ::munmap(w->base, w->len);
    *w = Window{};
    uint64_t start = off / kWindow * kWindow;
    uint64_t end = (off + n + kWindow - 1) / kWindow * kWindow;
    void* p = ::mmap(nullptr, end - start, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(start));
    if (p == MAP_FAILED) return nullptr;
    w->base = static_cast<char*>(p);
    w->start = start;
    w->len = end - start;
  }
  w->used = ++tick_;
  return w->base + (off - w->start);
}

bool FileStore::read(uint64_t off, void* out, size_t n) {
  const char* p = view(off, n);
  if (!p) return false;
  if (n) std::memcpy(out, p, n);
  return true;
}

bool FileStore::write_direct(uint64_t off, const char* p, size_t n) {
  if (!pwrite_all(fd_, p, n, off)) {
    failed_ = true;
    return false;
  }
  return true;
}

bool FileStore::flush() {
  if (failed_ || fd_ < 0) return false;
  if (buf_.empty()) return true;
  if (!write_direct(flushed_, buf_.data(), buf_.size())) return false;
  flushed_ += buf_.size();
  buf_.clear();
  return true;
}

bool FileStore::append(const void* p, size_t n) {
  if (failed_ || !temp_) return false;
  if (n == 0) return true;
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
  if (!flush() || from.fd_ < 0) return false;
  if (!copy_bytes(from.fd_, off, fd_, flushed_, n)) {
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
  bool ok = temp_ && flush() && ::fsync(fd_) == 0;
  unmap_all();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  temp = path_;
  if (!ok) {
    ::unlink(path_.c_str());
    transient_forget(path_);
  }
  temp_ = false;
  path_.clear();
  buf_.clear();
  buf_.shrink_to_fit();
  flushed_ = 0;
  return ok;
}

void FileStore::close() {
  unmap_all();
  if (fd_ >= 0) ::close(fd_);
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
