// Section channels and section maintenance on hand-made coverages with a route system: the
// sections of an old arc cut into two new arcs, found by the relative positions and by
// distance, their measures, routes and numbering; the sort of a section table; the modes
// that touch nothing; the limit of pieces per old arc.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "cross/anc.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/feat.h"
#include "secsys/mainsc.h"
#include "secsys/secsys.h"
#include "secsys/vscratch.h"
#include "zemfix/zemfix.h"

namespace {

struct Libraries : ::testing::Environment {
  void SetUp() override {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
    SECBD();
  }
};
const auto* const libraries = ::testing::AddGlobalTestEnvironment(new Libraries);

// (The fixture language takes no "#" in item names: ROUTELINKN stands for ROUTELINK#.)
const char* const kSectionItems =
    "  item ROUTELINKN  4  5  B  0\n"
    "  item ARCLINKN    4  5  B  0\n"
    "  item F-MEAS      4 12  F  3\n"
    "  item T-MEAS      4 12  F  3\n"
    "  item F-POS       4 12  F  3\n"
    "  item T-POS       4 12  F  3\n"
    "  item BUSN        4  5  B  0\n"
    "  item BUS-ID      4  5  B  0\n";

// The old coverage: arc 1 from (0, 0) to (40, 0) and arc 2 elsewhere; its route system "bus"
// with two routes. The new coverage: arc 1 from (0, 0) to (10, 0) and arc 2 from (10, 0) to
// (40, 0) (or the other way round), both made from old arc 1; old arc 2 went.
struct Routes {
  testchild::TempDir ws;
  std::string old_cover, new_cover;
  Routes(bool second_reversed, const std::string& sections) : old_cover(ws / "old"), new_cover(ws / "new") {
    const std::string arc2 = second_reversed ? "    40 0\n    10 0\n" : "    10 0\n    40 0\n";
    const std::string text =
        "coverage old double\n  arc 1\n    0 0\n    40 0\n  arc 2\n    0 50\n    5 50\nend\n"
        "coverage new double\n  arc 1\n    0 0\n    10 0\n  arc 2\n" + arc2 + "end\n"
        "table old.secbus\n" + std::string(kSectionItems) + "  rows\n" + sections + "end\n"
        "table old.ratbus\n  item BUSN    4  5  B  0\n  item BUS-ID  4  5  B  0\n  item NAME    8  8  C  0\n"
        "  rows\n    1  11  north\n    2  22  south\n    3  33  west\nend\n";
    zemfix::build(zemfix::parse(text, "routes"), ws.path);
  }
  std::string table(const std::string& name) {
    return zemfix::print({zemfix::read_dataset(ws.path, name)});
  }
};

// The ancestry of the two new arcs (both from old arc 1) and their vertex positions along it.
struct Files {
  VScratch anc, pos;
  Files(bool second_reversed) {
    EXPECT_EQ(anc.create(), 0);
    EXPECT_EQ(pos.create(), 0);
    const int32_t a1[2] = {1, 1}, a2[2] = {second_reversed ? -1 : 1, 1};
    VWRITE(anc.unit(), 1, a1, 2);
    VWRITE(anc.unit(), 2, a2, 2);
    const float p1[2] = {0, 25}, p2f[2] = {25, 100}, p2r[2] = {100, 25};
    int32_t w[2];
    std::memcpy(w, p1, sizeof w);
    VWRITE(pos.unit(), 1, w, 2);
    std::memcpy(w, second_reversed ? p2r : p2f, sizeof w);
    VWRITE(pos.unit(), 2, w, 2);
  }
};

// Old sections: route 2 on old arc 1 from 10 to 50 per cent with measures 0 to 40; route 1 on
// old arc 2, which went; route 3 on old arc 1 running against it, from 75 to 25 per cent.
const char* const kSections =
    "    2  1    0  40  10  50  1  1\n"
    "    1  2    5   6   0 100  2  2\n"
    "    3  1  100  50  75  25  3  3\n";

void run_mode(Routes& r, Files& f, int32_t mode, int32_t& status) {
  int32_t unit = 0, st = 0;
  ARCOPN(unit, r.new_cover, 1, 1, st);
  ASSERT_EQ(st, 0);
  MAINSC(unit, f.anc.unit(), mode > 4 ? f.pos.unit() : -1, r.old_cover, " ", r.new_cover, mode, status);
  ARCCLS(unit);
}

// The rows of a table dump as numbers.
std::vector<std::vector<double>> rows_of(const std::string& dump) {
  std::vector<std::vector<double>> out;
  size_t at = dump.find("  rows\n");
  if (at == std::string::npos) return out;
  std::istringstream in(dump.substr(at + 7));
  std::string line;
  while (std::getline(in, line) && line != "end") {
    std::istringstream words(line);
    std::vector<double> row;
    double v;
    while (words >> v) row.push_back(v);
    out.push_back(row);
  }
  return out;
}

// Equal within the rounding of single-precision positions; the identifier (last item) is not
// maintained and not compared.
void expect_rows(const std::vector<std::vector<double>>& got, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(got[i].size(), 8u);
    for (size_t k = 0; k < 7; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-3) << "item " << k + 1;
  }
}

