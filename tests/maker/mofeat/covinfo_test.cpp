// What the coverage description counts: arcs, segments and nodes, labels, the counted files
// and their failures, edit masks, verified tolerances, region topology, the writers' refusals
// and the entry listings of annotation and routes in both file-name conventions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mofeat/cover.h"
#include "mofeat/covinfo.h"
#include "mofeat/pal.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// Builds small coverages from fixture text and checks what the mofeat calls report about them or
// store in them. Each test gets its own temporary directory, and build() parses the text and
// returns the path of the workspace it fills there. The tests append a coverage name to that path,
// call the writers or queries on it, and compare the status and output arguments with worked
// values. Those arguments mostly start at impossible values such as -9, so an output that a call
// leaves unwritten shows up as a failure.
class Covinfo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/covinfo_test.XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string build(const std::string& ws, const std::string& text) {
    zemfix::build(zemfix::parse(text, "covinfo fixture"), dir_ + "/" + ws);
    return dir_ + "/" + ws;
  }
  std::string dir_;
};

// The arcs have 3, 2 and 1 vertices, which gives 2, 1 and 0 segments. The nodes are 1, 2 and 7, so
// a highest node number of 7 cannot be confused with the count of 3 nodes.
const char* const kRoads =
    "coverage roads single\n"
    "  arc 1 from 1 to 2\n    0 0, 5 0, 10 0\n"
    "  arc 2 from 2 to 7\n    10 0, 10 10\n"
    "  arc 3 from 7 to 7\n    10 10\n"
    "  label 1 at 1 1\n  label 2 at 2 2\n"
    "end\n";

