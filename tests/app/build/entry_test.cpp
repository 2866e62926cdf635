// Builder entry points that start from coverages: arcs cut into sorted segment files, the
// overlay re-sort, sorted label points, and the node record file.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build/bldwrk.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/srtarc.h"
#include "build/sweep.h"
#include "mobase/lun.h"
#include "mobase/scr.h"
#include "mobase/stream.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mofeat/label.h"
#include "mofeat/qiro.h"
#include "segsys/segsys.h"

namespace {

// Runs the builder's entry points on small coverages written to disk and reads the results back.
// coverage() sets the precision, writes and closes the arcs and labels, and returns a name that a
// test hands to SRTARC, SRTOVR, LABSRT or NODINI. The tests then check the records through the
// returned handle, or the node state in nodblk. The coverages share one temporary directory, so
// their names have to differ between tests. The death cases are plain functions run in a child
// process, because the checks they trigger end the command.
std::string workspace() {
  static std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/buildentryXXXXXX";
    // mkdtemp replaces the X's in place, so it needs the writable buffer of tmpl. The static
    // initializer runs once, so later calls return the same directory.
    return std::string(mkdtemp(tmpl.data()));
  }();
  return dir;
}

// Passes the precision through a session file: CPR1 is stored and the file closed, then the file
// is opened again around CRCV.
void set_precision(int32_t precision) {
  std::string file = workspace() + "/session.arg";
  SSETFIL(Fstr(file));
  SCREAT();
  const int32_t words[2] = {precision, 0};
  STGSND("CPR1", words, 2);
  SCLOSE();
  int32_t status = 0;
  SOPEN(status);
  CRCV();
  SCLOSE();
}

struct ArcIn {
  int32_t id, from, to, left, right;
  std::vector<double> xy;
};

// A complete coverage with the given arcs and label points (id, x, y).
std::string coverage(const std::string& name, int32_t precision, const std::vector<ArcIn>& arcs,
                     const std::vector<std::vector<double>>& labels = {}) {
  // Precision is session state and not an argument of ARCCRE, so it has to be set before the arc
  // file is created.
  set_precision(precision);
  std::string c = workspace() + "/" + name;
  int32_t unit = 0, status = 0;
  ARCCRE(unit, Fstr(c), 1, 1, status);
  EXPECT_EQ(status, 0);
  for (const ArcIn& a : arcs) {
    int32_t n = static_cast<int32_t>(a.xy.size() / 2);
    // Six header words, then four 32-bit words per point, since each point is two doubles. An arc
    // of 3 points takes 6 + 12 = 18 words.
    std::vector<int32_t> body(static_cast<size_t>(6 + 4 * n));
    body[0] = a.id, body[1] = a.from, body[2] = a.to, body[3] = a.left, body[4] = a.right, body[5] = n;
    std::memcpy(body.data() + 6, a.xy.data(), a.xy.size() * sizeof(double));
    int32_t head[2] = {0, 0};
    ARCWT(unit, head, body.data(), status);
    EXPECT_EQ(status, 0);
  }
  ARCCLS(unit);
  if (!labels.empty()) {
    LABCRE(unit, Fstr(c), 1, 1, status);
    int32_t number = 0;
    for (const auto& l : labels) {
      // Labels are numbered from 1 in list order; the id is a separate word, given as a double in
      // the list and cast here.
      const int32_t ipart[2] = {++number, static_cast<int32_t>(l[0])};
      const double rpart[4] = {l[1], l[2], 0, 1};
      LABWT(unit, ipart, rpart, status);
    }
    LABCLS(unit);
  }
  EXTCOV(Fstr(c), mofeat::kExtBndTic, status);
  EXPECT_EQ(status, 0);
  return c;
}

struct SegOut {
  std::vector<double> xy;  // x1, y1, x2, y2
  // Arc record number (negative when the piece is turned), arc id, from node, to node, left
  // polygon, right polygon.
  std::vector<int32_t> attr;
  int32_t attr_rec;
};

