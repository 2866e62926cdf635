// Datasets are written as they come and read in place: a write of millions of records keeps
// its memory bounded and reads back exactly, a process killed in the middle leaves nothing
// under the final names (and its half-written files are refused), rewrites and updates work on
// disk, and coordinates that the precision cannot hold are refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"
#include "mofeat/pal.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"
#include "mofeat/tic.h"
#include "workspace.h"

namespace {

using namespace mofeat;

const int32_t kIntDef[kItemDef] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
const int32_t kDoubleDef[kItemDef] = {6, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};
const int32_t kText28Def[kItemDef] = {2, 28, 28, -1, 4, 0, -1, -1, -1, -1, 0};

// Peak resident memory of this process so far, in kB.
long peak_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Ends a child process with a message when a check fails.
void check(bool ok, const char* what, long at = 0) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s (%ld)\n", what, at);
  std::fflush(stderr);
  _exit(2);
}

// The four vertices of arc i and the point of label i.
void arc_xy(int32_t i, double* xy) {
  for (int k = 0; k < 8; ++k) xy[k] = i + 0.5 * k;
}
double lab_x(int32_t i) { return i * 0.25; }
double lab_y(int32_t i) { return -i * 0.125; }

// A row of the table "rows.tab": V (the row number), K (a key with repeats), T (text).
struct Row {
  double v;
  int32_t k;
  char t[28];
};
static_assert(sizeof(Row) == 40, "the table's record layout");
Row make_row(int32_t i) {
  Row r;
  r.k = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % 1000);
  r.v = i;
  std::memset(r.t, ' ', sizeof r.t);
  std::snprintf(r.t, sizeof r.t, "row %d", i);
  r.t[std::strlen(r.t)] = ' ';
  return r;
}

int32_t define(const std::string& ws, const std::string& table,
               const std::vector<std::pair<const char*, const int32_t*>>& items) {
  int32_t h = 0, st = 1;
  INFDEF(Fstr(table), Fstr(ws + "/qiro"), Fstr("ZEM"), 0, h, st);
  check(st == 0, "INFDEF");
  for (auto& [name, def] : items) {
    INFADI(h, Fstr(name), Fstr(""), Fstr(""), def, kAddLast, st);
    check(st == 0, "INFADI");
  }
  return h;
}

int32_t open_table(const std::string& ws, const std::string& table, int32_t access, int32_t& nrec) {
  int32_t h = 0, reclen = 0, st = 1;
  VIVIRU(Fstr(table), Fstr(ws + "/qiro"), Fstr("ZEM"), access, h, nrec, reclen, st);
  return st == 0 ? h : st;
}

