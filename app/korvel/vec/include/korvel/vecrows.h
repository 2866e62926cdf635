// vecrows: what the vectoriser keeps of the whole grid between its sweeps: rows of cell bits,
// and records read back last first; in memory, or in an anonymous scratch file when the grid
// does not fit in a band. Either way a row or a record reads back exactly as it was written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A scratch file that no other process can see (created exclusively, unlinked at once);
// every failure to write or read it is fatal, with the file's name and the system's reason.
class ScratchFile {
 public:
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() { close(); }
  void open();
  void close();
  bool is_open() const { return fd_ >= 0; }
  void write_at(int64_t at, const void* p, size_t n);
  // Reads n bytes at `at`; bytes beyond the end of the file read as 0.
  void read_at(int64_t at, void* p, size_t n);

 private:
  int fd_ = -1;
  std::string name_;
};

// Rows of cell bits: `rows` rows of `words` 64-bit words each; a row never written reads as 0.
// In a file the rows go through a block of consecutive rows held in memory, so that rows
// taken one after the other cost one transfer a block.
class BitRows {
 public:
  void open(int32_t rows, int32_t words, bool memory);
  void close();
  void read(int32_t r, uint64_t* w);
  void write(int32_t r, const uint64_t* w);
  // Writes what is held in memory to the file now, so that later reads write nothing.
  void flush() { write_back(); }
  int32_t words() const { return words_; }

 private:
  uint64_t* row_in_block(int32_t r);
  void write_back();
  int32_t rows_ = 0, words_ = 0;
  bool memory_ = true;
  std::vector<uint64_t> bits_;  // every row, or the block
  int32_t block_rows_ = 1, block_ = -1;
  bool dirty_ = false;
  ScratchFile file_;
};

// The values of a grid's rows, n values a row: the cells of value 0 as bits, the other cells
// that are not `nodata` as bits and their values one after the other; every other cell reads
// back as `nodata`. Rows are written once each, top row first; they read back in any order.
class ValueRows {
 public:
  void open(int32_t rows, int32_t n, int32_t nodata, bool memory);
  void close();
  void write(int32_t r, const int32_t* values);
  void read(int32_t r, int32_t* values);
  // Writes what is held in memory to the file now, so that later reads write nothing.
  void flush();
  int32_t n_ = 0, words_ = 0, nodata_ = 0;
  bool memory_ = true;
  BitRows zero_, valued_;
  std::vector<int64_t> at_;       // where the values of each row start, one more for the end
  std::vector<int32_t> pending_;  // in memory, or the values not yet in the file
  int64_t filed_ = 0;             // values in the file
  std::vector<uint64_t> bits_;
  std::vector<int32_t> spill_;  // a row's values read from the file
  ScratchFile file_;
};

// Records of 32-bit words appended one after the other and read back from the last to the
// first.
class BackRecords {
 public:
  void open(bool memory);
  void close();
  void append(const uint32_t* words, uint32_t n);
  // The record before the last one read (the last one appended first); false when none is left.
  bool previous(std::vector<uint32_t>& record);
  // Starts reading from the last record again.
  void rewind();

 private:
  void flush();
  bool memory_ = true;
  std::vector<uint32_t> words_;   // in memory, or the words not yet in the file
  int64_t filed_ = 0;             // words in the file
  int64_t read_at_ = 0;           // the word after the next record to read back
  std::vector<uint32_t> back_;    // file words back_at_ .. back_at_ + size - 1, read back
  int64_t back_at_ = 0;
  ScratchFile file_;
};