// Rewinds first, so it returns the whole file wherever the handle stood. A nonzero status ends the
// loop.
std::vector<SegOut> read_all(int32_t h) {
  std::vector<SegOut> v;
  SEGREW(h);
  for (;;) {
    // The record number is 0 on each call and the reads still advance, so 0 asks for the next
    // record.
    int32_t recno = 0, status = 0, b[kSegWords];
    SEGRD(h, recno, b, status);
    if (status != 0) break;
    SegOut s;
    s.xy.resize(4);
    std::memcpy(s.xy.data(), b + kSegAttrWords, 4 * sizeof(double));
    s.attr.assign(b, b + 6);
    s.attr_rec = b[16];
    v.push_back(s);
  }
  return v;
}

TEST(BuildSortedArcs, SegmentsInSweepOrderWithTheirArcs) {
  // Both precisions must give the same segments; the coverage name carries the precision to keep
  // the two runs apart.
  for (int32_t precision : {2, 1}) {
    std::string c = coverage("arcs" + std::to_string(precision), precision,
                             {
                                 // Upward: every piece is turned, its polygons and nodes swapped.
                                 {7, 5, 6, 3, 4, {0, 0, 0, 1, 0, 2}},
                                 // A repeated vertex gives no zero-length segment.
                                 {8, 1, 2, 9, 10, {1, 3, 2, 2, 2, 2, 3, 1}},
                                 // Nothing but one point twice: no segment at all.
                                 {9, 3, 3, 0, 0, {1, 1, 1, 1}},
                             });
    // Status starts at -1 so that the check for 0 proves SRTARC set it.
    int32_t h = 0, status = -1;
    SRTARC(Fstr(c), Fstr(c), h, kWorkWords, 100, 0, status);
    ASSERT_EQ(status, 0);
    std::vector<SegOut> s = read_all(h);
    // Arc 7 gives two pieces, arc 8 gives two because its repeated vertex is skipped, and arc 9
    // gives none.
    ASSERT_EQ(s.size(), 4u);
    // Sweep order of the first points: (1,3), (0,2), (2,2), (0,1).
    EXPECT_EQ(s[0].xy, (std::vector<double>{1, 3, 2, 2}));
    EXPECT_EQ(s[1].xy, (std::vector<double>{0, 2, 0, 1}));
    EXPECT_EQ(s[2].xy, (std::vector<double>{2, 2, 3, 1}));
    EXPECT_EQ(s[3].xy, (std::vector<double>{0, 1, 0, 0}));
    // Arc 2 (id 8) runs with the sweep: its from node on its first piece, its to node on its last.
    EXPECT_EQ(s[0].attr, (std::vector<int32_t>{2, 8, 1, 0, 9, 10}));
    // A piece has a node only at an end of its arc; 0 marks an inner vertex. This is the last
    // piece of arc 8, so only the to node, 2, is set.
    EXPECT_EQ(s[2].attr, (std::vector<int32_t>{2, 8, 0, 2, 9, 10}));
    // Arc 1 (id 7) is turned: record number negated, nodes and polygons swapped.
    EXPECT_EQ(s[1].attr, (std::vector<int32_t>{-1, 7, 6, 0, 4, 3}));
    // The arc starts at (0,0), which is the far point once the piece is turned, so its from node 5
    // stands in the to place.
    EXPECT_EQ(s[3].attr, (std::vector<int32_t>{-1, 7, 0, 5, 4, 3}));
    // The two pieces differ in their node words, so they cannot share an attribute record.
    EXPECT_NE(s[1].attr_rec, s[3].attr_rec);
    SEGCLS(h);
  }
}

TEST(BuildSortedArcs, MiddlePiecesShareOneRecordPerDirection) {
  // Five pieces that alternate down, up, down, up, down. The first and last carry nodes 1 and 2,
  // which leaves pieces 2 to 4 as middle pieces.
  std::string c = coverage("share", 2, {{4, 1, 2, 0, 0, {0, 9, 1, 8, 2, 9, 3, 8, 4, 9, 5, 8}}});
  int32_t h = 0, status = 0;
  SRTARC(Fstr(c), Fstr(c), h, kWorkWords, 10, 0, status);
  ASSERT_EQ(status, 0);
  std::vector<SegOut> s = read_all(h);
  ASSERT_EQ(s.size(), 5u);
  std::vector<int32_t> down, up, own;
  for (const SegOut& x : s) {
    // A nonzero node word marks an end piece. The others are told apart by the sign of the arc
    // record number.
    if (x.attr[2] != 0 || x.attr[3] != 0)
      own.push_back(x.attr_rec);
    else
      (x.attr[0] > 0 ? down : up).push_back(x.attr_rec);
  }
  EXPECT_EQ(own.size(), 2u);
  ASSERT_EQ(down.size(), 1u);  // pieces 3 (down)
  ASSERT_EQ(up.size(), 2u);    // pieces 2 and 4 (up, turned)
  EXPECT_EQ(up[0], up[1]);
  EXPECT_NE(up[0], down[0]);
  SEGCLS(h);
}

