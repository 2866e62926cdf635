// Memory channels, bit sets and slot maps.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "mobase/mem.h"

namespace {

// Records are numbered from 1 and have the fixed length given to MEMCRE, here 3 words.
TEST(MobaseMemoryChannelTest, GrowthZeroGapsAndOutOfRangeReads) {
  MEMINI();
  int32_t ch = 0, status = -9;
  MEMCRE(3, ch, status);
  ASSERT_EQ(status, 0);
  ASSERT_GT(ch, 0);
  EXPECT_EQ(MEMLEN(ch), 3);
  EXPECT_EQ(MEMCNT(ch), 0);
  int32_t rec[3] = {7, 8, 9}, got[3] = {-1, -1, -1};
  MEMGET(ch, 1, got, status);
  EXPECT_EQ(status, -1);  // nothing put yet
  // Put far beyond the end: the channel grows, the records in between read as zero.
  MEMPUT(ch, 100000, rec, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(MEMCNT(ch), 100000);
  MEMGET(ch, 100000, got, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got[0], 7);
  EXPECT_EQ(got[2], 9);
  MEMGET(ch, 50000, got, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 0);
  // Valid numbers run from 1 to the count, so 0, -1 and 100001 lie just outside at both ends.
  for (int32_t bad : {0, -1, 100001}) {
    status = 0;
    MEMGET(ch, bad, got, status);
    EXPECT_EQ(status, -1) << bad;
  }
  MEMPUT(ch, 0, rec, status);
  EXPECT_EQ(status, -1);
  // Records put one after another, read back.
  for (int32_t r = 1; r <= 1000; ++r) {
    int32_t w[3] = {r, -r, r * 2};
    MEMPUT(ch, r, w, status);
    ASSERT_EQ(status, 0);
  }
  // Reading starts only after all the puts, so a put that spilled into a neighbouring record would
  // show. The three words differ by sign and factor, which also reveals words out of place.
  for (int32_t r = 1; r <= 1000; ++r) {
    MEMGET(ch, r, got, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(got[1], -r);
    ASSERT_EQ(got[2], r * 2);
  }
  // After deletion the count and the length read as 0, while a get reports -1.
  MEMDEL(ch);
  MEMGET(ch, 1, got, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(MEMCNT(ch), 0);
  EXPECT_EQ(MEMLEN(ch), 0);
}

// Two channels of different record lengths are open together, so both use record 1 without
// disturbing each other.
TEST(MobaseMemoryChannelTest, ChannelsAreSeparateAndNumbersReused) {
  int32_t a = 0, b = 0, status = 0;
  MEMCRE(1, a, status);
  MEMCRE(2, b, status);
  ASSERT_NE(a, b);
  int32_t one = 5, two[2] = {6, 7}, got[2] = {0, 0};
  MEMPUT(a, 1, &one, status);
  MEMPUT(b, 1, two, status);
  MEMGET(a, 1, got, status);
  EXPECT_EQ(got[0], 5);
  MEMGET(b, 1, got, status);
  EXPECT_EQ(got[1], 7);
  MEMDEL(a);
  int32_t c = 0;
  // The freed number is handed out again, with a new record length of 4 and a count of 0; nothing
  // of the old channel's record remains.
  MEMCRE(4, c, status);
  EXPECT_EQ(c, a);
  EXPECT_EQ(MEMCNT(c), 0);
  MEMDEL(b);
  MEMDEL(c);
  int32_t bad = 0;
  // A record length of 0 is refused.
  MEMCRE(0, bad, status);
  EXPECT_EQ(status, -1);
  MEMPUT(9999, 1, two, status);
  EXPECT_EQ(status, -1);
}

// Bits are numbered from 1, which lets BITNXT use 0 for "no further bit" and BITMAX use 0 for an
// empty set.
TEST(MobaseBitSetTest, SetTestNextClearCopy) {
  int32_t s = 0, t = 0, status = -1;
  BITCRE(s, status);
  ASSERT_EQ(status, 0);
  BITCRE(t, status);
  ASSERT_EQ(status, 0);
  // The values crowd around 64, where an error of one at a word boundary would show, and 1000 and
  // 70000 make the set grow.
  const int32_t bits[] = {1, 63, 64, 65, 128, 1000, 70000};
  for (int32_t b : bits) BITSET(s, b, 1);
  EXPECT_EQ(BITMAX(s), 70000);
  for (int32_t b : bits) EXPECT_EQ(BITTST(s, b), 1) << b;
  // The neighbours of set bits must be clear, and asking far past the end answers 0 instead of
  // failing.
  for (int32_t b : {2, 62, 66, 999, 1001, 69999, 70001, 5000000}) EXPECT_EQ(BITTST(s, b), 0) << b;
  // Walk the set bits.
  std::vector<int32_t> seen;
  int32_t n = 0;
  // BITNXT includes its starting bit, so the walk goes on from n + 1; starting from n again would
  // find the same bit for ever.
  for (BITNXT(s, 1, n); n; BITNXT(s, n + 1, n)) seen.push_back(n);
  EXPECT_EQ(seen, std::vector<int32_t>(std::begin(bits), std::end(bits)));
  // A start below the first bit counts as a start at bit 1.
  BITNXT(s, 0, n);
  EXPECT_EQ(n, 1);
  BITNXT(s, 70001, n);
  EXPECT_EQ(n, 0);
  BITSET(s, 64, 0);
  EXPECT_EQ(BITTST(s, 64), 0);
  // Bit 64 was just cleared, so a search starting there moves on to 65.
  BITNXT(s, 64, n);
  EXPECT_EQ(n, 65);
  BITSET(s, 9000000, 0);  // clearing far beyond the end changes nothing
  EXPECT_EQ(BITMAX(s), 70000);
  // The source comes first and the target second.
  BITCPY(s, t);
  EXPECT_EQ(BITTST(t, 70000), 1);
  EXPECT_EQ(BITMAX(t), 70000);
  // BITCLR empties the set but leaves it open; BITCLS below ends it, after which setting a bit has
  // no effect.
  BITCLR(s);
  EXPECT_EQ(BITTST(s, 1), 0);
  EXPECT_EQ(BITMAX(s), 0);
  BITNXT(s, 1, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(BITTST(t, 1), 1);  // the copy is its own
  BITCLS(s);
  EXPECT_EQ(BITTST(s, 1), 0);
  BITSET(s, 1, 1);  // a closed set takes nothing
  EXPECT_EQ(BITTST(s, 1), 0);
  BITCLS(t);
}

// Each word holds 32 slots and a bit that is on marks a used slot. LOWMAP finds the lowest free
// slot, NXTMAP the first used slot from a start onwards; both give 0 when there is none.
TEST(MobaseSlotMapTest, WordBoundaries) {
  // All bits on would mean that every slot is used, so finding slot 1 free proves that INIMAP
  // cleared the map.
  std::vector<int32_t> map(3, -1);
  INIMAP(map.data(), 3);
  int32_t slot = -1;
  LOWMAP(map.data(), 3, slot);
  EXPECT_EQ(slot, 1);
  // Using slots 1 to 32 turns on all the bits of the first word, which reads as -1 in a signed
  // word, and leaves the second untouched.
  for (int32_t s = 1; s <= 32; ++s) SETMAP(map.data(), s, 1);
  EXPECT_EQ(map[0], -1);
  EXPECT_EQ(map[1], 0);
  LOWMAP(map.data(), 3, slot);
  EXPECT_EQ(slot, 33);
  // Slot 33 is the lowest bit of the second word, hence the value 1.
  SETMAP(map.data(), 33, 1);
  EXPECT_EQ(map[1], 1);
  LOWMAP(map.data(), 3, slot);
  EXPECT_EQ(slot, 34);
  SETMAP(map.data(), 32, 0);
  LOWMAP(map.data(), 3, slot);
  EXPECT_EQ(slot, 32);
  // Slot 32 is free again, so the search passes over it to 33. From 31 it returns 31 itself, as
  // the start is included.
  NXTMAP(map.data(), 3, 32, slot);
  EXPECT_EQ(slot, 33);
  NXTMAP(map.data(), 3, 31, slot);
  EXPECT_EQ(slot, 31);
  NXTMAP(map.data(), 3, 34, slot);
  EXPECT_EQ(slot, 0);
  NXTMAP(map.data(), 3, 0, slot);
  EXPECT_EQ(slot, 1);
  NXTMAP(map.data(), 3, 97, slot);  // beyond the map
  EXPECT_EQ(slot, 0);
  // 96 is the last slot of three words, so the search must cross the rest of the second word and
  // reach the top bit of the third.
  SETMAP(map.data(), 96, 1);
  NXTMAP(map.data(), 3, 34, slot);
  EXPECT_EQ(slot, 96);
}

TEST(MobaseSlotMapTest, FullMapOf4992Slots) {
  // 156 words give 4992 slots; a guard word after the map must stay untouched.
  std::vector<int32_t> map(157, 0x5a5a5a5a);
  INIMAP(map.data(), 156);
  EXPECT_EQ(map[156], 0x5a5a5a5a);
  // LOWMAP only finds a slot and does not take it; without the SETMAP each round would return slot
  // 1.
  for (int32_t i = 1; i <= 4992; ++i) {
    int32_t slot = 0;
    LOWMAP(map.data(), 156, slot);
    ASSERT_EQ(slot, i);
    SETMAP(map.data(), slot, 1);
  }
  int32_t slot = -1;
  LOWMAP(map.data(), 156, slot);
  EXPECT_EQ(slot, 0);  // the 4993rd finds no room
  EXPECT_EQ(map[156], 0x5a5a5a5a);
  NXTMAP(map.data(), 156, 4992, slot);
  EXPECT_EQ(slot, 4992);
  // Free some slots: the lowest is reused first, the walk skips free slots.
  for (int32_t s : {4992, 2500, 33, 32}) SETMAP(map.data(), s, 0);
  LOWMAP(map.data(), 156, slot);
  EXPECT_EQ(slot, 32);
  // 32 and 33 are both free now, so the first used slot from 32 on is 34.
  NXTMAP(map.data(), 156, 32, slot);
  EXPECT_EQ(slot, 34);
  NXTMAP(map.data(), 156, 4991, slot);
  EXPECT_EQ(slot, 4991);
  NXTMAP(map.data(), 156, 4992, slot);
  EXPECT_EQ(slot, 0);
}

// Compares the map with an ordered set that serves as a plain model of the used slots.
TEST(MobaseSlotMapTest, AgainstASetUnderRandomUse) {
  // 1024 words give 32768 slots, more than the 20000 steps can use, so the map never fills up.
  std::vector<int32_t> map(1024);
  INIMAP(map.data(), 1024);
  std::set<int32_t> used;
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    // About two steps in three take a slot and the others free one, so the map grows while holes
    // keep appearing.
    if (used.empty() || rng() % 3) {
      int32_t slot = 0;
      LOWMAP(map.data(), 1024, slot);
      // Counts up from 1 through the model to find the lowest free slot without using the map.
      int32_t want = 1;
      while (used.count(want)) ++want;
      ASSERT_EQ(slot, want);
      SETMAP(map.data(), slot, 1);
      used.insert(slot);
    } else {
      auto it = used.begin();
      std::advance(it, rng() % used.size());
      SETMAP(map.data(), *it, 0);
      used.erase(it);
    }
  }
  std::vector<int32_t> walk;
  int32_t s = 0;
  // The walk must list the used slots in ascending order, which is the order the set keeps, so the
  // two compare directly.
  for (NXTMAP(map.data(), 1024, 1, s); s; NXTMAP(map.data(), 1024, s + 1, s)) walk.push_back(s);
  EXPECT_EQ(walk, std::vector<int32_t>(used.begin(), used.end()));
}

}  // namespace
