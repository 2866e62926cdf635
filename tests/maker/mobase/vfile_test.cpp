// Record files: round trip, rewrites, gaps, sequential reads, and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mobase/vfile.h"

namespace {

// Gives each test a directory of its own, with helpers that read and write whole files as raw
// bytes, past the record routines, so that tests can inspect or damage what those routines wrote.
class MobaseRecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase-vf-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  static std::string bytes_of(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the caller opens it.
  static void put_bytes(const std::string& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }
  // Word i of record rec is rec * 1000 + i, so a word read back shows which record and position it
  // came from: word 7 of record 499 is 499007. This stays unique while records have at most 1000
  // words.
  static std::vector<int32_t> record(int32_t rec, int32_t n) {
    std::vector<int32_t> r(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) r[static_cast<size_t>(i)] = rec * 1000 + i;
    return r;
  }
  std::string dir;
};

TEST_F(MobaseRecordFileTest, RoundTripWithRewritesAndGaps) {
  std::string f = path("anc.vf");
  int32_t u = 0, status = -9;
  VCREAT(u, Fstr(f), 10, 2, 2, 2, 0, status);
  ASSERT_EQ(status, 0);
  ASSERT_GT(u, 0);
  // Records 1..3000 of varying length (0 to 499 words); record 3005 leaves a gap of four.
  for (int32_t r = 1; r <= 3000; ++r) {
    // Multiples of 500 give records with no words, which must still read back as present.
    auto w = record(r, r % 500);
    VWRITE(u, r, w.data(), static_cast<int32_t>(w.size()));
  }
  auto far = record(3005, 3);
  VWRITE(u, 3005, far.data(), 3);
  auto same = record(77, 77);  // record 77 rewritten at its length
  same[5] = -5;
  VWRITE(u, 77, same.data(), 77);
  auto longer = record(10, 600);  // record 10 rewritten longer
  VWRITE(u, 10, longer.data(), 600);
  auto shorter = record(400, 2);
  VWRITE(u, 400, shorter.data(), 2);
  // The count is the highest record number, gaps included, and rewrites don't raise it.
  EXPECT_EQ(VNREC(u), 3005);

  // Run on the unit being written and again on the reopened file, so both must give the same
  // records. An ASSERT that fails in here leaves only the lambda; the test itself goes on.
  auto check = [&](int32_t unit) {
    std::vector<int32_t> buf(1000);
    int32_t count = -1, st = -9;
    for (int32_t r = 1; r <= 3005; ++r) {
      VREADR(unit, r, buf.data(), 1000, count, st);
      ASSERT_EQ(st, 0) << r;
      // Stays empty for the gap, 3001 to 3004: those records read with status 0 and a count of 0.
      std::vector<int32_t> want;
      if (r == 77) want = same;
      else if (r == 10) want = longer;
      else if (r == 400) want = shorter;
      else if (r == 3005) want = far;
      else if (r <= 3000) want = record(r, r % 500);
      ASSERT_EQ(count, static_cast<int32_t>(want.size())) << r;
      ASSERT_TRUE(std::equal(want.begin(), want.end(), buf.begin())) << r;
    }
    // Numbers outside 1 to the last record give -2, as does a sequential read past the end.
    VREADR(unit, 3006, buf.data(), 1000, count, st);
    EXPECT_EQ(st, -2);
    VREADR(unit, 0, buf.data(), 1000, count, st);
    EXPECT_EQ(st, -2);
    // Sequential reads from the start, and from after the last record read.
    VREWND(unit);
    for (int32_t r = 1; r <= 3005; ++r) {
      VREAD(unit, buf.data(), 1000, count, st);
      ASSERT_EQ(st, 0) << r;
    }
    VREAD(unit, buf.data(), 1000, count, st);
    EXPECT_EQ(st, -2);
    // A direct read also moves the sequential position: after record 76, VREAD gives 77, known by
    // its 77 words and the rewritten -5.
    VREADR(unit, 76, buf.data(), 1000, count, st);
    VREAD(unit, buf.data(), 1000, count, st);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(buf[5], -5);
    // A record longer than the buffer gives only what fits, and says so.
    std::vector<int32_t> small(8, 42);
    // A guard word just past the 8 the call may fill; it must keep its value.
    small.push_back(-777);
    VREADR(unit, 499, small.data(), 8, count, st);
    EXPECT_EQ(st, -1);
    // The count is the number of words delivered, not the 499 the record holds.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(small[7], 499 * 1000 + 7);
    EXPECT_EQ(small[8], -777);
  };
  check(u);  // before the file is closed: partly still in the write buffer
  Ftext<256> name;
  MUNAME(u, name);
  EXPECT_EQ(name.str(), f);
  VCLOSE(u);

  std::string b = bytes_of(f);
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(b.substr(0, 4), "MVRF");
  int32_t version = 0;
  std::memcpy(&version, b.data() + 4, 4);
  EXPECT_EQ(version, 1);

  int32_t v = 0;
  // Mode 1 opens for reading only, mode 2 further down for writing.
  VOPEN(v, Fstr(f), 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(VNREC(v), 3005);
  check(v);
  auto ignored = record(1, 4);
  VWRITE(v, 1, ignored.data(), 4);  // read-only: no change
  // A write that got through would raise the record count to 4000; the byte comparison after the
  // close shows that the file didn't change either.
  VWRITE(v, 4000, ignored.data(), 4);
  EXPECT_EQ(VNREC(v), 3005);
  VCLOSE(v);
  EXPECT_EQ(bytes_of(f), b);

  // Opened for writing, appended to, reopened.
  VOPEN(v, Fstr(f), 2, status);
  ASSERT_EQ(status, 0);
  auto extra = record(3006, 9);
  VWRITE(v, 3006, extra.data(), 9);
  VCLOSE(v);
  VOPEN(v, Fstr(f), 1, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(VNREC(v), 3006);
  std::vector<int32_t> buf(16);
  int32_t count = 0;
  VREADR(v, 3006, buf.data(), 16, count, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(buf[8], 3006 * 1000 + 8);
  VCLOSE(v);
}

TEST_F(MobaseRecordFileTest, DamagedFilesAreRefused) {
  std::string good = path("good.vf");
  int32_t u = 0, status = 0;
  VCREAT(u, Fstr(good), 0, 0, 0, 0, 0, status);
  ASSERT_EQ(status, 0);
  auto w = record(1, 5);
  VWRITE(u, 1, w.data(), 5);
  VWRITE(u, 2, w.data(), 3);
  VCLOSE(u);
  std::string b = bytes_of(good);
  // A 16-byte file header, then for each record an 8-byte entry header and its words of 4 bytes: 5
  // words make 20, 3 make 12. The offsets in the cases below rest on this layout.
  ASSERT_EQ(b.size(), 16u + 8 + 20 + 8 + 12);

  // Takes the text by value, so each case damages a copy and b stays intact.
  auto word = [](std::string s, size_t at, int32_t v) {
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  struct C {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut", b.substr(0, 10)},
      {"wrong marker", word(b, 0, 0x12345678)},
      {"wrong version", word(b, 4, 2)},
      {"entry header cut", b.substr(0, b.size() - 16)},
      {"words cut", b.substr(0, b.size() - 4)},
      {"record number 0", word(b, 16, 0)},
      {"negative count", word(b, 20, -1)},
      {"count beyond the file", word(b, 20, 1 << 30)},
      {"record number far beyond the last", word(b, 16, 1 << 30)},
      {"text file", "just some text\nof no use\n"},
  };
  // Notes which unit the pool would give next; the same one must come after all the refused opens.
  int32_t before = 0;
  LUNGET(before);
  LUNGIV(before);
  for (const auto& c : cases) {
    std::string f = path("bad.vf");
    put_bytes(f, c.bytes);
    // Start values that differ from the expected -1, so the checks show that this open set both.
    int32_t v = 77;
    status = 0;
    VOPEN(v, Fstr(f), 1, status);
    EXPECT_EQ(status, -1) << c.what;
    EXPECT_EQ(v, -1) << c.what;
  }
  int32_t after = 0;
  LUNGET(after);
  EXPECT_EQ(after, before) << "a refused open kept a unit";
  LUNGIV(after);
  // Missing files and directories are refused too.
  int32_t v = 0;
  VOPEN(v, Fstr(path("none.vf")), 1, status);
  EXPECT_EQ(status, -1);
  VOPEN(v, Fstr(dir), 1, status);
  EXPECT_EQ(status, -1);
  VCREAT(v, Fstr(dir), 0, 0, 0, 0, 0, status);
  EXPECT_EQ(status, -1);
  // Calls on units that are not record files do nothing.
  std::vector<int32_t> buf(4);
  // Starts nonzero to show that the refused read clears the count.
  int32_t count = 5;
  // The unit was given back above, so no record file is open on it.
  VREADR(before, 1, buf.data(), 4, count, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(VNREC(before), 0);
}

TEST_F(MobaseRecordFileTest, CreateDoesNotFollowALink) {
  std::string target = path("target");
  put_bytes(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), path("link").c_str()), 0);
  int32_t u = 0, status = 0;
  VCREAT(u, Fstr(path("link")), 0, 0, 0, 0, 0, status);
  EXPECT_EQ(status, -1);
  // Creating through the link would have replaced these bytes.
  EXPECT_EQ(bytes_of(target), "precious");
}

}  // namespace