TEST(BuildSortedArcs, ArcsOfTheInputCoverageLoseTheirPolygons) {
  std::string in = coverage("input", 2, {{4, 1, 2, 7, 8, {0, 1, 0, 0}}});
  set_precision(2);
  std::string out = workspace() + "/output";
  int32_t status = 0;
  CCREAT(Fstr(out), status);
  ASSERT_EQ(status, 0);
  int32_t h = 0;
  SRTARC(Fstr(in), Fstr(out), h, kWorkWords, 10, 0, status);
  ASSERT_EQ(status, 0);
  std::vector<SegOut> s = read_all(h);
  ASSERT_EQ(s.size(), 1u);
  // Polygons 7 and 8 become 0 because the input and output coverages differ; with the same name
  // for both, as in the first test, they are kept. The nodes stay, and the arc already runs down,
  // so nothing is turned.
  EXPECT_EQ(s[0].attr, (std::vector<int32_t>{1, 4, 1, 2, 0, 0}));
  SEGCLS(h);
}

TEST(BuildSortedArcs, Weeding) {
  struct {
    std::vector<double> in;
    double tolerance;
    std::vector<double> out;
  } cases[] = {
      {{0, 0, 1, 1, 1, 1, 2, 0}, 0, {0, 0, 1, 1, 2, 0}},
      {{1, 1, 1, 1}, 0, {1, 1, 1, 1}},
      {{0, 0, 0.1, 0, 1, 0, 1.05, 0}, 0.2, {0, 0, 1.05, 0}},  // the last point replaces (1, 0)
      {{0, 0, 0.5, 0, 1, 0}, 0.2, {0, 0, 0.5, 0, 1, 0}},
  };
  for (auto& c : cases) {
    std::vector<double> xy = c.in;
    int32_t n = static_cast<int32_t>(xy.size() / 2);
    // ARCWED works in place and lowers n to the points kept. With tolerance 0.2, (0.1, 0) is
    // dropped as too near (0, 0), while the end point (1.05, 0) is kept at the cost of (1, 0). Two
    // equal points stay two, since both ends of an arc remain.
    ARCWED(n, 0, xy.data(), c.tolerance);
    xy.resize(static_cast<size_t>(2 * n));
    EXPECT_EQ(xy, c.out);
  }
}

TEST(BuildOverlay, ResortIntoKindThree) {
  std::string c = coverage("ovr", 2, {});
  int32_t h1 = 0, h2 = 0, status = 0;
  SEGCRE(h1, Fstr(c), 1, 1, status);  // kind 1 creates the attribute file
  SEGCRE(h2, Fstr(c), 1, 2, status);
  ASSERT_EQ(status, 0);
  const double segs[][4] = {{0, 1, 1, 0}, {5, 3, 4, 2}, {2, 3, 2, 1}};
  for (auto& s : segs) {
    int32_t g[kSegGeomWords] = {}, recno = 0;
    std::memcpy(g, s, sizeof s);
    // The four doubles fill words 0 to 7, so this is the first word after the coordinates.
    g[8] = 1;
    SEGWTG(h2, recno, g);
  }
  SEGCLS(h2);
  SEGCLS(h1);
  int32_t h3 = 0;
  SRTOVR(Fstr(c), h3, kWorkWords, 0, status);
  ASSERT_EQ(status, 0);
  std::vector<double> firsts;
  SEGREW(h3);
  for (;;) {
    int32_t recno = 0, g[kSegGeomWords];
    SEGRDG(h3, recno, g, status);
    if (status != 0) break;
    double d[4];
    std::memcpy(d, g, sizeof d);
    firsts.push_back(d[0]);
    firsts.push_back(d[1]);
  }
  // Written as (0,1), (5,3), (2,3). Larger y comes first and smaller x breaks the tie at y = 3.
  EXPECT_EQ(firsts, (std::vector<double>{2, 3, 5, 3, 0, 1}));
  SEGCLS(h3);
  Ftext<256> path;
  SEGNAM(Fstr(c), kSegCode2, path, status);
  AEXIST(path, status);
  EXPECT_NE(status, 0);  // kind 2 is gone
}

