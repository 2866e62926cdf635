// Coverages: feature files round trip, names and conventions, completion and replacement,
// the temporary ARC file, deletion and scans.
#include "mofeat/cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/label.h"
#include "mofeat/pal.h"
#include "mofeat/qiro.h"
#include "mofeat/tic.h"
#include "mofeat/tol.h"
#include "workspace.h"

namespace {

using namespace mofeat;

// An arc record for n vertices.
std::vector<int32_t> arc_rec(int32_t number, const std::vector<double>& xy) {
  // xy holds x and y in turn, so two entries make one vertex.
  int32_t n = static_cast<int32_t>(xy.size() / 2);
  // A record is an array of 32-bit words: kArcHead words of head, then the coordinates as doubles
  // of two words each.
  std::vector<int32_t> r(static_cast<size_t>(arc_words(n)), 0);
  r[kArcNumber] = number;
  // The other fields are derived from the number, so that a swapped field or record shows up: arc
  // 1 gets user id 10, nodes 101 and 201, and right polygon 2.
  r[kArcUserId] = number * 10;
  r[kArcFrom] = number + 100;
  r[kArcTo] = number + 200;
  r[kArcLeft] = 1;
  r[kArcRight] = number + 1;
  r[kArcCount] = n;
  // The coordinates start at a word offset that need not suit a double, hence memcpy. The test for
  // empty keeps a possibly null data() away from it.
  if (!xy.empty()) std::memcpy(r.data() + kArcHead, xy.data(), xy.size() * sizeof(double));
  return r;
}

// The reverse of arc_rec for the coordinates. The length comes from the count in the record and
// not from the buffer, so whatever lies behind the last vertex is not compared.
std::vector<double> vertices(const int32_t* rec) {
  std::vector<double> xy(static_cast<size_t>(rec[kArcCount]) * 2);
  if (!xy.empty()) std::memcpy(xy.data(), rec + kArcHead, xy.size() * sizeof(double));
  return xy;
}

// Gives the value expected after a trip through a file: precision 2 keeps the double, otherwise it
// passes through a float. In single, 0.1 comes back as about 0.1000000015, so an exact comparison
// has to be made against this result.
double as_kept(double v, int32_t precision) {
  return precision == 2 ? v : static_cast<double>(static_cast<float>(v));
}

// Writes a coverage with the given arcs and completes it.
void make_lines(const std::string& cover, const std::vector<std::vector<double>>& arcs) {
  // ASSERT_EQ returns from the enclosing function, which therefore has to be void; it does not end
  // the test that called this helper.
  int32_t unit = 0, st = 1;
  ARCCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  for (size_t i = 0; i < arcs.size(); ++i) {
    auto r = arc_rec(static_cast<int32_t>(i) + 1, arcs[i]);
    // Record numbers count from 1, so index 0 is written as record 1.
    ARCWTR(unit, static_cast<int32_t>(i) + 1, r.data(), st);
    ASSERT_EQ(st, 0);
  }
  ARCCLS(unit);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);
}

// Gives -1 when the arcs cannot be opened. A real count cannot be negative, so tests also use this
// to show that a coverage has no arcs to read.
int32_t arc_count(const std::string& cover) {
  int32_t unit = 0, st = 1, n = -1;
  ARCOPN(unit, Fstr(cover), 1, 1, st);
  if (st != 0) return -1;
  ARCREC(unit, n);
  ARCCLS(unit);
  return n;
}

class CoverPrecision : public Workspace, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    Workspace::SetUp();
    set_precision(GetParam());
  }
  void TearDown() override {
    // The precision is put back so that the double run does not carry over into tests that set
    // none.
    set_precision(1);
    Workspace::TearDown();
  }
};

