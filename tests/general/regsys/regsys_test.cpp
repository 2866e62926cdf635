// The set system (member order, sign merges, set operations, iterators, failures) and region
// maintenance on hand-made coverages with a region subclass.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mofeat/pal.h"
#include "regsys/mainrg2.h"
#include "regsys/setsys.h"
#include "secsys/vscratch.h"

namespace {

struct Libraries : ::testing::Environment {
  void SetUp() override {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
  }
};
const auto* const libraries = ::testing::AddGlobalTestEnvironment(new Libraries);

using Members = std::vector<std::pair<int32_t, int32_t>>;

Members members(int32_t type, int32_t key) {
  Members out;
  int32_t m[2], end = 0;
  for (;;) {
    MBRNXT(type, key, m, end);
    if (end) break;
    out.emplace_back(m[0], m[1]);
  }
  return out;
}

void add(int32_t type, int32_t key, const Members& ms) {
  for (auto [a, b] : ms) {
    const int32_t m[2] = {a, b};
    ADDMBR(type, key, m);
  }
}

struct Sets {
  explicit Sets(int32_t n = 3) { SETINI(n); }
  ~Sets() { SETEND(); }
};

// Members stand in order of first value, then of the absolute second value; the same member
// added again merges signs: equal signs give a negative second value, opposite a positive one.
TEST(RegsysSets, AddOrderAndSignMerge) {
  struct Case {
    const char* name;
    Members added, held;
  } cases[] = {
      {"ordered", {{0, 5}, {0, 2}, {1, 1}, {0, 9}}, {{0, 2}, {0, 5}, {0, 9}, {1, 1}}},
      {"by absolute second value", {{0, -7}, {0, 3}}, {{0, 3}, {0, -7}}},
      {"twice with equal signs", {{0, 4}, {0, 4}}, {{0, -4}}},
      {"twice with opposite signs", {{0, 4}, {0, -4}}, {{0, 4}}},
      {"negative twice", {{0, -4}, {0, -4}}, {{0, -4}}},
      {"first value decides first", {{2, 1}, {1, 9}, {1, -3}}, {{1, -3}, {1, 9}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sets s;
    add(1, 4, c.added);
    EXPECT_EQ(members(1, 4), c.held);
    EXPECT_EQ(members(1, 3), Members{});  // keys below the high mark are empty sets
    EXPECT_EQ(members(1, 5), Members{});  // and above it too
  }
}

TEST(RegsysSets, RemovePopAppendCopy) {
  Sets s;
  add(1, 2, {{0, 1}, {0, 2}, {0, 3}});
  const int32_t two[2] = {0, -2};  // the same member: the sign does not count
  DELMBR(1, 2, two);
  EXPECT_EQ(members(1, 2), (Members{{0, 1}, {0, 3}}));
  int32_t m[2], empty = 0;
  POPMBR(1, 2, m, empty);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(std::make_pair(m[0], m[1]), std::make_pair(0, 1));
  POPMBR(1, 2, m, empty);
  POPMBR(1, 2, m, empty);
  EXPECT_EQ(empty, 1);
  int32_t first = 0;
  FSTELM(1, 2, first, empty);
  EXPECT_EQ(empty, 1);
  // Freed elements are used again.
  const int32_t before = setblk.count;
  int32_t last = -1;
  for (int32_t v : {5, 6, 7}) {
    const int32_t x[2] = {1, v};
    SETAPP(2, 9, x, last);
  }
  EXPECT_EQ(setblk.count, before);
  EXPECT_EQ(members(2, 9), (Members{{1, 5}, {1, 6}, {1, 7}}));
  CPYSET(2, 9, 3, 1);
  EXPECT_EQ(members(3, 1), (Members{{1, 5}, {1, 6}, {1, 7}}));
  DELSET(2, 9);
  EXPECT_EQ(members(2, 9), Members{});
  EXPECT_EQ(members(3, 1), (Members{{1, 5}, {1, 6}, {1, 7}}));
  SETNIL(3, 1);
  EXPECT_EQ(members(3, 1), Members{});
}

TEST(RegsysSets, UnionIntersectionSameness) {
  Sets s;
  add(1, 1, {{0, 1}, {0, 2}, {0, -3}});
  add(1, 2, {{0, -2}, {0, 3}, {0, 4}});
  struct Case {
    int32_t sign;
    Members result;
  } unions[] = {
      {0, {{0, 1}, {0, 2}, {0, -3}, {0, 4}}},
      {1, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},  // signs merged as ADDMBR does
      {2, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}},  // only positive second values: not -3, not -2
  };
  for (const Case& c : unions) {
    SCOPED_TRACE(c.sign);
    SETUNI(c.sign, 1, 1, 1, 2, 2, 1);
    EXPECT_EQ(members(2, 1), c.result);
  }
  SETINT(1, 1, 1, 2, 2, 2);
  EXPECT_EQ(members(2, 2), (Members{{0, 2}, {0, -3}}));
  int32_t same = -1;
  SETSAM(1, 1, 1, 2, same);
  EXPECT_EQ(same, 0);
  CPYSET(1, 1, 3, 3);
  SETSAM(1, 1, 3, 3, same);
  EXPECT_EQ(same, 1);
  // A union into one of its own sets.
  SETUNI(0, 1, 1, 1, 2, 1, 1);
  EXPECT_EQ(members(1, 1), (Members{{0, 1}, {0, 2}, {0, -3}, {0, 4}}));
}

TEST(RegsysSets, Iterators) {
  Sets s;
  add(1, 1, {{0, 1}, {0, 2}});
  add(1, 3, {{0, 3}});
  // The scan over a type goes through the sets in key order.
  std::vector<std::pair<int32_t, int32_t>> seen;
  int32_t key = 0, m[2], end = 0;
  for (;;) {
    SETSCN(1, key, m, end);
    if (end) break;
    seen.emplace_back(key, m[1]);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}, {3, 3}}));
  // MSTSCN keeps one cursor per set number.
  MSTSCN(1, 1, m, end);
  EXPECT_EQ(m[1], 1);
  MSTSCN(1, 3, m, end);
  EXPECT_EQ(m[1], 3);
  MSTSCN(1, 1, m, end);
  EXPECT_EQ(m[1], 2);
  MSTSCN(1, 1, m, end);
  EXPECT_EQ(end, 1);
  MSTSCN(1, 1, m, end);  // started again after the end
  EXPECT_EQ(end, 0);
  EXPECT_EQ(m[1], 1);
  // SEENXT reads without stepping; GETNOW steps.
  int32_t e = -1;
  SEENXT(1, 1, m, end, e);
  SEENXT(1, 1, m, end, e);
  EXPECT_EQ(m[1], 1);
  GETNOW(m, e);
  SEENXT(1, 1, m, end, e);
  EXPECT_EQ(m[1], 2);
  // SETRET forgets a type's sets; SETCLR every type's.
  SETRET(1);
  EXPECT_EQ(members(1, 1), Members{});
  add(2, 1, {{0, 1}});
  SETCLR();
  EXPECT_EQ(members(2, 1), Members{});
}