TEST(BuildLabels, SortedFromTwoCoverages) {
  std::string a = coverage("laba", 2, {}, {{1, 0, 0}, {2, 5, 5}, {3, 1, 5}});
  std::string b = coverage("labb", 2, {}, {{4, 2, 5}, {5, 0, 9}});
  int32_t unit = 0, status = -1;
  LABSRT(Fstr(a), Fstr(b), " ", unit, kWorkWords, 0, status);
  ASSERT_EQ(status, 0);
  CNTINI(1, unit);
  std::vector<int32_t> ids;
  for (;;) {
    double x, y;
    // Preset to 1, so the loop goes on only if CNTPEK clears it. CNTPEK looks at the next label
    // without taking it; CNTGET takes it.
    int32_t eof = 1;
    CNTPEK(x, y, eof);
    if (eof) break;
    int32_t id = 0;
    CNTGET(id, x, y);
    ids.push_back(id);
  }
  // Ids from the second coverage come back negated. By falling y, then rising x: 5 at (0,9), 3 at
  // (1,5), 4 at (2,5), 2 at (5,5), 1 at (0,0).
  EXPECT_EQ(ids, (std::vector<int32_t>{-5, 3, -4, 2, 1}));
  SCRGIV(unit);
  LABSRT(Fstr(workspace() + "/nolabels"), " ", " ", unit, kWorkWords, 0, status);
  // A coverage that does not exist gives status -1.
  EXPECT_EQ(status, -1);
}

TEST(BuildNodes, RecordFileCarriesTheCounter) {
  std::string c = coverage("nodes", 2, {});
  NODINI(" ", " ", Fstr(c), 5);
  int32_t n = 0;
  NODNID(3, 1, 2, n);
  NODNID(4, 1, 1, n);
  float stats[20];
  NODEND(stats);  // kind 5 saves the node records
  NODINI(" ", " ", Fstr(c), 1);
  // The counter is the next free node number, so two nodes leave it at 3, and it must survive
  // closing and reopening.
  EXPECT_EQ(nodblk.counter, 3);
  int32_t v = 0;
  NODVAL(2, v);
  EXPECT_EQ(v, 4);
  NODEND(stats);
  // Kinds 2 to 4 become 1 when coverage 1 has no node attribute table.
  NODINI(Fstr(c), " ", Fstr(c), 3);
  EXPECT_EQ(nodblk.kind, 1);
  NODEND(stats);
}

