// What the vectoriser keeps of the whole grid between its sweeps reads back as written, in
// memory and in a scratch file alike: rows of bits in any order, rewritten in place, and the
// value rows (0, NODATA and other values) in any order.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "korvel/vecrows.h"

namespace {

constexpr int32_t kNodata = -2147483647;

// Both stores get the same writes and are checked against a plain vector model that starts at
// zero, so a row read before its first write must come back as all zeros.
TEST(KorvelVecRows, BitRowsReadBackInAnyOrder) {
  std::mt19937 rng(3);
  for (int32_t words : {1, 3, 700}) {
    const int32_t rows = 1000;
    BitRows mem, file;
    mem.open(rows, words, true);
    file.open(rows, words, false);
    std::vector<std::vector<uint64_t>> want(static_cast<size_t>(rows), std::vector<uint64_t>(static_cast<size_t>(words), 0));
    std::vector<uint64_t> got(static_cast<size_t>(words));
    for (int32_t step = 0; step < 4000; ++step) {
      // Sweeps down and up, and jumps.
      const int32_t r = step < 1000 ? step : step < 2000 ? 1999 - step : static_cast<int32_t>(rng() % rows);
      // About one step in three writes nothing, leaving some rows unwritten through both sweeps.
      if (rng() % 3 != 0) {
        for (uint64_t& w : want[static_cast<size_t>(r)]) w = static_cast<uint64_t>(rng()) << 32 | rng();
        mem.write(r, want[static_cast<size_t>(r)].data());
        file.write(r, want[static_cast<size_t>(r)].data());
      }
      // The row read is drawn apart from the row written, so reads fall between writes all over
      // the store.
      const int32_t q = static_cast<int32_t>(rng() % rows);
      for (BitRows* b : {&mem, &file}) {
        b->read(q, got.data());
        ASSERT_EQ(got, want[static_cast<size_t>(q)]) << "words " << words << " step " << step << " row " << q;
      }
    }
  }
}

TEST(KorvelVecRows, ValueRowsReadBackInAnyOrder) {
  std::mt19937 rng(4);
  for (int32_t n : {1, 64, 65, 1002}) {
    const int32_t rows = 300;
    ValueRows mem, file;
    mem.open(rows, n, kNodata, true);
    file.open(rows, n, kNodata, false);
    std::vector<std::vector<int32_t>> want(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
      std::vector<int32_t>& v = want[static_cast<size_t>(r)];
      v.resize(static_cast<size_t>(n));
      const uint32_t kind = rng() % 4;  // all NODATA, all 0, mixed, dense values
      for (int32_t& x : v) {
        const uint32_t p = rng() % 8;
        // In a mixed row p of 0 to 3 gives NODATA, 4 or 5 gives 0, and 6 or 7 a random value.
        x = kind == 0 ? kNodata : kind == 1 ? 0 : kind == 2 ? (p < 4 ? kNodata : p < 6 ? 0 : static_cast<int32_t>(rng()) - 1000)
                                                             : static_cast<int32_t>(rng());
        // Keeps a dense row free of NODATA even if the generator happens to draw that value.
        if (x == kNodata && kind == 3) x = 1;
      }
      mem.write(r, v.data());
      file.write(r, v.data());
    }
    std::vector<int32_t> got(static_cast<size_t>(n));
    for (int32_t step = 0; step < 2 * rows; ++step) {
      // The first 300 steps read rows 299 down to 0, against the order of writing; the other 300
      // jump at random.
      const int32_t r = step < rows ? rows - 1 - step : static_cast<int32_t>(rng() % rows);
      for (ValueRows* b : {&mem, &file}) {
        b->read(r, got.data());
        ASSERT_EQ(got, want[static_cast<size_t>(r)]) << "n " << n << " row " << r;
      }
    }
  }
}

TEST(KorvelVecRows, RecordsReadBackLastFirst) {
  for (bool memory : {true, false}) {
    BackRecords b;
    b.open(memory);
    for (uint32_t k = 0; k < 100000; ++k) {
      // Record k holds k % 5 copies of k: 7 gives {7, 7}, and multiples of 5 give an empty record.
      std::vector<uint32_t> rec(k % 5, k);
      b.append(rec.data(), static_cast<uint32_t>(rec.size()));
    }
    for (int round = 0; round < 2; ++round) {
      std::vector<uint32_t> rec;
      for (uint32_t k = 100000; k-- > 0;) {
        // An empty record must still return true with rec emptied, which tells it apart from the
        // end of the records.
        ASSERT_TRUE(b.previous(rec));
        ASSERT_EQ(rec, std::vector<uint32_t>(k % 5, k));
      }
      EXPECT_FALSE(b.previous(rec));
      // Goes back to the last record, so the second round must see the same sequence again.
      b.rewind();
    }
  }
}

}  // namespace
