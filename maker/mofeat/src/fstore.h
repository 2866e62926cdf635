// mofeat internals: a dataset file on disk, read through a memory map whose resident pages
// stay within a budget and written through a bounded buffer, so that neither grows with the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mofeat_impl {

// Read maps: a file is mapped whole (read-only, shared), so that reads cost no copy and no heap.
// The pages that reads bring in are counted for the whole process in chunks; past a budget,
// the least recently used files give theirs back (the data stays in the system's cache), so
// that resident memory stays bounded whatever the files' sizes. A file read forward gives back
// the pages behind its reader as it goes, which leaves the budget to files read at random. A
// file bigger than the budget that is read at random is read a block at a time instead, into
// a small buffer (mapping pages for one record and giving them back costs more).
class FileStore {
 public:
  static constexpr size_t kBuffer = 1u << 20;         // bytes of the write buffer
  static constexpr uint64_t kChunk = 1u << 20;        // resident pages are counted in chunks
  static constexpr uint64_t kMapBudget = 64u << 20;   // resident bytes of all maps together
  static constexpr uint64_t kReserve = 64u << 20;     // least map of a file being written
  static constexpr uint64_t kBehind = 2u << 20;       // pages kept behind a forward reader
  static constexpr size_t kBlock = 4u << 10;          // bytes of a block read at random

  FileStore() = default;
  ~FileStore() { close(); }
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;
  FileStore(FileStore&& o) noexcept { take(o); }
  FileStore& operator=(FileStore&& o) noexcept {
    if (this != &o) {
      close();
      take(o);
    }
    return *this;
  }

  // Opens an existing regular file for reading. kOk, kMissing or kCorrupt (unreadable).
  int32_t open_read(const std::string& path);
  // Creates a new hidden file ".<stem>.<random>" in `dir` for writing; it is removed at the
  // end of the process unless it is renamed into place (commit_file) before.
  bool create(const std::string& dir, const std::string& stem);
  // Continues on a hidden copy (as `create`) of the file open for reading.
  bool make_writable(const std::string& dir, const std::string& stem);

  bool is_open() const { return fd_ >= 0; }
  bool is_temp() const { return temp_; }
  bool failed() const { return failed_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  uint64_t size() const { return flushed_ + buf_.size(); }

  // n bytes at `off`, valid until the next call on the store; null when they lie outside the
  // file or cannot be read.
  const char* view(uint64_t off, size_t n);

  // Writes at the end, through the buffer. False once a write failed.
  bool append(const void* p, size_t n);
  bool append_zeros(uint64_t n);
  // Appends n bytes of another open file from `off` (copied by the kernel where it can).
  bool append_file(const FileStore& from, uint64_t off, uint64_t n);
  // Rewrites bytes inside the file (off + n <= size()).
  bool write_at(uint64_t off, const void* p, size_t n);
  bool flush();

  // Flushes, syncs and closes a file being written; gives its name (still removed at the end
  // of the process until it is renamed into place).
  bool finish(std::string& temp);
  // Closes; a file being written that was not finished is removed.
  void close();
  // Gives back the pages of the map (their chunks no longer count).
  void trim();
  uint64_t last_use() const { return used_; }
  uint64_t resident_chunks() const { return touched_; }

 private:
  void take(FileStore& o);
  void unmap();
  bool map(uint64_t need);
  void touch(uint64_t off, size_t n);
  void release(uint64_t from, uint64_t to);
  const char* block_view(uint64_t off, size_t n);
  bool write_direct(uint64_t off, const char* p, size_t n);

  int fd_ = -1;
  std::string path_;
  bool temp_ = false;  // a file this store writes (hidden, removed unless finished)
  bool failed_ = false;
  uint64_t flushed_ = 0;  // bytes on disk; the buffer holds the bytes after them
  std::vector<char> buf_;
  char* base_ = nullptr;  // the map
  uint64_t maplen_ = 0;
  std::vector<uint64_t> chunks_;  // bit per chunk of the map: counted as resident
  uint64_t touched_ = 0;          // chunks counted
  uint64_t used_ = 0;             // when the map was used last
  uint64_t run_from_ = 0, run_end_ = 0;  // the stretch read forward last
  std::vector<char> block_;              // a block read at random
  uint64_t block_at_ = 0;
};
// Copies n bytes between two open files; false when a read or write fails.
bool copy_bytes(int in, uint64_t in_off, int out, uint64_t out_off, uint64_t n);

}  // namespace mofeat_impl