// A coverage with a node attribute table of three integer items, record k holding
// (100 k, 100 k + 1, 100 k + 2).
std::string coverage_with_nat(const std::string& name, int32_t records) {
  std::string c = coverage(name, 2, {{1, 1, 2, 0, 0, {0, 1, 0, 0}}});
  int32_t h = 0, status = 0;
  INFCAT(Fstr(c), "nat", h, status);
  EXPECT_EQ(status, 0);
  const int32_t def[mofeat::kItemDef] = {mofeat::kItemBinInt, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  // Each item is added after the last one, so a record is A, B, C of 4 bytes each, the 12 bytes
  // checked later as reclen.
  for (const char* item : {"A", "B", "C"}) INFADI(h, item, " ", " ", def, mofeat::kAddLast, status);
  for (int32_t k = 1; k <= records; ++k) {
    const int32_t rec[3] = {100 * k, 100 * k + 1, 100 * k + 2};
    INFPUT(h, k, rec, status);
  }
  INFCLS(h);
  int32_t level = 0;
  CFCEXI(Fstr(c), 4, level);
  EXPECT_EQ(level, 2);
  return c;
}

// With kind 2 the value given to NODNID is a record number in the input table, and NODEND writes
// one output record for each node that has segments.
TEST(BuildNodes, AttributeRecordsFollowTheNodes) {
  std::string in = coverage_with_nat("natin", 3);
  std::string out = coverage("natout", 2, {});
  NODINI(Fstr(in), " ", Fstr(out), 2);
  ASSERT_EQ(nodblk.kind, 2);
  int32_t n = 0;
  NODNID(2, 1, 1, n);  // node 1 from record 2
  NODNID(3, 1, 0, n);  // node 2 has no segments: it gets no number
  NODNID(1, 1, 1, n);  // node 3 from record 1
  NODMRK(1, 7);
  NODMRK(3, 9);
  NODMRK(3, 5);  // marked once only
  float stats[20];
  NODEND(stats);
  Ftext<128> dir, table;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(Fstr(out), dir, word, prefix);
  INFCOV(prefix, 4, " ", table);
  int32_t h = 0, nrec = 0, reclen = 0, status = 0;
  VIVIRU(table, dir, word, 1, h, nrec, reclen, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(nrec, 2);
  EXPECT_EQ(reclen, 12);
  int32_t rec[3];
  INFGET(h, 1, rec, status);
  // Node 1 came from record 2, which holds (200, 201, 202). The first item is replaced by the mark
  // 7 and the second by the new number 1; only the third is carried over.
  EXPECT_EQ(std::vector<int32_t>(rec, rec + 3), (std::vector<int32_t>{7, 1, 202}));
  INFGET(h, 2, rec, status);
  // Node 3 becomes number 2 because node 2 had no segments. Its mark is still 9, as the second
  // NODMRK changed nothing.
  EXPECT_EQ(std::vector<int32_t>(rec, rec + 3), (std::vector<int32_t>{9, 2, 102}));
  INFCLS(h);
}

// The node has a segment but no NODMRK call, which NODEND must refuse.
void unmarked_node() {
  // The death test matches standard error only, so standard output is sent there.
  dup2(2, 1);
  std::string in = coverage_with_nat("natunmarked", 1);
  std::string out = coverage("natunmarkedout", 2, {});
  NODINI(Fstr(in), " ", Fstr(out), 2);
  int32_t n = 0;
  NODNID(1, 1, 1, n);
  float stats[20];
  NODEND(stats);
}

void out_of_range_id() {
  dup2(2, 1);
  // 1 << 30 is 1073741824, the smallest id that is out of range. covid_encode uses the same word
  // for id 0.
  std::string c = coverage("badid", 2, {{1 << 30, 1, 2, 0, 0, {0, 1, 0, 0}}});
  int32_t h = 0, status = 0;
  SRTARC(Fstr(c), Fstr(c), h, kWorkWords, 10, 0, status);
}

void misoriented() {
  dup2(2, 1);
  std::string c = coverage("misor", 2, {});
  int32_t h1 = 0, h2 = 0, status = 0;
  SEGCRE(h1, Fstr(c), 1, 1, status);
  SEGCRE(h2, Fstr(c), 1, 2, status);
  int32_t g[kSegGeomWords] = {}, recno = 0;
  // The far point (0,1) has the larger y and so precedes the near point in sweep order, which
  // SRTOVR must reject.
  const double d[4] = {0, 0, 0, 1};
  std::memcpy(g, d, sizeof d);
  SEGWTG(h2, recno, g);
  SEGCLS(h2);
  SRTOVR(Fstr(c), h1, kWorkWords, 0, status);
}

TEST(BuildEntryDeath, Checks) {
  EXPECT_EXIT(out_of_range_id(), ::testing::ExitedWithCode(1),
              "Internal arc -ID of 1073741824 is out of range,\n\\s*absolute value should be less than 1073741824\\.");
  EXPECT_EXIT(misoriented(), ::testing::ExitedWithCode(1), "Misoriented segment \\(RDOVR\\)");
  EXPECT_EXIT(unmarked_node(), ::testing::ExitedWithCode(1), "NODE#1 is not marked\\.");
}

}  // namespace