// Writes a coverage of `n` arcs and `n` label points, a table of `n` rows and a raw data
// file of `n` records attached to a second table, then reads all of it back; every check
// runs in this (child) process, which ends 0 when its peak memory stayed under `bound_mb`.
void big_round_trip(const std::string& ws, int32_t n, long bound_mb) {
  set_precision(2);
  const std::string cover = ws + "/big";
  int32_t st = 1;
  COVCRE(Fstr(cover), kCovNew, st);
  check(st == 0, "COVCRE");
  double xy[8];
  for (int32_t i = 1; i <= n; ++i) {
    arc_xy(i, xy);
    PUTLIN(i, 4, xy);
    PUTLAB(i, i, lab_x(i), lab_y(i), i, -i);
  }
  COVCLS();

  int32_t h = define(ws, "rows.tab", {{"V", kDoubleDef}, {"K", kIntDef}, {"T", kText28Def}});
  for (int32_t i = 1; i <= n; ++i) {
    Row r = make_row(i);
    INFPUT(h, i, reinterpret_cast<const int32_t*>(&r), st);
    check(st == 0, "INFPUT", i);
  }
  INFCLS(h);

  int32_t unit = 0;
  ICREAT(unit, Fstr(cover + "/raw.dat"), 12, st);
  check(st == 0, "ICREAT");
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t rec[3] = {i, -i, i % 7};
    IWRITE(unit, i, rec, 12, st);
    check(st == 0, "IWRITE", i);
  }
  ICLOSE(unit, st);
  check(st == 0, "ICLOSE");
  h = define(ws, "big.aat", {{"A", kIntDef}, {"B", kIntDef}, {"C", kIntDef}});
  INFXTN(h, Fstr(cover + "/raw.dat"), st);
  check(st == 0, "INFXTN");
  INFCLS(h);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  check(st == 0, "EXTCOV");

  // The arcs: in order, then a scattered sample by number.
  ARCOPN(unit, Fstr(cover), 1, 1, st);
  check(st == 0, "ARCOPN");
  int32_t count = 0, most = 0;
  ARCREC(unit, count);
  ARCMAX(unit, most);
  check(count == n && most == 4, "ARC count");
  ArcBuf<4> buf;
  for (int32_t i = 1; i <= n; ++i) {
    ARCRD(unit, buf.rec(), 4, st);
    arc_xy(i, xy);
    check(st == 0 && buf.head[kArcNumber] == i && buf.head[kArcCount] == 4 &&
              std::memcmp(buf.xy, xy, sizeof xy) == 0,
          "ARCRD", i);
  }
  ARCRD(unit, buf.rec(), 4, st);
  check(st == -1, "ARCRD at the end");
  uint32_t lcg = 12345;
  for (int k = 0; k < 20000; ++k) {
    lcg = lcg * 1103515245u + 12345u;
    int32_t i = static_cast<int32_t>(lcg % static_cast<uint32_t>(n)) + 1;
    ARCRDR(unit, i, buf.rec(), 4, st);
    arc_xy(i, xy);
    check(st == 0 && buf.head[kArcUserId] == i && std::memcmp(buf.xy, xy, sizeof xy) == 0, "ARCRDR", i);
  }
  ARCCLS(unit);

  LABOPN(unit, Fstr(cover), 1, 1, st);
  check(st == 0, "LABOPN");
  int32_t li[kLabInt];
  double lr[kLabReal];
  for (int32_t i = 1; i <= n; ++i) {
    LABRD(unit, li, lr, st);
    check(st == 0 && li[0] == i && lr[0] == lab_x(i) && lr[1] == lab_y(i) && lr[2] == i && lr[3] == -i,
          "LABRD", i);
  }
  LABCLS(unit);
  double box[4];
  BNDGET(Fstr(cover), box, st);
  check(st == 0 && box[0] == 0.25 && box[1] == lab_y(n) && box[2] == n + 3 && box[3] == n + 3.5, "BND");

  // The table, read in order; then sorted on K (equal keys keep their order).
  int32_t nrec = 0;
  h = open_table(ws, "rows.tab", 1, nrec);
  check(h > 0 && nrec == n, "VIVIRU rows.tab");
  Row r;
  for (int32_t i = 1; i <= n; ++i) {
    INFGET(h, i, reinterpret_cast<int32_t*>(&r), st);
    Row want = make_row(i);
    check(st == 0 && std::memcmp(&r, &want, sizeof r) == 0, "INFGET", i);
  }
  int32_t sorted = 0;
  INFDEF(Fstr("sorted.tab"), Fstr(ws + "/qiro"), Fstr("ZEM"), h, sorted, st);
  check(st == 0, "INFDEF sorted");
  INFSRT(h, sorted, Fstr("K"), st);
  check(st == 0, "INFSRT");
  INFCLS(h);
  Row prev{};
  for (int32_t i = 1; i <= n; ++i) {
    INFGET(sorted, i, reinterpret_cast<int32_t*>(&r), st);
    check(st == 0, "INFGET sorted", i);
    check(i == 1 || r.k > prev.k || (r.k == prev.k && r.v > prev.v), "sorted order", i);
    Row want = make_row(static_cast<int32_t>(r.v));
    check(std::memcmp(&r, &want, sizeof r) == 0, "sorted row", i);
    prev = r;
  }
  int32_t desc[kItemDesc], found = 0, recno = 0;
  INFEXI(sorted, Fstr("K"), 1, desc, found);
  INFBIN(sorted, desc, 500.0, found, recno);
  INFGET(sorted, recno, reinterpret_cast<int32_t*>(&r), st);
  check(found == 1 && r.k == 500, "INFBIN");
  INFCLS(sorted);

  h = open_table(ws, "big.aat", 1, nrec);
  check(h > 0 && nrec == n, "VIVIRU big.aat");
  for (int32_t i = 1; i <= n; ++i) {
    int32_t rec[3];
    INFGET(h, i, rec, st);
    check(st == 0 && rec[0] == i && rec[1] == -i && rec[2] == i % 7, "INFGET big.aat", i);
  }
  INFCLS(h);

  long peak = peak_kb();
  std::fprintf(stderr, "peak %ld kB\n", peak);
  check(peak > 0 && peak < bound_mb * 1024, "peak memory (kB)", peak);
  _exit(0);
}