TEST_P(CoverPrecision, EveryFeatureFileRoundTrips) {
  const int32_t p = GetParam();
  const std::string cover = at("Roads");  // the coverage's own name is lower-cased
  int32_t st = 1, unit = 0;

  // Arcs: one without vertices, one of 5000 vertices, a short one; values that a single
  // cannot hold exactly.
  std::vector<std::vector<double>> arcs{{}, {}, {0.1, 0.2, 1234567.891, 7654321.123}};
  for (int i = 0; i < 5000; ++i) {
    arcs[1].push_back(i * 0.1);
    arcs[1].push_back(std::sin(i) * 1000.3);
  }
  ARCCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  for (size_t i = 0; i < arcs.size(); ++i) {
    auto r = arc_rec(0, arcs[i]);
    int32_t head[2] = {0, 0};
    // ARCWT takes the first two words apart from the rest of the record and assigns the number
    // itself: head[0] goes in as 0 and comes back as 1, 2 and 3.
    ARCWT(unit, head, r.data() + 2, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(head[0], static_cast<int32_t>(i) + 1);
  }
  ARCCLS(unit);

  // While it is being built nothing stands under its name, yet every call finds it.
  EXPECT_FALSE(exists("roads"));
  int32_t type = 0;
  CTYPE(Fstr(cover), type);
  EXPECT_EQ(type, p);

  LABCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  int32_t li[kLabInt] = {1, 11};
  double lr[kLabReal] = {5.1, 6.2, 0.0, 1.0};
  LABWT(unit, li, lr, st);
  li[0] = 2;
  li[1] = 22;
  lr[0] = -3.3;
  LABWT(unit, li, lr, st);
  ASSERT_EQ(st, 0);
  LABCLS(unit);

  // Polygons: the universe polygon first; polygon 2 has more entries than one part holds.
  PALCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  std::vector<int32_t> ip(kPalInt, 0);
  double box[kPalReal] = {0, 0, 100, 50};
  ip[0] = 1;
  ip[1] = 2;
  // An entry takes three words after the head, so the two entries of this polygon fill six.
  for (int k = 0; k < 6; ++k) ip[kPalHead + k] = k + 1;
  PALWT(unit, ip.data(), box, st);
  ASSERT_EQ(st, 0);
  // The number has to lie between kPalPart and twice kPalPart: the record must need a second part,
  // and the remainder must fit the one-part buffer used for reading.
  const int32_t big = 12345;
  ip[0] = 2;
  // PALWT is told the count of this first part alone. The entries added by PALWTM extend the
  // record, and PALRD later reports the total of 12345.
  ip[1] = kPalPart;
  for (int e = 0; e < kPalPart * 3; ++e) ip[kPalHead + e] = e;
  double box2[kPalReal] = {1.5, 2.5, 3.5, 4.5};
  PALWT(unit, ip.data(), box2, st);
  std::vector<int32_t> rest(static_cast<size_t>(big - kPalPart) * 3);
  // The values run on from the first part, each word holding its own index, so a part that is
  // lost, repeated or shifted shows in the words checked at both ends.
  for (size_t e = 0; e < rest.size(); ++e) rest[e] = kPalPart * 3 + static_cast<int32_t>(e);
  PALWTM(unit, kPalPart + 2, rest.data(), big - kPalPart, st);
  EXPECT_EQ(st, -2);  // the entry number must continue the record
  // The refused call must have left the record as it was, because the same data are now accepted
  // with the right entry number.
  PALWTM(unit, kPalPart + 1, rest.data(), big - kPalPart, st);
  ASSERT_EQ(st, 0);
  PALCLS(unit);

  TICOPN(unit, Fstr(cover), 2, 1, st);
  ASSERT_EQ(st, 0);
  for (int32_t id = 1; id <= 4; ++id) TICWT(unit, id, id * 1.1, id * 2.2, st);
  TICCLS(unit);
  // The order is xmin, ymin, xmax, ymax. The fractions are sums of powers of two, 0.0625 being
  // 1/16, so both precisions keep them exactly.
  double bnd[4] = {-10.5, -20.25, 30.125, 40.0625};
  BOXSET(Fstr(cover), bnd, st);
  ASSERT_EQ(st, 0);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);

  // In place, and nothing of the build is left beside it.
  EXPECT_EQ(entries(), (std::vector<std::string>{"qiro", "roads"}));
  std::vector<std::string> files{"arc.adf", "bnd.adf", p == 2 ? "dbltic.adf" : "tic.adf", "lab.adf",
                                 "pal.adf"};
  // The name of the tic file changes the order: dbltic.adf comes before lab.adf, tic.adf after
  // pal.adf.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(entries("roads"), files);
  CTYPE(Fstr(cover), type);
  EXPECT_EQ(type, p);

  ARCOPN(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  int32_t n = 0, most = 0;
  ARCREC(unit, n);
  ARCMAX(unit, most);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(most, 5000);
  ArcBuf<5000> buf;
  std::vector<int32_t> small(static_cast<size_t>(arc_words(2)));
  for (size_t i = 0; i < arcs.size(); ++i) {
    if (i == 1) {  // too big for a two-vertex buffer: told, not consumed
      // Although the vertices do not fit, the count of 5000 is delivered, so a caller can make a
      // larger buffer and read the same arc again, as the next call does.
      ARCRD(unit, small.data(), 2, st);
      EXPECT_EQ(st, -3);
      EXPECT_EQ(small[kArcCount], 5000);
    }
    ARCRD(unit, buf.rec(), buf.capacity, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(buf.head[kArcNumber], static_cast<int32_t>(i) + 1);
    // The records were made with number 0, so each arc has 0 + 100 as its from node and 0 + 1 as
    // its right polygon.
    EXPECT_EQ(buf.head[kArcFrom], 100);
    EXPECT_EQ(buf.head[kArcRight], 1);
    std::vector<double> want = arcs[i];
    for (auto& v : want) v = as_kept(v, p);
    EXPECT_EQ(vertices(buf.rec()), want) << i;
  }
  // The fourth sequential read finds nothing left and gives -1. ARCRDR goes by number, so record 3
  // can still be read after that, while record 4 does not exist.
  ARCRD(unit, buf.rec(), buf.capacity, st);
  EXPECT_EQ(st, -1);
  ARCRDR(unit, 3, buf.rec(), buf.capacity, st);
  EXPECT_EQ(st, 0);
  // xy[2] is the x of the second vertex. In single precision 1234567.891 becomes 1234567.875, as
  // floats of this size are 0.125 apart.
  EXPECT_EQ(buf.xy[2], as_kept(1234567.891, p));
  ARCRDR(unit, 4, buf.rec(), buf.capacity, st);
  EXPECT_EQ(st, -1);
  ARCCLS(unit);

  LABOPN(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  LABREC(unit, n);
  EXPECT_EQ(n, 2);
  LABRD(unit, li, lr, st);
  EXPECT_EQ(li[1], 11);
  EXPECT_EQ(lr[0], as_kept(5.1, p));
  EXPECT_EQ(lr[3], 1.0);
  LABRD(unit, li, lr, st);
  EXPECT_EQ(li[0], 2);
  EXPECT_EQ(lr[0], as_kept(-3.3, p));
  LABRD(unit, li, lr, st);
  EXPECT_EQ(st, -1);
  LABCLS(unit);

  PALOPN(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  double rb[kPalReal];
  PALRD(unit, ip.data(), rb, st);
  EXPECT_EQ(ip[0], 1);
  EXPECT_EQ(ip[1], 2);
  EXPECT_EQ(rb[2], 100);
  PALRD(unit, ip.data(), rb, st);
  // PALRD reports the full count but delivers the first kPalPart entries; PALRDM fetches the
  // others, starting at the entry number it is given. Whoever loops up to ip[1] has to fetch those
  // parts too.
  EXPECT_EQ(ip[1], big);
  EXPECT_EQ(ip[kPalHead + kPalPart * 3 - 1], kPalPart * 3 - 1);
  EXPECT_EQ(rb[0], 1.5);
  std::vector<int32_t> more(kPalPart * 3);
  PALRDM(unit, kPalPart + 1, more.data(), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(more[0], kPalPart * 3);
  EXPECT_EQ(more[static_cast<size_t>(big - kPalPart) * 3 - 1], big * 3 - 1);
  // One entry past the last gives -1, the same status as the end of a file.
  PALRDM(unit, big + 1, more.data(), st);
  EXPECT_EQ(st, -1);
  PALCLS(unit);

  TICOPN(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  int32_t id = 0;
  double x = 0, y = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    TICRD(unit, id, x, y, st);
    EXPECT_EQ(id, k);
    EXPECT_EQ(y, as_kept(k * 2.2, p));
  }
  TICRD(unit, id, x, y, st);
  EXPECT_EQ(st, -1);
  TICCLS(unit);

  double got[4];
  BNDGET(Fstr(cover), got, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(bnd, bnd + 4));

  // The BND and TIC are external: QIRO tables of the coverage.
  int32_t h = 0, nrec = 0, reclen = 0;
  VIVIRU(Fstr("roads.bnd"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(nrec, 1);
  int32_t desc[kItemDesc], found = 0;
  // INFEXI gives the description of an item by name, and INFDEC uses it to pick the value out of
  // the raw record.
  INFEXI(h, Fstr("XMAX"), 4, desc, found);
  ASSERT_EQ(found, 1);
  // reclen is in bytes and the division rounds down; the extra word holds a remainder.
  std::vector<int32_t> rec(static_cast<size_t>(reclen / 4 + 1));
  INFGET(h, 1, rec.data(), st);
  double v = 0;
  Ftext<64> text;
  INFDEC(rec.data(), desc, v, text, st);
  EXPECT_EQ(v, 30.125);
  INFCLS(h);
  VIVIRU(Fstr("roads.tic"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nrec, 4);
  INFCLS(h);
}

INSTANTIATE_TEST_SUITE_P(Precisions, CoverPrecision, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           return i.param == 1 ? "Single" : "Double";
                         });

using Cover = Workspace;

TEST_F(Cover, PreSevenWorkspaceKeepsItsOwnNames) {
  // A PRE-7.0 workspace: its QIRO directory file is "zemdr9".
  std::filesystem::create_directory(at("qiro"));
  // A directory file without tables, written by hand. The signature replaces the first word, and
  // the last word, at byte 12, is the record count of zero.
  int32_t head[4] = {0, 1, 380, 0};
  std::memcpy(&head[0], "MFQD", 4);
  put_bytes("qiro/zemdr9", std::string(reinterpret_cast<char*>(head), sizeof head));
  make_lines(at("old"), {{0, 0, 1, 1}});
  EXPECT_EQ(entries("old"), (std::vector<std::string>{"arc", "bnd", "tic"}));
  // Completing the coverage defined two tables, for its BND and TIC, and they took the first two
  // numbers in the three-digit PRE form.
  EXPECT_EQ(entries("qiro"), (std::vector<std::string>{"zem001dat", "zem002dat", "zemdr9"}));
  Ftext<128> path;
  int32_t st = 1;
  CFNAME(Fstr(at("old")), kMemArcTmp, Fstr(""), path, st);
  EXPECT_EQ(path.str(), at("old/arctmp"));
  CFNAME(Fstr(at("old")), kMemSubPal, Fstr("Soils"), path, st);
  EXPECT_EQ(path.str(), at("old/soilspal"));
  // The coverage's name is lower-cased on opening too, so OLD finds old.
  EXPECT_EQ(arc_count(at("OLD")), 1);
}

TEST_F(Cover, NamingServiceRefusesWhatItCannotName) {
  Ftext<128> path;
  int32_t st = 0;
  CFNAME(Fstr(""), kMemArc, Fstr(""), path, st);
  EXPECT_EQ(st, -1);
  CFNAME(Fstr(at("c")), 99, Fstr(""), path, st);
  EXPECT_EQ(st, -2);
  // An RXP belongs to a subclass, so an empty subclass name is refused.
  CFNAME(Fstr(at("c")), kMemRxp, Fstr(""), path, st);
  EXPECT_EQ(st, -2);
  // A subclass is a bare name and may not lead out of the coverage's directory.
  CFNAME(Fstr(at("c")), kMemSubPal, Fstr("../x"), path, st);
  EXPECT_EQ(st, -2);
  // Eight characters cannot hold the path. The call has to fail, since a path cut short would name
  // some other file.
  Ftext<8> tiny;
  CFNAME(Fstr(at("c")), kMemArc, Fstr(""), tiny, st);
  EXPECT_EQ(st, -1);
  // The coverage does not exist, yet its files can be named: the workspace's convention applies.
  CFNAME(Fstr(at("c")), kMemTic, Fstr(""), path, st);
  EXPECT_EQ(path.str(), at("c/tic.adf"));
}

TEST_F(Cover, TemporaryArcFileRenamedIntoPlace) {
  const std::string cover = at("lines");
  make_lines(cover, {{0, 0, 1, 1, 2, 2}, {5, 5, 6, 6}});
  int32_t in = 0, out = 0, st = 1;
  // The fourth argument chooses the file: 1 is the ARC file itself, 2 is arc.tmp beside it, which
  // can be created while the arcs are in use.
  ARCCRE(out, Fstr(cover), 1, 1, st);
  EXPECT_EQ(st, -2);  // the coverage has its arcs
  ARCOPN(in, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  ARCCRE(out, Fstr(cover), 1, 2, st);
  ASSERT_EQ(st, 0);
  ArcBuf<16> buf;
  for (int32_t r = 1;; ++r) {
    ARCRDR(in, r, buf.rec(), buf.capacity, st);
    if (st != 0) break;
    // Weeded to its two end points.
    int32_t n = buf.head[kArcCount];
    // Moves the last vertex into second place before the count is cut. For the arc 0 0 1 1 2 2, n
    // is 3 and xy[4] and xy[5] are copied to xy[2] and xy[3], leaving 0 0 2 2. With n of 2 the
    // vertex is copied onto itself.
    buf.xy[2] = buf.xy[2 * (n - 1)];
    buf.xy[3] = buf.xy[2 * (n - 1) + 1];
    buf.head[kArcCount] = 2;
    ARCWTR(out, r, buf.rec(), st);
    ASSERT_EQ(st, 0);
  }
  ARCCLS(in);
  ARCCLS(out);
  EXPECT_TRUE(exists("lines/arc.tmp"));
  // From here on the arcs count as deleted for this process, so arc_count gives -1 although
  // arc.adf is still on disk. ARCREN then replaces the file by arc.tmp.
  ARCDEL(Fstr(cover), 1, st);
  EXPECT_EQ(st, 0);
  // The old file goes only when the new one takes its place.
  EXPECT_TRUE(exists("lines/arc.adf"));
  EXPECT_EQ(arc_count(cover), -1);
  ARCREN(Fstr(cover), 1, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("lines/arc.tmp"));
  ARCOPN(in, Fstr(cover), 1, 1, st);
  ARCRD(in, buf.rec(), buf.capacity, st);
  EXPECT_EQ(buf.head[kArcCount], 2);
  EXPECT_EQ(buf.xy[2], 2);
  ARCCLS(in);
  // The temporary file has been used up by the first renaming, so a second one finds nothing to
  // rename.
  ARCREN(Fstr(cover), 1, st);
  EXPECT_EQ(st, -1);
  // Deleting the temporary file itself.
  ARCCRE(out, Fstr(cover), 1, 2, st);
  ARCCLS(out);
  ARCDEL(Fstr(cover), 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("lines/arc.tmp"));
}

TEST_F(Cover, ExistingCoverageUntouchedUntilTheNewOneIsComplete) {
  const std::string cover = at("parcels");
  make_lines(cover, {{0, 0, 1, 1}});
  // An attribute table of the old coverage: it goes with it.
  int32_t h = 0, st = 1;
  INFDEF(Fstr("parcels.aat"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
  INFCLS(h);
  ASSERT_EQ(st, 0);

  const std::string old_arcs = bytes("parcels/arc.adf");
  // kCovNew refuses a name that is taken; kCovReplace accepts it and builds the new coverage apart
  // from the old one.
  COVCRE(Fstr(cover), kCovNew, st);
  EXPECT_EQ(st, -2);
  COVCRE(Fstr(cover), kCovReplace, st);
  ASSERT_EQ(st, 0);
  const double a[] = {0, 0, 2, 2}, b[] = {3, 3, 4, 4, 5, 5};
  // PUTLIN takes no unit: it adds to the coverage that COVCRE started, until COVCLS ends it. The
  // arguments are the user id, the number of vertices and the coordinates.
  PUTLIN(1, 2, a);
  PUTLIN(2, 3, b);
  COVCLS();
  // On disk the old coverage stands as it was; this process already sees the new one.
  EXPECT_EQ(bytes("parcels/arc.adf"), old_arcs);
  EXPECT_EQ(arc_count(cover), 2);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  EXPECT_NE(bytes("parcels/arc.adf"), old_arcs);
  double box[4];
  BNDGET(Fstr(cover), box, st);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 5, 5}));
  int32_t nrec = 0, reclen = 0;
  // The old attribute table is gone, while a TIC table is there because completing the new
  // coverage defined one.
  VIVIRU(Fstr("parcels.aat"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, st);
  EXPECT_EQ(st, -1);
  VIVIRU(Fstr("parcels.tic"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, nrec, reclen, st);
  EXPECT_EQ(st, 0);
  INFCLS(h);
  EXPECT_EQ(entries(), (std::vector<std::string>{"parcels", "qiro"}));
}

TEST_F(Cover, CompletionMakesBndFromFeaturesAndCornerTics) {
  const std::string cover = at("points");
  int32_t st = 1;
  COVCRE(Fstr(cover), kCovNew, st);
  ASSERT_EQ(st, 0);
  PUTLAB(1, 1, 10, 20, 0.0, 1.0);
  PUTLAB(2, 2, 30, 5, 0.0, 1.0);
  // PUTPNT is given just an id and a position. It is stored as the third label, with 1.0 in lr[3],
  // as read back below.
  PUTPNT(3, -4, 8);
  COVCLS();
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  double box[4];
  BNDGET(Fstr(cover), box, st);
  // The sides come from different points: -4 from the third, 5 and 30 from the second, 20 from the
  // first.
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-4, 5, 30, 20}));
  int32_t unit = 0, id = 0;
  double x, y;
  TICOPN(unit, Fstr(cover), 1, 1, st);
  std::vector<double> tics;
  for (int k = 0; k < 4; ++k) {
    TICRD(unit, id, x, y, st);
    tics.insert(tics.end(), {double(id), x, y});
  }
  TICCLS(unit);
  // Each tic is listed as id, x, y. They go round the box from the lower left corner by the upper
  // left and upper right to the lower right.
  EXPECT_EQ(tics, (std::vector<double>{1, -4, 5, 2, -4, 20, 3, 30, 20, 4, 30, 5}));
  int32_t li[kLabInt];
  double lr[kLabReal];
  LABOPN(unit, Fstr(cover), 1, 1, st);
  LABRDR(unit, 3, li, lr, st);
  EXPECT_EQ(li[1], 3);
  EXPECT_EQ(lr[3], 1.0);
  LABCLS(unit);

  // A coverage with no feature at all: a BND of zeros.
  COVCRE(Fstr(at("empty")), kCovNew, st);
  COVCLS();
  EXTCOV(Fstr(at("empty")), kExtBndTic, st);
  EXPECT_EQ(st, 0);
  BNDGET(Fstr(at("empty")), box, st);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 0, 0}));
  // 3 is not an option that EXTCOV knows, which gives -2; a coverage that was not begun gives -1.
  EXTCOV(Fstr(at("empty")), 3, st);
  EXPECT_EQ(st, -2);
  EXTCOV(Fstr(at("nothing")), kExtBndTic, st);
  EXPECT_EQ(st, -1);
}

TEST_F(Cover, ZeroVertexArcAndWriterErrors) {
  int32_t st = 1;
  PUTLIN(1, 0, nullptr);  // no coverage being written: reported, nothing made
  COVCRE(Fstr(at("etak")), kCovNew, st);
  ASSERT_EQ(st, 0);
  // PUTLIN returns no status. The count of 1 checked below shows that this arc was written and
  // that the call before COVCRE left nothing behind.
  PUTLIN(1, 0, nullptr);
  COVCLS();
  EXTCOV(Fstr(at("etak")), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(arc_count(at("etak")), 1);

  // A failed write spoils the coverage: it never appears.
  COVCRE(Fstr(at("spoilt")), kCovNew, st);
  // A negative number of vertices is the failing write. As PUTLIN cannot report it, the failure is
  // kept with the coverage and comes out as the status of EXTCOV.
  PUTLIN(1, -1, nullptr);
  COVCLS();
  EXTCOV(Fstr(at("spoilt")), kExtBndTic, st);
  EXPECT_EQ(st, -2);
  EXPECT_FALSE(exists("spoilt"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"etak", "qiro"}));
}

TEST_F(Cover, CompletedOnlyWhenItsLastFileIsClosed) {
  const std::string cover = at("late");
  int32_t unit = 0, st = 1;
  ARCCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  // The arcs are still open, so the completion is noted and carried out by ARCCLS. A status of 0
  // here does not yet mean that the coverage stands under its name.
  EXTCOV(Fstr(cover), kExtBndTic, st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("late"));
  ARCCLS(unit);
  EXPECT_TRUE(exists("late/arc.adf"));
}

TEST_F(Cover, DeleteDiscardsRemovesAndRefuses) {
  int32_t st = 1;
  COVCRE(Fstr(at("gone")), kCovNew, st);
  PUTLIN(1, 0, nullptr);
  // Deletes a coverage that is still being written, without COVCLS. The workspace ends up empty,
  // without even a qiro directory.
  CDELET(Fstr(at("gone")), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(entries(), std::vector<std::string>{});

  make_lines(at("kept"), {{0, 0, 1, 0}});
  make_lines(at("dropped"), {{0, 0, 1, 0}});
  CDELET(Fstr(at("dropped")), st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("dropped"));
  int32_t h = 0, n = 0, len = 0;
  // The tables of dropped go with it and those of kept stay, although both are listed in the same
  // directory file.
  VIVIRU(Fstr("dropped.bnd"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, -1);
  VIVIRU(Fstr("kept.bnd"), Fstr(at("qiro")), Fstr("ZEM"), 1, h, n, len, st);
  EXPECT_EQ(st, 0);
  INFCLS(h);

  std::filesystem::create_directory(at("plain"));
  put_bytes("plain/notes.txt", "keep me");
  // A directory that is not a coverage is refused with -2 and keeps its contents; -1 is for a name
  // that does not exist.
  CDELET(Fstr(at("plain")), st);
  EXPECT_EQ(st, -2);
  EXPECT_TRUE(exists("plain/notes.txt"));
  CDELET(Fstr(at("never")), st);
  EXPECT_EQ(st, -1);
}

TEST_F(Cover, ScansOfRegionsAndSections) {
  const std::string cover = at("land");
  make_lines(cover, {{0, 0, 1, 1}});
  int32_t scan = 0, st = 1, kind = 0;
  Ftext<32> name;
  // A coverage as KORVEL makes it has neither.
  for (int32_t k : {kScanSections, kScanRegions}) {
    COPEN(scan, Fstr(cover), k, st);
    ASSERT_EQ(st, 0);
    // A scan with nothing to give ends at once: -1 and a kind of 0.
    CENTRY(scan, name, kind, st);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(kind, 0);
    CCLOSE(scan);
  }
  int32_t exists_flag = 1;
  REGEXI(Fstr(cover), Fstr("*"), exists_flag);
  EXPECT_EQ(exists_flag, 0);

  int32_t unit = 0;
  // zones is made before soils and with a capital letter, so the list expected below shows that
  // the scan sorts the names and gives them in lower case.
  for (const char* sub : {"Zones", "soils"}) {
    PALCRE3(unit, Fstr(cover), Fstr(sub), 1, st);
    ASSERT_EQ(st, 0);
    std::vector<int32_t> ip(kPalInt, 0);
    double box[4] = {0, 0, 1, 1};
    ip[0] = 1;
    ip[1] = 1;
    // A mark in the first entry, looked for again in the copy made further down.
    ip[2] = 7;
    PALWT(unit, ip.data(), box, st);
    PALCLS(unit);
  }
  // soils now has a PAL and an RXP, and the scan must still list it once.
  RXPCRE(unit, Fstr(cover), Fstr("soils"), st);
  ASSERT_EQ(st, 0);
  RXPCLS(unit);
  int32_t h = 0;
  // A section table is told by the SEC that begins its extension; the scan gives what follows,
  // here rail.
  INFCAT(Fstr(cover), Fstr("SECrail"), h, st);
  ASSERT_EQ(st, 0);
  INFCLS(h);

  std::vector<std::string> got;
  COPEN(scan, Fstr(cover), kScanRegions, st);
  // The comma operator runs CENTRY before st is tested, so the -1 at the end stops the loop before
  // name is used.
  while (CENTRY(scan, name, kind, st), st == 0) {
    EXPECT_EQ(kind, kScanRegions);
    got.push_back(name.str());
  }
  CCLOSE(scan);
  EXPECT_EQ(got, (std::vector<std::string>{"soils", "zones"}));
  COPEN(scan, Fstr(cover), kScanSections, st);
  CENTRY(scan, name, kind, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(name.str(), "rail");
  EXPECT_EQ(kind, kScanSections);
  CCLOSE(scan);
  // An asterisk asks whether there is a region subclass of any name; otherwise the name is
  // compared without regard to case.
  REGEXI(Fstr(cover), Fstr("*"), exists_flag);
  EXPECT_EQ(exists_flag, 1);
  REGEXI(Fstr(cover), Fstr("SOILS"), exists_flag);
  EXPECT_EQ(exists_flag, 1);
  REGEXI(Fstr(cover), Fstr("roads"), exists_flag);
  EXPECT_EQ(exists_flag, 0);
  COPEN(scan, Fstr(cover), 3, st);
  EXPECT_EQ(st, -2);

  // Copy of a subclass PAL to another coverage (replacing in one step), deletions.
  make_lines(at("other"), {{0, 0, 1, 1}});
  PALCPY2(Fstr(cover), Fstr(at("other")), Fstr("soils"), st);
  EXPECT_EQ(st, 0);
  PALOPN3(unit, Fstr(at("other")), Fstr("soils"), 1, st);
  ASSERT_EQ(st, 0);
  std::vector<int32_t> ip(kPalInt);
  double box[4];
  PALRD(unit, ip.data(), box, st);
  EXPECT_EQ(ip[2], 7);
  PALCLS(unit);
  PALDEL2(Fstr(cover), Fstr("zones"), st);
  EXPECT_EQ(st, 0);
  PALDEL2(Fstr(cover), Fstr("zones"), st);
  EXPECT_EQ(st, -1);
  RXPDEL(Fstr(cover), Fstr("soils"), st);
  EXPECT_EQ(st, 0);
  // soils.pal is still there: RXPDEL removed the RXP of that subclass and left its PAL alone.
  EXPECT_EQ(entries("land"), (std::vector<std::string>{"arc.adf", "bnd.adf", "soils.pal", "tic.adf"}));
}

TEST_F(Cover, FeatureClassLevelsAndNames) {
  const std::string cover = at("mixed");
  make_lines(cover, {{0, 0, 1, 1}});
  int32_t level = -1, st = 1, h = 0;
  // The level is 0 without such features, 1 with features alone and 2 with an attribute table as
  // well. Class 2 therefore rises from 1 to 2 once mixed.aat is defined. An unknown class such as
  // 9 gives 0.
  CFCEXI(Fstr(cover), 2, level);
  EXPECT_EQ(level, 1);
  CFCEXI(Fstr(cover), 3, level);
  EXPECT_EQ(level, 0);
  INFDEF(Fstr("mixed.aat"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
  INFCLS(h);
  CFCEXI(Fstr(cover), 2, level);
  EXPECT_EQ(level, 2);
  CFCEXI(Fstr(cover), 4, level);
  EXPECT_EQ(level, 1);
  CFCEXI(Fstr(cover), 9, level);
  EXPECT_EQ(level, 0);

  Ftext<128> name, name2;
  GENNAM(Fstr(cover), Fstr(" "), name, st);
  EXPECT_EQ(st, 0);
  // The first name has not been used for anything on disk, and still the second call has to give a
  // different one.
  GENNAM(Fstr(cover), Fstr(" "), name2, st);
  EXPECT_NE(name.str(), name2.str());
  // rfind with position 0 can match at the very start alone, so this tests a prefix.
  EXPECT_EQ(name.str().rfind(ws_ + "/xx", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(name.str()));

  // A derived coverage takes its source's precision.
  set_precision(1, 0);
  // CMODE1 names the source for the CCREAT that follows. With a second setting of 0 the new
  // coverage gets the source's precision, 1; with 2 that setting outranks the source and the type
  // is 2.
  CMODE1(Fstr(cover));
  CCREAT(Fstr(name.str()), st);
  ASSERT_EQ(st, 0);
  int32_t type = 0;
  CTYPE(Fstr(name.str()), type);
  EXPECT_EQ(type, 1);
  CDELET(Fstr(name.str()), st);
  set_precision(1, 2);
  CMODE1(Fstr(cover));
  CCREAT(Fstr(name.str()), st);
  CTYPE(Fstr(name.str()), type);
  EXPECT_EQ(type, 2);
  CDELET(Fstr(name.str()), st);
  set_precision(1, 0);
  CTYPE(Fstr(at("nothing")), type);
  EXPECT_EQ(type, 0);
}

TEST_F(Cover, BoxesAndTolerances) {
  struct Case {
    double a[4], b[4];
    int32_t want;
  };
  // The result is 0 for equal boxes, 1 for boxes that share a point and 2 for boxes apart. In the
  // last row the x ranges overlap and the y ranges do not, which is enough to be apart.
  const Case cases[] = {
      {{0, 0, 10, 10}, {0, 0, 10, 10}, 0},   {{0, 0, 10, 10}, {5, 5, 20, 20}, 1},
      {{0, 0, 10, 10}, {10, 10, 20, 20}, 1},  // touching counts as overlapping
      {{0, 0, 10, 10}, {2, 2, 3, 3}, 1},     {{0, 0, 10, 10}, {11, 0, 20, 10}, 2},
      {{0, 0, 10, 10}, {0, -5, 10, -1}, 2},
  };
  for (auto& c : cases) {
    int32_t r = -1;
    BOXCMP(c.a, c.b, r);
    EXPECT_EQ(r, c.want);
  }
  // The box of points: the corners of a rotated square, one point, none.
  const double corners[8] = {0, 5, 5, 0, 10, 5, 5, 10};
  double found[4] = {9, 9, 9, 9};
  BOXFND(corners, 4, found);
  EXPECT_EQ(std::vector<double>(found, found + 4), (std::vector<double>{0, 0, 10, 10}));
  // A point takes two doubles, so this skips the first one and passes the point 5 0, whose box has
  // no extent.
  BOXFND(corners + 2, 1, found);
  EXPECT_EQ(std::vector<double>(found, found + 4), (std::vector<double>{5, 0, 5, 0}));
  // With no points the box must be set to zeros and not keep the 5 0 5 0 of the call before.
  BOXFND(corners, 0, found);
  EXPECT_EQ(std::vector<double>(found, found + 4), (std::vector<double>{0, 0, 0, 0}));

  const std::string cover = at("extent");
  int32_t unit = 0, st = 1;
  ARCCRE(unit, Fstr(cover), 1, 1, st);
  auto rec = arc_rec(1, {3, 4, -1, 9});
  ARCWTR(unit, 1, rec.data(), st);
  ARCCLS(unit);
  double box[4];
  BOXARC(Fstr(cover), box, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-1, 4, 3, 9}));
  BNDGET(Fstr(cover), box, st);
  EXPECT_EQ(st, -1);  // no BND yet
  // BOXGET copes without a BND by taking the box from the features: 9 is the larger y of the
  // single arc.
  BOXGET(Fstr(cover), box, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(box[3], 9);
  BOXARC(Fstr(at("nothing")), box, st);
  EXPECT_EQ(st, -1);

  double tol = -1;
  TOLGET(Fstr(cover), kTolFuzzy, tol, st);
  // A status of 1 is no error: the tolerance has not been set, and 0 is delivered for it.
  EXPECT_EQ(st, 1);
  EXPECT_EQ(tol, 0);
  TOLSET(Fstr(cover), kTolFuzzy, 0.25, st);
  EXPECT_EQ(st, 0);
  TOLSET(Fstr(cover), 3, 7.5, st);
  TOLGET(Fstr(cover), kTolFuzzy, tol, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tol, 0.25);
  TOLGET(Fstr(cover), 11, tol, st);
  EXPECT_EQ(st, -2);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  EXPECT_EQ(st, 0);
  // A tolerance set while the coverage was being built is still there after completion.
  TOLGET(Fstr(cover), 3, tol, st);
  EXPECT_EQ(tol, 7.5);
}

}  // namespace

// A command's outputs wait for its end: kept when it ends well, discarded otherwise, and an
// older coverage of the name survives a failed run untouched.
TEST_F(Cover, HeldCoveragesAppearOnlyWhenTheCommandEndsWell) {
  struct Case {
    int32_t kind;
    bool appears;
  };
  for (Case c : {Case{1, true}, Case{2, false}, Case{3, false}}) {
    SCOPED_TRACE(c.kind);
    const std::string cover = at("roads");
    make_lines(cover, {{0, 0, 1, 1}});
    const std::string old_arcs = bytes("roads/arc.adf");
    // Holds back completed coverages until FEATCOMMIT. Without it EXTCOV would put the new one in
    // place at once, and the check for the old bytes below would fail.
    FEATHOLD(1);
    int32_t st = 1;
    COVCRE(Fstr(cover), kCovReplace, st);
    ASSERT_EQ(st, 0);
    const double a[] = {0, 0, 2, 2, 4, 4};
    PUTLIN(1, 3, a);
    COVCLS();
    EXTCOV(Fstr(cover), kExtBndTic, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(bytes("roads/arc.adf"), old_arcs);
    // The kind tells how the command ended: 1 lets the new coverage replace the old one, 2 and 3
    // drop it. Dropping the outputs is itself a success, so st is 0 in all three rounds.
    FEATCOMMIT(c.kind, st);
    EXPECT_EQ(st, 0);
    if (c.appears)
      EXPECT_NE(bytes("roads/arc.adf"), old_arcs);
    else
      EXPECT_EQ(bytes("roads/arc.adf"), old_arcs);
    EXPECT_EQ(entries(), (std::vector<std::string>{"qiro", "roads"}));
    // Clears the workspace for the next round, as make_lines cannot create arcs in a coverage that
    // already has them.
    std::filesystem::remove_all(at("roads"));
    std::filesystem::remove_all(at("qiro"));
  }
}
