// The external sort on a large input: 5 million records of 16 bytes through scratch files.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mobase/srt.h"

namespace {

// Feeds SRTFIL five million generated records and checks them as they come out, without storing
// them. supply makes each record, compare orders by key alone, and output holds each record
// against the one before and marks its sequence number as seen. The callbacks get no context, so
// the shared state big carries the findings to the test.
constexpr int32_t kRecords = 5000000;

struct BigState {
  // The shifts in supply turn 0 into 0 for good, so the seed must not be 0.
  uint64_t rng = 88172645463325252ull;
  int32_t supplied = 0;
  int64_t out = 0;
  int32_t last_key = INT32_MIN, last_seq = -1;
  bool ordered = true, stable = true, intact = true;
  std::vector<bool> seen = std::vector<bool>(kRecords);
  int32_t duplicates_seen = 0;
} big;

int32_t check_word(int32_t key, int32_t seq) {
  // The arithmetic is unsigned because it overflows: unsigned values wrap, signed overflow is
  // undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(key) * 1103515245u + static_cast<uint32_t>(seq) * 12345u + 1u);
}

void supply(int32_t* rec, int32_t& end) {
  if (big.supplied == kRecords) {
    end = 1;
    return;
  }
  big.rng ^= big.rng << 13;
  big.rng ^= big.rng >> 7;
  big.rng ^= big.rng << 17;
  // The remainder 0 to 1000002 becomes a key from -500000 to 500002.
  int32_t key = static_cast<int32_t>(big.rng % 1000003) - 500000;  // many equal keys
  int32_t seq = big.supplied++;
  rec[0] = key;
  rec[1] = seq;
  rec[2] = check_word(key, seq);
  rec[3] = ~seq;
  end = 0;
}

int32_t compare(const int32_t* a, const int32_t* b) { return a[0] < b[0] ? -1 : (a[0] > b[0] ? 1 : 0); }

void output(const int32_t* rec) {
  int32_t key = rec[0], seq = rec[1];
  if (key < big.last_key) big.ordered = false;
  if (key == big.last_key) {
    ++big.duplicates_seen;
    if (seq <= big.last_seq) big.stable = false;
  }
  if (seq < 0 || seq >= kRecords || big.seen[static_cast<size_t>(seq)] || rec[2] != check_word(key, seq) ||
      rec[3] != ~seq) {
    big.intact = false;
  } else {
    big.seen[static_cast<size_t>(seq)] = true;
  }
  big.last_key = key;
  big.last_seq = seq;
  ++big.out;
}

TEST(MobaseSortLargeTest, FiveMillionRecordsThroughScratchFilesStableChecked) {
  int32_t status = -9, reclen = 4, memrecs = 100000;  // 50 runs spilled and merged
  SRTFIL(supply, compare, output, reclen, memrecs, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(big.out, kRecords);
  EXPECT_TRUE(big.ordered);
  EXPECT_TRUE(big.stable);
  EXPECT_TRUE(big.intact);
  // At most 1000003 different keys exist, so ordered output has at least 3999997 records whose key
  // equals the one before.
  EXPECT_GT(big.duplicates_seen, 1000000);  // the keys really repeat
}

}  // namespace