// New arc 1 holds 10 .. 25 per cent of the old arc, new arc 2 the rest; the measures are
// interpolated where a section's stretch ends at a new arc's end. The sections are sorted
// by route and from-measure and numbered again; the routes are copied in the order of use.
// Route 3 runs against the old arc; its stretch touches new arc 1 only at a point.
TEST(SecsysMainsc, SectionsFollowTheNewArcs) {
  const std::vector<std::vector<double>> along = {
      {1, 1, 0, 15, 40, 100, 1}, {1, 2, 15, 40, 0, 33.333, 2}, {2, 2, 100, 50, 66.667, 0, 3}};
  const std::vector<std::vector<double>> against = {
      {1, 1, 0, 15, 40, 100, 1}, {1, 2, 15, 40, 100, 66.667, 2}, {2, 2, 100, 50, 33.333, 100, 3}};
  struct Case {
    const char* name;
    int32_t mode;
    bool reversed;
    const std::vector<std::vector<double>>& rows;
  } cases[] = {
      {"positions", 5, false, along},
      {"distance", 2, false, along},
      {"positions, new arc against the old", 5, true, against},
      {"distance, new arc against the old", 2, true, against},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Routes r(c.reversed, kSections);
    Files f(c.reversed);
    int32_t status = -9;
    run_mode(r, f, c.mode, status);
    ASSERT_EQ(status, 0);
    const std::string got = r.table("new.secbus");
    expect_rows(rows_of(got), c.rows);
    // Route 2 was used first, then route 3; route 1 (on the arc that went) is not copied.
    const std::string rat = r.table("new.ratbus");
    EXPECT_NE(rat.find("  rows\n    2  22  \"south\"\n    3  33  \"west\"\nend\n"), std::string::npos) << rat;
    // The old tables stay as they were.
    EXPECT_EQ(rows_of(r.table("old.secbus")).size(), 3u);
  }
}

// Mode 6 replaces the coverage's own tables: the scratch tables are renamed over them and
// no scratch table is left.
TEST(SecsysMainsc, InPlaceReplacesTheTables) {
  Routes r(false, kSections);
  Files f(false);
  int32_t unit = 0, st = 0;
  ARCOPN(unit, r.new_cover, 1, 1, st);
  ASSERT_EQ(st, 0);
  int32_t status = -9;
  MAINSC(unit, f.anc.unit(), f.pos.unit(), r.old_cover, r.old_cover, r.old_cover, 6, status);
  ARCCLS(unit);
  ASSERT_EQ(status, 0);
  expect_rows(rows_of(r.table("old.secbus")),
              {{1, 1, 0, 15, 40, 100, 1}, {1, 2, 15, 40, 0, 33.333, 2}, {2, 2, 100, 50, 66.667, 0, 3}});
  testchild::Result dir = testchild::run({"/bin/sh", "-c", "ls qiro | grep -c dat"}, r.ws.path);
  EXPECT_EQ(dir.out, "6\n");  // BND and TIC tables of both coverages, and the two tables: no scratch table
}

