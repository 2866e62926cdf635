// Segment files: records in both precisions, deleted records, the shared attribute file, and
// the handle and table limits.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mobase/lun.h"
#include "mobase/stream.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "segsys/segsys.h"

namespace {

// Runs the segment-file routines on coverages made in a temporary directory that is created once
// per process. set_precision() leaves the precision in the session state, coverage() creates a
// coverage that picks it up, and segment() builds the records that the tests write, delete and
// read back. The tests also look into two process-wide tables: seghdl, indexed by handle minus
// 701, and sgtenv, which counts the users of an open attribute file. Tests close their handles
// because a later one expects the handle table to be empty.
std::string workspace() {
  static std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/segsysXXXXXX";
    return std::string(mkdtemp(tmpl.data()));
  }();
  return dir;
}

// Sets the session's precision for new coverages through the feature library's state block.
void set_precision(int32_t precision) {
  std::string file = workspace() + "/session.arg";
  SSETFIL(Fstr(file));
  SCREAT();
  // The precision goes out as the CPR1 block and comes back through CRCV(), so the file has to be
  // closed after writing and opened again for reading.
  const int32_t words[2] = {precision, 0};
  STGSND("CPR1", words, 2);
  SCLOSE();
  int32_t status = 0;
  SOPEN(status);
  ASSERT_EQ(status, 0);
  CRCV();
  SCLOSE();
}

std::string coverage(const std::string& name, int32_t precision) {
  set_precision(precision);
  std::string c = workspace() + "/" + name;
  int32_t status = 0;
  CCREAT(Fstr(c), status);
  EXPECT_EQ(status, 0) << c;
  int32_t type = 0;
  CTYPE(Fstr(c), type);
  EXPECT_EQ(type, precision);
  return c;
}

// Attribute words come first, then the two end points as four doubles. Attribute word k is attr *
// 10 + k, so a misplaced word shows in its value: word 3 of attribute 4 is 43. The rest stays 0,
// including word 16, which SEGWT fills in.
std::vector<int32_t> segment(int32_t attr, double x1, double y1, double x2, double y2) {
  std::vector<int32_t> b(kSegWords, 0);
  for (int32_t k = 0; k < kSegAttrWords; ++k) b[k] = attr * 10 + k;
  const double d[4] = {x1, y1, x2, y2};
  std::memcpy(b.data() + kSegAttrWords, d, sizeof d);
  return b;
}

bool file_exists(const std::string& cover, int32_t code) {
  Ftext<256> path;
  int32_t status = 0;
  SEGNAM(Fstr(cover), code, path, status);
  if (status != 0) return false;
  AEXIST(path, status);
  return status == 0;
}

TEST(SegsysFiles, RecordsInBothPrecisions) {
  for (int32_t precision : {1, 2}) {
    std::string cover = coverage("rt" + std::to_string(precision), precision);
    // Starts at -9 so that a call which leaves status alone cannot pass for success.
    int32_t h = 0, status = -9;
    SEGCRE(h, Fstr(cover), 1, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_GE(h, 701);
    EXPECT_EQ(seghdl.h[h - 701].dbl, precision == 2 ? 1 : 0);
    // One third has no exact binary form, so rounding it to float changes it, and the
    // single-precision pass can tell whether the coordinates went through 32 bits.
    const double third = 1.0 / 3.0;
    std::vector<std::vector<int32_t>> in = {segment(1, 0, 2, third, 1), segment(2, 1, 1, 2, 0), segment(3, 5, 5, 6, 4)};
    // By reference: SEGWT puts the attribute record's number into word 16 of the caller's buffer,
    // and later checks read it from there.
    for (auto& b : in) {
      int32_t recno = 0;
      SEGWT(h, recno, b.data());
      EXPECT_NE(b[16], 0);  // the attribute record was written first
    }
    int32_t n = 0;
    SEGREC(h, n);
    EXPECT_EQ(n, 3);
    // Delete the middle record: sequential reading skips it, reading it by number says so.
    SEGDLR(h, 2, status);
    EXPECT_EQ(status, 0);
    SEGDLR(h, 4, status);
    EXPECT_EQ(status, -1);
    SEGREW(h);
    std::vector<int32_t> seen;
    for (;;) {
      int32_t recno = 0;
      std::vector<int32_t> b(kSegWords, -1);
      SEGRD(h, recno, b.data(), status);
      if (status != 0) break;
      seen.push_back(recno);
      const std::vector<int32_t>& w = in[static_cast<size_t>(recno - 1)];
      for (int32_t k = 0; k < kSegAttrWords; ++k) EXPECT_EQ(b[k], w[k]);
      double d[4], e[4];
      std::memcpy(d, b.data() + kSegAttrWords, sizeof d);
      std::memcpy(e, w.data() + kSegAttrWords, sizeof e);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d[k], precision == 2 ? e[k] : static_cast<double>(static_cast<float>(e[k])));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3}));
    int32_t g[kSegGeomWords];
    SEGRGR(h, 2, g, status);
    EXPECT_EQ(status, -2);
    SEGRGR(h, 9, g, status);
    EXPECT_EQ(status, -1);
    SEGRGR(h, 3, g, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g[8], in[2][16]);
    int32_t attr[kSegAttrWords];
    SEGRDT(h, in[0][16], attr, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(attr[0], 10);
    // The geometry-only routines take and give the 9-word layout.
    SEGREW(h);
    int32_t recno = 0;
    SEGRDG(h, recno, g, status);
    EXPECT_EQ(recno, 1);
    // Record number 0 asks for a new record at the end. The deleted record 2 keeps its slot, so
    // the new one is number 4, and the count after reopening is 4, not 3.
    recno = 0;
    SEGWTG(h, recno, g);
    EXPECT_EQ(recno, 4);
    SEGCLS(h);
    EXPECT_EQ(seghdl.h[h - 701].unit, -1);
    // Opened again: the same records, with the precision checked against the file.
    SEGOPN(h, Fstr(cover), 1, 1, status);
    ASSERT_EQ(status, 0);
    SEGREC(h, n);
    EXPECT_EQ(n, 4);
    SEGCLS(h);
  }
}