// ---------------------------------------------------------------------------------------
// Failures end the command with the routine's message.

std::string fatal_output(const std::function<void()>& body) {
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

TEST(RegsysSets, Failures) {
  struct Case {
    const char* message;
    std::function<void()> body;
  } cases[] = {
      {"Wrong number of set types (SETINI)", [] { SETINI(6); }},
      {"Wrong number of set types (SETINI)", [] { SETINI(0); }},
      {"Wrong set type number (SETRET)", [] { SETRET(6); }},
      {"Invalid old arc number (AONADD)", [] { SETINI(1); AONADD(0, 1); }},
      {"Invalid new arc number (AONADD)", [] { SETINI(1); AONADD(1, -2); }},
      {"Set number out of range (MSTSCN)",
       [] {
         SETINI(1);
         int32_t m[2], end = 0;
         MSTSCN(1, 101, m, end);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out = fatal_output(c.body);
    EXPECT_NE(out.find(std::string(c.message) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("completion 3\n"), std::string::npos) << out;
  }
}

// ---------------------------------------------------------------------------------------
// Region maintenance.

using Entries = std::vector<std::array<int32_t, 3>>;

// A coverage with arcs 1 .. n and, when asked, a region subclass "zones" with its records.
struct Regions {
  testchild::TempDir dir;
  std::string cover;
  explicit Regions(int32_t narcs, const std::vector<Entries>& records, bool with_rxp = true)
      : cover(dir / "parcels") {
    int32_t unit = 0, st = 0;
    ARCCRE(unit, cover, 1, 1, st);
    EXPECT_EQ(st, 0);
    for (int32_t k = 1; k <= narcs; ++k) {
      int32_t head[2] = {0, 0};
      struct {
        int32_t w[6];
        double xy[4];
      } body{{k, 0, 0, 0, 0, 2}, {0, double(k), 1, double(k)}};
      ARCWT(unit, head, body.w, st);
    }
    ARCCLS(unit);
    if (!records.empty()) write_records(cover, records);
    if (with_rxp) {
      RXPCRE(unit, cover, "zones", st);
      EXPECT_EQ(st, 0);
      RXPCLS(unit);
    }
    EXTCOV(cover, mofeat::kExtBndTic, st);
    EXPECT_EQ(st, 0);
  }
  static void write_records(const std::string& cover, const std::vector<Entries>& records) {
    int32_t unit = 0, st = 0;
    PALCRE3(unit, cover, "zones", 1, st);
    ASSERT_EQ(st, 0);
    std::vector<int32_t> ipart(mofeat::kPalInt);
    const double box[4] = {0, 0, 1, 1};
    int32_t number = 0;
    for (const Entries& r : records) {
      ipart[0] = ++number;
      const size_t first = std::min<size_t>(r.size(), mofeat::kPalPart);
      ipart[1] = static_cast<int32_t>(first);
      for (size_t i = 0; i < first; ++i)
        for (int k = 0; k < 3; ++k) ipart[2 + 3 * i + k] = r[i][static_cast<size_t>(k)];
      PALWT(unit, ipart.data(), box, st);
      ASSERT_EQ(st, 0);
      for (size_t from = first; from < r.size(); from += mofeat::kPalPart) {
        const size_t n = std::min<size_t>(r.size() - from, mofeat::kPalPart);
        std::vector<int32_t> more(3 * n);
        for (size_t i = 0; i < n; ++i)
          for (int k = 0; k < 3; ++k) more[3 * i + k] = r[from + i][static_cast<size_t>(k)];
        PALWTM(unit, static_cast<int32_t>(from + 1), more.data(), static_cast<int32_t>(n), st);
        ASSERT_EQ(st, 0);
      }
    }
    PALCLS(unit);
  }
  std::vector<Entries> records() const {
    std::vector<Entries> out;
    int32_t unit = 0, st = 0;
    PALOPN3(unit, cover, "zones", 1, st);
    if (st != 0) return out;
    std::vector<int32_t> ipart(mofeat::kPalInt), more(3 * mofeat::kPalPart);
    double box[4];
    for (;;) {
      PALRD(unit, ipart.data(), box, st);
      if (st != 0) break;
      Entries e;
      for (int32_t i = 0; i < ipart[1]; ++i) {
        const int32_t* p = nullptr;
        if (i < mofeat::kPalPart) {
          p = ipart.data() + 2 + 3 * i;
        } else {
          if (i % mofeat::kPalPart == 0) PALRDM(unit, i + 1, more.data(), st);
          p = more.data() + 3 * (i % mofeat::kPalPart);
        }
        e.push_back({p[0], p[1], p[2]});
      }
      out.push_back(e);
    }
    PALCLS(unit);
    return out;
  }
};

// An arc-reference file: record r lists the old arcs of new arc r, then a word that is not one.
struct ArcRef {
  VScratch file;
  explicit ArcRef(const std::vector<std::vector<int32_t>>& olds) {
    EXPECT_EQ(file.create(), 0);
    int32_t r = 0;
    for (std::vector<int32_t> w : olds) {
      w.push_back(1);
      VWRITE(file.unit(), ++r, w.data(), static_cast<int32_t>(w.size()));
    }
  }
};

TEST(RegsysRegions, ArcsReplacedByTheirNewArcs) {
  // Old arc 1 became new arcs 2 and 3, old arc 2 new arc 1; old arc 3 went.
  Regions c(3, {{{1, 7, 8}, {0, 5, 6}, {-2, 9, 9}}, {{3, 1, 1}, {2, 4, 4}}});
  ArcRef ref({{2}, {1}, {-1}});
  int32_t status = 99;
  MAINRG2(c.cover, c.cover, ref.file.unit(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(c.records(), (std::vector<Entries>{{{2, 0, 1}, {3, 0, 1}, {0, 5, 6}, {1, 0, 1}}, {{1, 0, 1}}}));
  // The RXP file is emptied (made again), and no temporary coverage is left.
  std::string listing;
  {
    testchild::Result r = testchild::run({"/bin/ls", "-a"}, c.dir.path);
    listing = r.out;
  }
  EXPECT_EQ(listing, ".\n..\n.child.err\n.child.out\nparcels\nqiro\n");
  int32_t exists = 0;
  REGEXI(c.cover, "zones", exists);
  EXPECT_EQ(exists, 1);
}

TEST(RegsysRegions, CoverageWithoutRegionsIsLeftAlone) {
  Regions c(2, {}, false);
  ArcRef ref({{1}, {2}});
  int32_t status = 99;
  MAINRG2(c.cover, c.cover, ref.file.unit(), status);
  EXPECT_EQ(status, 99);
}

// A record longer than one part: every part is read and the output written in parts again.
TEST(RegsysRegions, LongRecordsInParts) {
  Entries big;
  for (int32_t i = 0; i < 25000; ++i) big.push_back({i % 2 == 0 ? 1 : 0, i, i});
  Regions c(1, {big});
  ArcRef ref(std::vector<std::vector<int32_t>>{{1}});
  int32_t status = 0;
  MAINRG2(c.cover, c.cover, ref.file.unit(), status);
  ASSERT_EQ(status, 0);
  Entries want;
  for (int32_t i = 0; i < 25000; ++i) want.push_back(i % 2 == 0 ? std::array<int32_t, 3>{1, 0, 1} : std::array<int32_t, 3>{0, i, i});
  std::vector<Entries> got = c.records();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], want);
}

// Into another coverage: its subclass PAL file is written, the source keeps its own.
TEST(RegsysRegions, IntoAnotherCoverage) {
  Regions c(2, {{{1, 0, 0}, {2, 0, 0}}});
  Regions out(2, {{{9, 9, 9}}});
  ArcRef ref({{2}, {1}});
  int32_t status = 0;
  MAINRG2(c.cover, out.cover, ref.file.unit(), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.records(), (std::vector<Entries>{{{2, 0, 1}, {1, 0, 1}}}));
  EXPECT_EQ(c.records(), (std::vector<Entries>{{{1, 0, 0}, {2, 0, 0}}}));
}

}  // namespace