TEST_F(Covinfo, ArcAndLabelCounts) {
  const std::string cover = build("ws", kRoads) + "/roads";
  int32_t arcs = 0, segments = 0, maxnode = 0, labels = 0, st = -9;
  CNTARC(Fstr(cover), arcs, segments, maxnode, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(arcs, 3);
  EXPECT_EQ(segments, 3);  // 2 + 1 + 0
  EXPECT_EQ(maxnode, 7);
  QKCNTA(Fstr(cover), arcs, segments, st);
  EXPECT_EQ(arcs, 3);
  EXPECT_EQ(segments, 3);
  CNTLAB(Fstr(cover), labels, st);
  EXPECT_EQ(labels, 2);
  // The counts still hold 3 from the calls above, so a missing coverage must actively set arcs
  // back to 0 as well as return -1.
  CNTARC(Fstr(dir_ + "/ws/none"), arcs, segments, maxnode, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(arcs, 0);
}

TEST_F(Covinfo, CountedFilesAndTheirFailures) {
  const std::string cover = build("ws", kRoads) + "/roads";
  const double at[4] = {1, 1, 2, 2};
  int32_t st = -9;
  ANOWRT(Fstr(cover), Fstr("Streets"), 2, at, st);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(fs::exists(cover + "/streets.txt"));
  // A file cut short is refused with a message; the others count.
  ANOWRT(Fstr(cover), Fstr(" "), 1, at, st);
  ASSERT_EQ(st, 0);
  // The blank subclass written just above is stored in txt.adf, so cutting that file to 40 bytes
  // makes its count fail with -4. The streets subclass has its own file and still counts 2.
  fs::resize_file(cover + "/txt.adf", 40);
  // Failures are told apart by status: -1 for a file or subclass that is not there, -2 for a
  // malformed name such as "a b" or an unknown kind such as 9, and -4 for the shortened file. The
  // count must be 0 in each of them.
  struct Case {
    int32_t what;
    const char* sub;
    int32_t count, status;
  } cases[] = {{mofeat::kCountTic, " ", 4, 0},     {mofeat::kCountPal, " ", 0, -1},
               {mofeat::kCountLink, " ", 0, -1},   {mofeat::kCountAnno, "STREETS", 2, 0},
               {mofeat::kCountAnno, "roads", 0, -1}, {mofeat::kCountAnno, " ", 0, -4},
               {mofeat::kCountAnno, "a b", 0, -2}, {9, " ", 0, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.what) + " " + c.sub);
    int32_t count = -9;
    // Captured only to keep the refusal message out of the test output; the text itself is not
    // compared.
    testing::internal::CaptureStdout();
    CFCNT(Fstr(cover), c.what, Fstr(c.sub), count, st);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(Covinfo, WritersRefuseWhatTheyCannotStore) {
  const std::string cover = build("ws", kRoads) + "/roads";
  // The largest single-precision value is about 3.4e38, so 1e39 fits a double but cannot be
  // stored. The inverted box has its minimum corner at 5, 5 and its maximum at 1, 1.
  const double huge[2] = {1e39, 0}, inverted[4] = {5, 5, 1, 1}, fine[4] = {0, 0, 1, 1};
  int32_t st = -9;
  ANOWRT(Fstr(cover), Fstr("s"), 1, huge, st);
  EXPECT_EQ(st, -6);  // beyond a single-precision coordinate
  ANOWRT(Fstr(cover), Fstr("s"), -1, fine, st);
  EXPECT_EQ(st, -2);
  MSKWRT(Fstr(cover), 1, inverted, st);
  EXPECT_EQ(st, -2);
  LNKWRT(Fstr(dir_ + "/ws/none"), 1, fine, st);
  EXPECT_EQ(st, -1);
  // A refused write must not leave an empty or partial file behind.
  EXPECT_FALSE(fs::exists(cover + "/s.txt"));
  EXPECT_FALSE(fs::exists(cover + "/msk.adf"));
}

TEST_F(Covinfo, EditMasksAndBoundary) {
  const std::string cover = build("ws", kRoads) + "/roads";
  int32_t present = -9, st = -9;
  double area = -1, box[4];
  // Having no mask is a normal answer, with status 0 and present 0, and not an error.
  MSKGET(Fstr(cover), mofeat::kMaskEdit, present, area, box, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(present, 0);
  // Two boxes as xmin, ymin, xmax, ymax: 5 x 5 = 25 and 5 x 1 = 5, together 30. The masks reach
  // only y = 6, yet box[3] must be 10, which is as far as the arcs of the coverage reach.
  const double masks[8] = {0, 0, 5, 5, 5, 5, 10, 6};
  MSKWRT(Fstr(cover), 2, masks, st);
  ASSERT_EQ(st, 0);
  MSKGET(Fstr(cover), mofeat::kMaskEdit, present, area, box, st);
  EXPECT_EQ(present, 1);
  EXPECT_DOUBLE_EQ(area, 30);
  EXPECT_DOUBLE_EQ(box[2], 10);
  EXPECT_DOUBLE_EQ(box[3], 10);
  MSKGET(Fstr(cover), 22, present, area, box, st);
  EXPECT_EQ(st, -2);
}

TEST_F(Covinfo, VerifiedTolerances) {
  const std::string cover =
      build("ws", "coverage t double\n  arc 1\n    0 0, 1 1\n  tolerance 1 0.25\n  tolerance 4 2\nend\n") + "/t";
  const int32_t kinds[3] = {1, 4, 2};
  int32_t verified[3], st = -9;
  double values[3];
  TOLVER(Fstr(cover), 2, st);
  EXPECT_EQ(st, -1);  // not set
  TOLVER(Fstr(cover), 4, st);
  EXPECT_EQ(st, 0);
  // Results come back in the order of kinds, not in numeric order. Kind 2 was never set, and here
  // that gives value 0 and unverified with status 0, whereas TOLVER answers -1 for it.
  TOLGTV(Fstr(cover), 3, kinds, verified, values, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<int32_t>(verified, verified + 3), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{0.25, 2, 0}));
  const int32_t bad[1] = {11};
  TOLGTV(Fstr(cover), 1, bad, verified, values, st);
  EXPECT_EQ(st, -2);
}

TEST_F(Covinfo, RegionTopologyState) {
  const std::string cover = build("ws", kRoads) + "/roads";
  int32_t unit = 0, st = 0;
  for (const char* sub : {"full", "part"}) {
    PALCRE3(unit, Fstr(cover), Fstr(sub), 1, st);
    ASSERT_EQ(st, 0);
    int32_t ipart[2] = {1, 0};
    const double box[4] = {0, 0, 1, 1};
    PALWT(unit, ipart, box, st);
    PALCLS(unit);
  }
  // Only "full" gets this second file, so it reaches state 2 while "part" stays at 1 with its
  // polygons alone. The query for "FULL" shows that case does not matter.
  RXPCRE(unit, Fstr(cover), Fstr("full"), st);
  RXPCLS(unit);
  for (auto [sub, state] : {std::pair<const char*, int32_t>{"FULL", 2}, {"part", 1}, {"none", 0}, {" ", 0}}) {
    int32_t s = -9;
    RTSTAT(Fstr(cover), Fstr(sub), s);
    EXPECT_EQ(s, state) << sub;
  }
}

// Annotation and route subclasses are listed by name in either convention.
TEST_F(Covinfo, SubclassListings) {
  for (const char* names : {"NEW", "PRE70"}) {
    SCOPED_TRACE(names);
    ::setenv("ZEM_NAMES", names, 1);
    // ZEM_NAMES is set only while the workspace is built; the writes and listings below run with
    // it unset. The ratb table comes before rata so that the expected order a, b cannot come from
    // the order of creation.
    const std::string ws = build(names, std::string(kRoads) + "table roads.ratb\n  item ID 4 5 B 0\n  rows\n    1\nend\n" +
                                            "table roads.rata\n  item ID 4 5 B 0\n  rows\n    1\nend\n");
    ::unsetenv("ZEM_NAMES");
    const std::string cover = ws + "/roads";
    const double at[2] = {0, 0};
    int32_t st = 0;
    // Written out of order and with a blank name in the middle; the listing must return them
    // sorted, the blank one first as an empty string.
    for (const char* sub : {"zz", " ", "mm"}) {
      ANOWRT(Fstr(cover), Fstr(sub), 1, at, st);
      ASSERT_EQ(st, 0);
    }
    // Opens a scan for one kind, collects names until CENTRY returns a nonzero status, then closes
    // the scan. Every entry must carry the kind that was asked for.
    auto listed = [&](int32_t kind) {
      std::vector<std::string> out;
      int32_t scan = 0, s = 0, k = 0;
      COPEN(scan, Fstr(cover), kind, s);
      EXPECT_EQ(s, 0);
      char name[33];
      for (;;) {
        CENTRY(scan, Fstr(name, 32), k, s);
        if (s != 0) break;
        EXPECT_EQ(k, kind);
        out.push_back(Fstr(name, 32).str());
      }
      CCLOSE(scan);
      return out;
    };
    EXPECT_EQ(listed(mofeat::kScanAnno), (std::vector<std::string>{"", "mm", "zz"}));
    EXPECT_EQ(listed(mofeat::kScanRoutes), (std::vector<std::string>{"a", "b"}));
  }
}

}  // namespace