using MofeatStreaming = Workspace;

// Peak memory allowed to the child of the large round trip, whatever the count: the old
// way (every record held until its file is closed) took several hundred MB for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kBoundMb = 192;  // the sanitizer's shadow memory and its quarantine of freed blocks
#else
constexpr long kBoundMb = 80;
#endif

TEST_F(MofeatStreaming, MillionsOfRecordsInBoundedMemory) {
  EXPECT_EXIT(big_round_trip(ws_, 2000000, kBoundMb), ::testing::ExitedWithCode(0), "");
}

// Writes a coverage, a table and a raw data file far beyond the write buffers, while
// replacing an existing coverage, and is killed in the middle.
void killed_writer(const std::string& ws) {
  set_precision(1);
  int32_t st = 1, unit = 0, h = 0;
  COVCRE(Fstr(ws + "/kept"), kCovReplace, st);
  check(st == 0, "COVCRE kept");
  for (int32_t i = 1; i <= 300000; ++i) PUTPNT(i, i, i);
  COVCRE(Fstr(ws + "/half"), kCovNew, st);
  check(st == 0, "COVCRE half");
  double xy[8];
  for (int32_t i = 1; i <= 300000; ++i) {
    arc_xy(i, xy);
    PUTLIN(i, 4, xy);
  }
  h = define(ws, "half.tab", {{"V", kDoubleDef}, {"K", kIntDef}, {"T", kText28Def}});
  for (int32_t i = 1; i <= 200000; ++i) {
    Row r = make_row(i);
    INFPUT(h, i, reinterpret_cast<const int32_t*>(&r), st);
  }
  ICREAT(unit, Fstr(ws + "/half.raw"), 12, st);
  for (int32_t i = 1; i <= 200000; ++i) {
    const int32_t rec[3] = {i, i, i};
    IWRITE(unit, i, rec, 12, st);
  }
  std::raise(SIGKILL);
}

// The hidden file (or directory) of a temporary, ".<stem>.tmp<random>.<pid>.<host>", or "".
std::string hidden(const std::string& dir, const std::string& stem, bool directory = false) {
  const std::string head = "." + stem + ".tmp";
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind(head, 0) == 0 && std::count(n.begin() + static_cast<long>(head.size()), n.end(), '.') == 2 &&
        e.is_directory() == directory)
      return e.path().string();
  }
  return {};
}

