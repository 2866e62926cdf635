// qex: QEX file units and the line cache shared by all QEX files.
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kKUnits = 24, kKSlots = 24, kBlocks = 4096, kBlockWidth = 32;
constexpr int32_t kRoutines = 35, kRoutineName = 24;

// One bit per cache block, blocks 1..4096; scans go a 64-bit word at a time.
class BlockMap {
 public:
  bool test(int32_t b) const { return (w_[word(b)] >> (b & 63)) & 1; }
  void set(int32_t b) { w_[word(b)] |= uint64_t{1} << (b & 63); }
  void reset(int32_t b) { w_[word(b)] &= ~(uint64_t{1} << (b & 63)); }
  void clear() { w_.fill(0); }
  // The first set bit after `after` (0: from the first block), 0 when none.
  int32_t next(int32_t after) const {
    int32_t b = after + 1;
    if (b < 1) b = 1;
    while (b <= kMaxBlock) {
      uint64_t bits = w_[word(b)] >> (b & 63);
      if (bits != 0) {
        int32_t found = b + std::countr_zero(bits);
        return found <= kMaxBlock ? found : 0;
      }
      b = (b | 63) + 1;
    }
    return 0;
  }

 private:
  static constexpr int32_t kMaxBlock = 4096;
  static size_t word(int32_t b) { return static_cast<size_t>(b) >> 6; }
  std::array<uint64_t, kMaxBlock / 64 + 1> w_{};
};

struct KUnit {
  int32_t next = 0;  // next line number, 0 = closed
  int32_t slot = 0;
  int32_t start_cursor = 0, end_cursor = 0;  // blocks of the line last read
};

struct KSlot {
  Ftext<128> name;   // the resolved name, exactly as the file system names it
  int32_t lines = 0;
  int32_t date = 0;  // STATF's date word
  int32_t enc = 0;   // encoding type
  int32_t users = 0;
  int32_t parent = 0;  // slot of the unit it was opened from, 0 = none
  int32_t age = 0;     // reads since it was last used
  int32_t routines = 0;
  BlockMap starts, ends;  // a line starts / ends in block b
  struct Routine {
    char name[kRoutineName];
    int32_t line;
  };
  std::array<Routine, kRoutines> index{};
};

struct KFile {
  int32_t caching_off = 0;  // 0: caching on
  std::array<KUnit, kKUnits> unit{};
  std::array<KSlot, kKSlots> slot{};
  BlockMap used;  // block b holds a line
  std::array<char, static_cast<size_t>(kBlocks) * kBlockWidth> cache{};
};
// The QEX file units and the line cache.
extern KFile kfile_block;

void KOPEN(int32_t& unit, const int32_t& parent, Fstr name, int32_t& enc, int32_t& status);
void KREAD(const int32_t& unit, Fstr field, int32_t& length, int32_t& status);
void KSKIP(const int32_t& unit, const int32_t& n, int32_t& status);
void KLOC(const int32_t& unit, Fstr label, int32_t& line);
void KREWND(const int32_t& unit);
void KCLOSE(const int32_t& unit);
void KREMOV(const int32_t& slot);
void KFLSDR(Fstr name, int32_t& date, int32_t& status);

// Opens a QEX file as the new current input level; status 0 or -1.
void SRCFIL(Fstr name, Fstr args, int32_t& status);
// Base slot 59.
void QEXFIL(Fstr name, Fstr args, int32_t& status);

}  // namespace qex
