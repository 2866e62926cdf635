// mobase hash tables: records under repeated keys in the order stored, the memory limit with
// the records beyond it in the scratch file, the file removed at close; primes; membership of
// a key in a selection; scratch names and free space.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/path.h"
#include "mobase/hash.h"
#include "mobase/space.h"

namespace {

// Gives the name of a file that already exists and is empty. The caller must unlink it or open a
// table on it, since htclose removes the table's file.
std::string scratch() {
  char n[512];
  EXPECT_EQ(scrnamC(n, sizeof n), 0);
  return n;
}

using base::exists;

// Repeats the key inside the stored data, so a fetched record shows which key it was stored under.
struct Rec {
  char key[8];
  int32_t value;
};

TEST(HashTable, KeysWithSeveralRecordsInTheOrderStored) {
  for (int32_t mode : {1, 5}) {
    SCOPED_TRACE(mode);
    const std::string f = scratch();
    const int32_t h = htopen(f.c_str(), mode, 8, sizeof(int32_t), 10);
    ASSERT_GT(h, 0);
    // The initialisers zero the other seven bytes, which belong to the 8-byte key too.
    const char a[8] = {'a'}, b[8] = {'b'}, c[8] = {'c'};
    for (int32_t v : {1, 2, 3}) EXPECT_EQ(htsearch(h, kHtStore, a, &v), 0);
    int32_t v = 9;
    EXPECT_EQ(htsearch(h, kHtStore, b, &v), 0);
    EXPECT_EQ(htsearch(h, kHtTest, a, nullptr), 3);
    EXPECT_EQ(htsearch(h, kHtTest, c, nullptr), 0);
    int32_t got = 0;
    // kHtFirst returns how many records the key has, here 3, while kHtNext returns the position of
    // the record it delivers: 2, then 3, then -2 once they run out.
    EXPECT_EQ(htsearch(h, kHtFirst, a, &got), 3);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(htsearch(h, kHtNext, a, &got), 2);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(htsearch(h, kHtNext, a, &got), 3);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(htsearch(h, kHtNext, a, &got), -2);
    EXPECT_EQ(htsearch(h, kHtFirst, c, &got), 0);
    EXPECT_EQ(htsearch(h, kHtNext, c, &got), -2);
    EXPECT_EQ(htsearch(h, kHtFirst, b, &got), 1);
    EXPECT_EQ(got, 9);
    // Stepping on with another key than the one positioned on finds nothing.
    EXPECT_EQ(htsearch(h, kHtNext, a, &got), -2);
    // An operation code that does not exist and a handle that is not open both give -3, distinct
    // from the -2 of an exhausted key.
    EXPECT_EQ(htsearch(h, 3, a, &got), -3);
    EXPECT_EQ(htsearch(h + 50, kHtTest, a, &got), -3);
    EXPECT_TRUE(exists(f));
    htclose(h);
    EXPECT_FALSE(exists(f));
  }
}

// The same records come back whether they are held in memory or mostly in the file.
TEST(HashTable, RecordsBeyondTheLimitGoToTheFile) {
  for (int64_t limit : {0LL, 1LL, 100LL}) {
    SCOPED_TRACE(limit);
    // The two values multiply to the memory budget in bytes: 31 * 100 allows 3100.
    htlimit(31, limit);
    const std::string f = scratch();
    const int32_t h = htopen(f.c_str(), 1, 8, sizeof(Rec), 1250);
    ASSERT_GT(h, 0);
    // Each of the 1000 keys gets five records, key 37 holding 37, 1037, 2037, 3037 and 4037. The
    // 5000 records exceed the 1250 given to htopen, which is therefore no upper bound.
    for (int32_t i = 0; i < 5000; ++i) {
      // Zeroed because snprintf stops at the terminator, yet all 8 key bytes count.
      Rec r{};
      std::snprintf(r.key, sizeof r.key, "%d", i % 1000);
      r.value = i;
      ASSERT_EQ(htsearch(h, kHtStore, r.key, &r), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    if (limit == 0) {
      EXPECT_EQ(st.st_size, 0) << "the default limit holds them all in memory";
    } else if (limit == 100) {
      // With 12-byte records, 3100 / 12 keeps 258 in memory, so 4742 records or 56904 bytes are in
      // the file. Under this limit key 37 has its first record in memory and the other four on
      // disk.
      EXPECT_EQ(st.st_size, static_cast<off_t>((5000 - 3100 / sizeof(Rec)) * sizeof(Rec)));
    }
    for (int32_t k = 0; k < 1000; k += 37) {
      char key[8] = {};
      std::snprintf(key, sizeof key, "%d", k);
      Rec r{};
      ASSERT_EQ(htsearch(h, kHtFirst, key, &r), 5);
      for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(r.value, k + 1000 * n);
        EXPECT_EQ(std::strcmp(r.key, key), 0);
        const int32_t s = htsearch(h, kHtNext, key, &r);
        EXPECT_EQ(s, n < 4 ? n + 2 : -2);
      }
    }
    htclose(h);
    EXPECT_FALSE(exists(f));
  }
  // The limit outlives the table, so the default is put back for later tests.
  htlimit(0, 0);
}

TEST(HashTable, RefusesWhatItCannotUse) {
  EXPECT_EQ(htopen("/nonexistent/x", 1, 8, 8, 10), -1);
  const std::string f = scratch();
  EXPECT_EQ(htopen(f.c_str(), 1, 0, 8, 10), -1);
  EXPECT_EQ(htopen(f.c_str(), 1, 8, 8, 0), -1);
  EXPECT_EQ(htopen(f.c_str(), 2, 8, 8, 10), -1);
  // The link's target exists, so the refusal comes from the link itself.
  const std::string link = f + ".link";
  ASSERT_EQ(::symlink(f.c_str(), link.c_str()), 0);
  EXPECT_EQ(htopen(link.c_str(), 1, 8, 8, 10), -1) << "a link is never taken over";
  ::unlink(link.c_str());
  ::unlink(f.c_str());
  htclose(-4);
  htclose(9999);
}

TEST(HashTable, PrimesAndSelections) {
  const struct {
    // The smallest prime not below n, and 2 for anything lower. The last case is the largest
    // int32_t, itself prime.
    int32_t n, p;
  } cases[] = {{-5, 2}, {0, 2}, {2, 2}, {3, 3}, {4, 5}, {1250, 1259}, {7919, 7919}, {7920, 7927},
               {2147483629, 2147483629}, {2147483630, 2147483647}};
  for (auto c : cases) EXPECT_EQ(prime(c.n), c.p) << c.n;
  const std::string f = scratch();
  // A data length of 0 makes a table of keys alone, and a double fills the 8-byte key.
  const int32_t sel = htopen(f.c_str(), 1, 8, 0, 16);
  ASSERT_GT(sel, 0);
  const double in = 17.0, out = 18.0;
  char none = 0;
  EXPECT_EQ(htsearch(sel, kHtStore, &in, &none), 0);
  EXPECT_EQ(HSHFUN(sel, &in), 1);
  EXPECT_EQ(HSHFUN(sel, &out), 0);
  // Handle 0 stands for no selection, so every key counts as a member.
  const int32_t all = 0;
  EXPECT_EQ(HSHFUN(all, &out), 1);
  htclose(sel);
}

TEST(ScratchAndSpace, NamesAndFreeKilobytes) {
  char small[4];
  // A buffer too short for the name is left as an empty string.
  EXPECT_EQ(scrnamC(small, sizeof small), -1);
  EXPECT_STREQ(small, "");
  const std::string f = scratch();
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ::unlink(f.c_str());
  const int64_t kb = kbavailable("/tmp");
  EXPECT_GT(kb, 0);
  // 64 bits: more than 2 GiB free is counted whole (this machine has far more).
  EXPECT_GT(kb * 1024, int64_t{1} << 31);
  EXPECT_EQ(kbavailable("/nonexistent/dir"), -1);
  EXPECT_EQ(kbavailable(""), -1);
}

}  // namespace