TEST_F(MofeatStreaming, KilledWriterLeavesNothingUnderTheFinalNames) {
  int32_t st = 1;
  COVCRE(Fstr(at("kept")), kCovNew, st);
  const double a[] = {1, 2, 3, 4};
  PUTLIN(1, 2, a);
  COVCLS();
  EXTCOV(Fstr(at("kept")), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  const std::string before = bytes("kept/arc.adf");
  EXPECT_EXIT(killed_writer(ws_), ::testing::KilledBySignal(SIGKILL), "");

  EXPECT_FALSE(exists("half"));
  EXPECT_FALSE(exists("half.raw"));
  EXPECT_EQ(bytes("kept/arc.adf"), before);
  EXPECT_FALSE(exists("kept/lab.adf"));
  int32_t nrec = 0;
  EXPECT_EQ(open_table(ws_, "half.tab", 1, nrec), -1);
  for (auto& e : entries()) EXPECT_TRUE(e == "kept" || e == "qiro" || e[0] == '.') << e;

  // What the killed process had written lies in hidden files whose headers were never
  // completed: a reader refuses each of them.
  std::string pending = hidden(ws_, "half", true);
  ASSERT_FALSE(pending.empty());
  std::string arcs = hidden(pending, "arc.adf"), raw = hidden(ws_, "half.raw"),
              table = hidden(at("qiro"), "zemtab");
  ASSERT_FALSE(arcs.empty());
  ASSERT_FALSE(raw.empty());
  ASSERT_FALSE(table.empty());
  EXPECT_GT(std::filesystem::file_size(arcs), 1u << 20);

  std::filesystem::create_directory(at("probe"));
  std::filesystem::copy_file(arcs, at("probe/arc.adf"));
  int32_t unit = 0;
  ARCOPN(unit, Fstr(at("probe")), 1, 1, st);
  EXPECT_EQ(st, -4);

  // A table of the same items stored normally, its file then replaced by the half-written one.
  const auto files = entries("qiro");
  int32_t h = define(ws_, "probe.tab", {{"V", kDoubleDef}, {"K", kIntDef}, {"T", kText28Def}});
  INFCLS(h);
  std::string stored;
  for (auto& e : entries("qiro"))
    if (e[0] != '.' && std::find(files.begin(), files.end(), e) == files.end()) stored = e;
  ASSERT_FALSE(stored.empty());
  h = open_table(ws_, "probe.tab", 1, nrec);
  ASSERT_GT(h, 0);
  INFCLS(h);
  std::filesystem::copy_file(table, at("qiro/" + stored), std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(open_table(ws_, "probe.tab", 1, nrec), -4);

  h = 0;
  INFDEF(Fstr("probe2.tab"), Fstr(at("qiro")), Fstr("ZEM"), 0, h, st);
  for (const char* name : {"A", "B", "C"}) INFADI(h, Fstr(name), Fstr(""), Fstr(""), kIntDef, kAddLast, st);
  INFXTN(h, Fstr(raw), st);
  EXPECT_EQ(st, -4);
  INFCLS(h);
}

// Arc records for the rewrite tests: n vertices from a seed.
std::vector<int32_t> arc_rec(int32_t number, int32_t n, double seed) {
  std::vector<int32_t> r(static_cast<size_t>(arc_words(n)), 0);
  r[kArcNumber] = number;
  r[kArcUserId] = number;
  r[kArcFrom] = number + 1000;
  r[kArcCount] = n;
  for (int32_t k = 0; k < 2 * n; ++k) {
    double v = seed + k;
    std::memcpy(r.data() + kArcHead + 2 * k, &v, 8);
  }
  return r;
}

// Reads every arc of a unit by number and compares with the records expected.
void expect_arcs(int32_t unit, const std::vector<std::vector<int32_t>>& want) {
  int32_t count = 0, st = 1;
  ARCREC(unit, count);
  ASSERT_EQ(count, static_cast<int32_t>(want.size()));
  std::vector<int32_t> buf(static_cast<size_t>(arc_words(700000)));
  // Backwards, so that every read jumps.
  for (int32_t r = count; r >= 1; --r) {
    ARCRDR(unit, r, buf.data(), 700000, st);
    ASSERT_EQ(st, 0) << r;
    const auto& w = want[static_cast<size_t>(r) - 1];
    ASSERT_TRUE(std::equal(w.begin(), w.end(), buf.begin())) << r;
  }
}

TEST_F(MofeatStreaming, RewritesOfEveryLengthAndReadsOfTheUnitBeingWritten) {
  set_precision(2);
  const std::string cover = at("lines");
  int32_t unit = 0, st = 1;
  ARCCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  // Records across the read maps' boundaries, one bigger than a map, and small ones.
  std::vector<std::vector<int32_t>> arcs;
  for (int32_t i = 1; i <= 3000; ++i) arcs.push_back(arc_rec(i, i == 1500 ? 650000 : 1 + i % 300, i * 10.0));
  for (size_t i = 0; i < arcs.size(); ++i) {
    ARCWTR(unit, static_cast<int32_t>(i) + 1, arcs[i].data(), st);
    ASSERT_EQ(st, 0);
  }
  expect_arcs(unit, arcs);  // read back from the unit still being written
  int32_t most = 0;
  ARCMAX(unit, most);
  EXPECT_EQ(most, 650000);
  // Rewrites: the same length (in place), longer, shorter, the biggest one made small, the
  // last one, and one record rewritten twice.
  struct Rewrite {
    int32_t recno, n;
  };
  for (Rewrite w : {Rewrite{10, 1 + 10 % 300}, Rewrite{20, 299}, Rewrite{30, 0}, Rewrite{1500, 3},
                    Rewrite{3000, 50}, Rewrite{20, 7}, Rewrite{2999, 1 + 2999 % 300}}) {
    arcs[static_cast<size_t>(w.recno) - 1] = arc_rec(w.recno, w.n, -w.recno * 1.0);
    ARCWTR(unit, w.recno, arcs[static_cast<size_t>(w.recno) - 1].data(), st);
    ASSERT_EQ(st, 0) << w.recno;
  }
  arcs.push_back(arc_rec(3001, 2, 1.0));
  ARCWTR(unit, 3001, arcs.back().data(), st);
  ASSERT_EQ(st, 0);
  ARCWTR(unit, 3003, arcs.back().data(), st);
  EXPECT_EQ(st, -2);
  expect_arcs(unit, arcs);
  ARCMAX(unit, most);
  EXPECT_EQ(most, 300);
  ARCCLS(unit);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(entries("lines"), (std::vector<std::string>{"arc.adf", "bnd.adf", "dbltic.adf"}));

  // An update: the file on disk and other readers are untouched until it is closed.
  const std::string before = bytes("lines/arc.adf");
  int32_t upd = 0, reader = 0;
  ARCOPN(upd, Fstr(cover), 2, 1, st);
  ASSERT_EQ(st, 0);
  ARCOPN(reader, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  const auto old_5 = arcs[4];
  arcs[4] = arc_rec(5, 40, 5.5);
  ARCWTR(upd, 5, arcs[4].data(), st);
  ASSERT_EQ(st, 0);
  arcs[5][kArcLeft] = 77;  // the same length: in place
  ARCWTR(upd, 6, arcs[5].data(), st);
  ASSERT_EQ(st, 0);
  int32_t head[2] = {0, 9};
  auto added = arc_rec(0, 3, 0.5);
  ARCWT(upd, head, added.data() + 2, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(head[0], 3002);
  added[kArcNumber] = 3002;
  added[1] = 9;
  arcs.push_back(added);
  expect_arcs(upd, arcs);
  EXPECT_EQ(bytes("lines/arc.adf"), before);
  std::vector<int32_t> buf(static_cast<size_t>(arc_words(700000)));
  ARCRDR(reader, 5, buf.data(), 700000, st);
  EXPECT_TRUE(std::equal(old_5.begin(), old_5.end(), buf.begin()));
  ARCCLS(reader);
  ARCCLS(upd);
  EXPECT_EQ(entries("lines"), (std::vector<std::string>{"arc.adf", "bnd.adf", "dbltic.adf"}));
  ARCOPN(reader, Fstr(cover), 1, 1, st);
  expect_arcs(reader, arcs);
  ARCCLS(reader);
  set_precision(1);
}

TEST_F(MofeatStreaming, PolygonsGrowOnDiskAndLabelsUpdate) {
  const std::string cover = at("poly");
  int32_t unit = 0, st = 1;
  PALCRE(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  std::vector<int32_t> ip(kPalInt, 0);
  double box[4] = {0, 0, 10, 10};
  // Polygon p has p * kPalPart / 3 + p entries, written in parts of at most kPalPart.
  auto entry = [](int32_t p, int32_t e) { return p * 1000000 + e; };
  auto total = [](int32_t p) { return p * kPalPart / 3 + p; };
  for (int32_t p = 1; p <= 12; ++p) {
    int32_t n = total(p), written = std::min(n, kPalPart);
    ip[0] = p;
    ip[1] = written;
    for (int32_t e = 0; e < 3 * written; ++e) ip[kPalHead + e] = entry(p, e);
    PALWT(unit, ip.data(), box, st);
    ASSERT_EQ(st, 0);
    while (written < n) {
      int32_t k = std::min(kPalPart, n - written);
      std::vector<int32_t> more(static_cast<size_t>(k) * 3);
      for (int32_t e = 0; e < 3 * k; ++e) more[static_cast<size_t>(e)] = entry(p, 3 * written + e);
      PALWTM(unit, written + 1, more.data(), k, st);
      ASSERT_EQ(st, 0);
      written += k;
    }
  }
  PALCLS(unit);
  PALOPN(unit, Fstr(cover), 1, 1, st);
  ASSERT_EQ(st, 0);
  std::vector<int32_t> more(kPalPart * 3);
  double rb[4];
  for (int32_t p = 1; p <= 12; ++p) {
    PALRD(unit, ip.data(), rb, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(ip[1], total(p));
    EXPECT_EQ(ip[kPalHead], entry(p, 0));
    for (int32_t first = kPalPart + 1; first <= total(p); first += kPalPart) {
      PALRDM(unit, first, more.data(), st);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(more[0], entry(p, 3 * (first - 1)));
    }
  }
  PALCLS(unit);

  // Label points appended by an update.
  LABCRE(unit, Fstr(cover), 1, 1, st);
  int32_t li[kLabInt] = {1, 1};
  double lr[kLabReal] = {1, 2, 0, 1};
  LABWT(unit, li, lr, st);
  LABCLS(unit);
  EXTCOV(Fstr(cover), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  LABOPN(unit, Fstr(cover), 2, 1, st);
  ASSERT_EQ(st, 0);
  li[0] = 2;
  lr[0] = 5;
  LABWT(unit, li, lr, st);
  ASSERT_EQ(st, 0);
  int32_t n = 0;
  LABREC(unit, n);
  EXPECT_EQ(n, 2);
  LABRDR(unit, 2, li, lr, st);
  EXPECT_EQ(lr[0], 5);
  LABCLS(unit);
  LABOPN(unit, Fstr(cover), 1, 1, st);
  LABREC(unit, n);
  EXPECT_EQ(n, 2);
  LABCLS(unit);
}

TEST_F(MofeatStreaming, TableUpdatesAndItemsAddedToRecordsOnDisk) {
  // A table of many records; an item put in front of them moves their bytes.
  int32_t h = define(ws_, "grow.tab", {{"V", kIntDef}});
  const int32_t n = 300000;
  int32_t st = 1;
  for (int32_t i = 1; i <= n; ++i) INFPUT(h, i, &i, st);
  ASSERT_EQ(st, 0);
  INFADI(h, Fstr("FIRST"), Fstr(""), Fstr(""), kDoubleDef, kAddFirst, st);
  ASSERT_EQ(st, 0);
  INFADI(h, Fstr("LAST"), Fstr(""), Fstr(""), kText28Def, kAddLast, st);
  ASSERT_EQ(st, 0);
  struct Grown {
    double first;
    int32_t v;
    char last[28];
  };
  static_assert(sizeof(Grown) == 40, "the grown record");
  Grown g;
  for (int32_t i : {1, 2, 150000, n}) {
    INFGET(h, i, reinterpret_cast<int32_t*>(&g), st);
    EXPECT_EQ(g.first, 0);
    EXPECT_EQ(g.v, i);
    EXPECT_EQ(std::string(g.last, 28), std::string(28, ' '));
  }
  INFCLS(h);

  // An update: rewrites and a record beyond the end; other handles see the table as it was.
  int32_t nrec = 0;
  int32_t upd = open_table(ws_, "grow.tab", 2, nrec);
  int32_t old = open_table(ws_, "grow.tab", 1, nrec);
  ASSERT_GT(upd, 0);
  ASSERT_GT(old, 0);
  g.first = 2.5;
  g.v = -7;
  std::memcpy(g.last, "changed                     ", 28);
  INFPUT(upd, 7, reinterpret_cast<const int32_t*>(&g), st);
  ASSERT_EQ(st, 0);
  INFPUT(upd, n + 3, reinterpret_cast<const int32_t*>(&g), st);
  ASSERT_EQ(st, 0);
  Grown got;
  INFGET(upd, 7, reinterpret_cast<int32_t*>(&got), st);
  EXPECT_EQ(got.v, -7);
  INFGET(upd, n + 1, reinterpret_cast<int32_t*>(&got), st);
  EXPECT_EQ(got.v, 0);  // the gap holds empty records
  EXPECT_EQ(std::string(got.last, 28), std::string(28, ' '));
  INFGET(old, 7, reinterpret_cast<int32_t*>(&got), st);
  EXPECT_EQ(got.v, 7);
  INFCLS(upd);
  INFCLS(old);
  h = open_table(ws_, "grow.tab", 1, nrec);
  EXPECT_EQ(nrec, n + 3);
  INFGET(h, 7, reinterpret_cast<int32_t*>(&got), st);
  EXPECT_EQ(got.first, 2.5);
  INFGET(h, 8, reinterpret_cast<int32_t*>(&got), st);
  EXPECT_EQ(got.v, 8);
  INFCLS(h);
  for (auto& e : entries("qiro")) EXPECT_NE(e[0], '.') << e;
}

// Coordinates a coverage's precision cannot hold are refused by every writer.
TEST_F(MofeatStreaming, CoordinatesThePrecisionCannotHoldAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int32_t precision;
    double value;
    bool held;
  };
  const Case cases[] = {
      {1, inf, false},     {1, -inf, false},     {1, nan, false},     {1, 3.5e38, false},
      {1, -3.5e38, false}, {1, FLT_MAX, true},   {1, 1e30, true},     {2, inf, false},
      {2, nan, false},     {2, 3.5e38, true},    {2, -DBL_MAX, true},
  };
  int c = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.precision) + " " + std::to_string(k.value));
    set_precision(k.precision);
    const int32_t want = k.held ? 0 : -6;
    const std::string cover = at("c" + std::to_string(++c));
    int32_t unit = 0, st = 1;
    ARCCRE(unit, Fstr(cover), 1, 1, st);
    ASSERT_EQ(st, 0);
    auto rec = arc_rec(1, 2, 0);
    std::memcpy(rec.data() + kArcHead + 6, &k.value, 8);  // the second vertex's y
    ARCWTR(unit, 1, rec.data(), st);
    EXPECT_EQ(st, want);
    int32_t head[2] = {0, 0};
    ARCWT(unit, head, rec.data() + 2, st);
    EXPECT_EQ(st, want);
    int32_t count = -1;
    ARCREC(unit, count);
    EXPECT_EQ(count, k.held ? 2 : 0);
    ARCCLS(unit);

    LABCRE(unit, Fstr(cover), 1, 1, st);
    int32_t li[kLabInt] = {1, 1};
    for (int slot = 0; slot < kLabReal; ++slot) {
      double lr[kLabReal] = {0, 0, 0, 1};
      lr[slot] = k.value;
      LABWT(unit, li, lr, st);
      EXPECT_EQ(st, want) << slot;
    }
    LABCLS(unit);
    PALCRE(unit, Fstr(cover), 1, 1, st);
    std::vector<int32_t> ip(kPalInt, 0);
    double box[4] = {0, 0, k.value, 1};
    PALWT(unit, ip.data(), box, st);
    EXPECT_EQ(st, want);
    PALCLS(unit);
    TICOPN(unit, Fstr(cover), 2, 1, st);
    TICWT(unit, 1, k.value, 0, st);
    EXPECT_EQ(st, want);
    TICCLS(unit);
    double bnd[4] = {0, 0, k.value, 1};
    BOXSET(Fstr(cover), bnd, st);
    EXPECT_EQ(st, std::isfinite(k.value) ? 0 : -6);
    CDELET(Fstr(cover), st);

    // PUTLIN and PUTLAB report the value and spoil the coverage: it never appears.
    COVCRE(Fstr(cover), kCovNew, st);
    const double xy[] = {0, 0, 1, k.value};
    PUTLIN(1, 2, xy);
    PUTLAB(1, 1, 0, 0, k.value, 1);
    COVCLS();
    EXTCOV(Fstr(cover), kExtBndTic, st);
    EXPECT_EQ(st, k.held ? 0 : -2);
    EXPECT_EQ(exists("c" + std::to_string(c)), k.held);
  }
  set_precision(1);
}

}  // namespace