TEST(SecsysMainsc, ModesThatTouchNothing) {
  Routes r(false, kSections);
  Files f(false);
  const std::string before = r.table("old.secbus");
  // Mode 1: the builder's ancestor table goes, nothing else happens.
  ANCINI();
  int32_t status = -9;
  MAINSC(0, 0, -1, r.old_cover, " ", r.new_cover, 1, status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(ancblk.live);
  // A coverage without section tables.
  status = -9;
  int32_t unit = 0, st = 0;
  ARCOPN(unit, r.new_cover, 1, 1, st);
  MAINSC(unit, f.anc.unit(), -1, r.new_cover, " ", r.new_cover, 2, status);
  ARCCLS(unit);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(r.table("old.secbus"), before);
  // A coverage that does not exist cannot be scanned.
  status = 0;
  MAINSC(0, f.anc.unit(), -1, r.ws / "none", " ", r.ws / "none", 2, status);
  EXPECT_EQ(status, -1);
}

// Section channels: create with a template, append, read back, sort into another table.
TEST(SecsysChannels, CreateWriteReadSort) {
  Routes r(false, "    3  1  5  6  0 100  1  1\n    1  2  9  9  0 100  2  2\n    1  1  2  3  0 100  3  3\n");
  int32_t in = 0, out = 0, st = 0;
  SECOPN(in, r.old_cover, "bus", 1, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(SECINF(in, 1), 32);
  SECCRE(out, r.new_cover, "bus", in, st);
  ASSERT_EQ(st, 0);
  std::vector<int32_t> area(kMscWork);
  SECSRT(in, out, area.data(), kMscWork, st);
  EXPECT_EQ(st, 0);
  SECCLS(in);
  SECCLS(out);
  expect_rows(rows_of(r.table("new.secbus")), {{1, 1, 2, 3, 0, 100, 1}, {1, 2, 9, 9, 0, 100, 2}, {3, 1, 5, 6, 0, 100, 3}});
  // Every slot is free again; the 31st open of a table finds none.
  std::vector<int32_t> slots;
  for (int i = 0; i < kSecSlots; ++i) {
    int32_t s = 0;
    SECOPN(s, r.old_cover, "bus", 1, st);
    ASSERT_EQ(st, 0);
    slots.push_back(s);
  }
  int32_t s = 0;
  SECOPN(s, r.old_cover, "bus", 1, st);
  EXPECT_EQ(st, -1);
  for (int32_t k : slots) SECCLS(k);
}

std::string child_output(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>([](const int32_t& kind) {
      std::printf("completion %d\n", kind);
      std::fflush(stdout);
      EXIT(kind);
    })));
    body();
    std::printf("returned\n");
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[1024];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// An old arc cut into more pieces than a relative-position record holds.
TEST(SecsysMainsc, ArcCutIntoTooManyPieces) {
  for (int32_t pieces : {kMscPieces, kMscPieces + 1}) {
    SCOPED_TRACE(pieces);
    std::string out = child_output([pieces] {
      VScratch anc, rel;
      anc.create();
      rel.create();
      const int32_t rec[2] = {1, 1};
      for (int32_t r = 1; r <= pieces; ++r) VWRITE(anc.unit(), r, rec, 2);
      std::vector<int32_t> area(kMscWork);
      int32_t st = 0;
      MSCSRT(anc.unit(), rel.unit(), -1, area.data(), kMscWork, st);
      std::vector<int32_t> list(kMscPieces + 1);
      int32_t n = 0;
      VREADR(rel.unit(), 1, list.data(), kMscPieces + 1, n, st);
      std::printf("%d new arcs, first %d, last %d\n", n, list[0], list[static_cast<size_t>(n - 1)]);
    });
    if (pieces == kMscPieces)
      EXPECT_EQ(out, "10000 new arcs, first 1, last 10000\nreturned\n");
    else
      EXPECT_EQ(out, "Out of space - Arc cut into > 10000 pieces.\ncompletion 2\n");
  }
}

}  // namespace