TEST(SegsysFiles, AttributeFileIsShared) {
  std::string cover = coverage("share", 2);
  int32_t h1 = 0, h3 = 0, status = 0;
  SEGCRE(h1, Fstr(cover), 1, 1, status);
  ASSERT_EQ(status, 0);
  SEGCRE(h3, Fstr(cover), 1, 3, status);
  ASSERT_EQ(status, 0);
  int32_t e = seghdl.h[h1 - 701].sgt;
  EXPECT_EQ(seghdl.h[h3 - 701].sgt, e);
  EXPECT_EQ(sgtenv.e[e].count, 2);
  std::vector<int32_t> b = segment(4, 0, 1, 1, 0);
  int32_t recno = 0;
  SEGWT(h1, recno, b.data());
  int32_t attr[kSegAttrWords];
  SEGRDT(h3, b[16], attr, status);  // written through one file, read through the other
  EXPECT_EQ(status, 0);
  EXPECT_EQ(attr[3], 43);
  SEGCLS(h1);
  EXPECT_EQ(sgtenv.e[e].count, 1);
  SEGCLS(h3);
  EXPECT_EQ(sgtenv.e[e].count, 0);
  // Deleting one kind keeps the attribute file while another kind's file exists.
  EXPECT_TRUE(file_exists(cover, kSegAttrCode));
  SEGDEL(Fstr(cover), 1, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(file_exists(cover, kSegCode1));
  EXPECT_TRUE(file_exists(cover, kSegAttrCode));
  SEGDEL(Fstr(cover), 3, status);
  EXPECT_FALSE(file_exists(cover, kSegCode3));
  EXPECT_FALSE(file_exists(cover, kSegAttrCode));
}

// A record counts as deleted when its two end points coincide; one differing coordinate, x or y,
// keeps it live. Precision 2 compares doubles across all eight words, precision 1 floats in the
// first four. Records written by the other tests therefore need distinct ends.
TEST(SegsysFiles, DeletedRecordTest) {
  const double same[4] = {1, 2, 1, 2}, differ[4] = {1, 2, 1, 3};
  int32_t w[8];
  std::memcpy(w, same, sizeof same);
  EXPECT_EQ(QSEGDR(w, 2), 1);
  std::memcpy(w, differ, sizeof differ);
  EXPECT_EQ(QSEGDR(w, 2), 0);
  const float fs[4] = {1, 2, 1, 2}, fd[4] = {1, 2, 3, 2};
  std::memcpy(w, fs, sizeof fs);
  EXPECT_EQ(QSEGDR(w, 1), 1);
  std::memcpy(w, fd, sizeof fd);
  EXPECT_EQ(QSEGDR(w, 1), 0);
}

TEST(SegsysFiles, CreationFailsCleanly) {
  int32_t h = 0, status = 0;
  SEGCRE(h, Fstr(workspace() + "/nosuchcover"), 1, 1, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(h, -1);
  // Kind 2 needs the attribute file of kind 1.
  std::string cover = coverage("lonely", 1);
  SEGCRE(h, Fstr(cover), 1, 2, status);
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(file_exists(cover, kSegCode2));
  // A failed create must give its slot back. The loop covers the whole table, so a handle left
  // open by an earlier test in this process fails here too.
  for (auto& s : seghdl.h) EXPECT_EQ(s.unit, -1);
}

// Limits end the command: each case runs in a child process; its output goes to standard
// error for the death test.
void eleven_files() {
  dup2(2, 1);
  for (int i = 0; i < 4; ++i) {
    std::string cover = coverage("many" + std::to_string(i), 1);
    // Kind 1 comes first because kind 2 needs its attribute file. Exit code 3 marks a create that
    // returned an error instead of ending the command.
    for (int32_t kind = 1; kind <= 3; ++kind) {
      int32_t h = 0, status = 0;
      SEGCRE(h, Fstr(cover), 1, kind, status);
      if (status != 0) std::exit(3);
    }
  }
}

void different_access() {
  dup2(2, 1);
  std::string cover = coverage("access", 1);
  int32_t h = 0, h3 = 0, status = 0;
  SEGCRE(h, Fstr(cover), 1, 1, status);
  // Closing kind 1 releases the attribute file, so kind 3 opens it with its own access. Were kind
  // 1 still open, kind 3 would simply join it, as in AttributeFileIsShared.
  SEGCLS(h);
  SEGCRE(h3, Fstr(cover), 1, 3, status);  // the attribute file read-only
  SEGCRE(h, Fstr(cover), 1, 2, status);   // and now for writing
}

void unknown_close() {
  dup2(2, 1);
  SGTCLS(12345);
}

TEST(SegsysFilesDeath, Limits) {
  EXPECT_EXIT(eleven_files(), ::testing::ExitedWithCode(1), "No free handles\\. \\(SEGCRE\\)");
  EXPECT_EXIT(different_access(), ::testing::ExitedWithCode(1), "Attempting to open file with different access\\.");
  EXPECT_EXIT(unknown_close(), ::testing::ExitedWithCode(1), "Attempting to close unknown file \\(SGTCLS\\)");
}

}  // namespace
