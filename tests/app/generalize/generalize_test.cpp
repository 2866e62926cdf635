// Arc generalisation on hand-made coverages: weeded arcs, lengths in the AAT by the
// coverage's precision, the report, coverages without arcs or AAT, a tolerance that is not
// positive, and the sections and regions that follow the weeded arcs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child.h"
#include "generalize/gnarcs.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mofeat/arc.h"
#include "mofeat/feat.h"
#include "mofeat/pal.h"
#include "secsys/secsys.h"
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

struct Ended {
  std::string out;
  int code = -1;
};

// Runs the body in a child process: its output and how it ended.
Ended in_child(const std::function<void()>& body) {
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
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  Ended e;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) e.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

struct Workspace {
  testchild::TempDir ws;
  explicit Workspace(const std::string& description) { zemfix::build(zemfix::parse(description, "fixture"), ws.path); }
  std::string cover(const std::string& name) const { return ws / name; }
  std::string dump(const std::string& name) const { return zemfix::print({zemfix::read_dataset(ws.path, name)}); }
  std::string listing(const std::string& sub) const {
    return testchild::run({"/bin/sh", "-c", "ls " + sub}, ws.path).out;
  }
};

// The rows of the (last) table of a dump, blanks between the values collapsed to one.
std::vector<std::string> rows_of(const std::string& dump) {
  std::vector<std::string> out;
  size_t at = dump.rfind("    rows\n");
  size_t skip = 9;
  if (at == std::string::npos) at = dump.rfind("  rows\n"), skip = 7;
  if (at == std::string::npos) return out;
  size_t i = at + skip;
  while (i < dump.size()) {
    size_t eol = dump.find('\n', i);
    std::string line = dump.substr(i, eol - i), row, w;
    i = eol + 1;
    if (line == "end" || line == "  end") break;
    for (size_t p = 0; p <= line.size(); ++p) {
      if (p == line.size() || line[p] == ' ') {
        if (!w.empty()) row += (row.empty() ? "" : " ") + w, w.clear();
      } else {
        w += line[p];
      }
    }
    out.push_back(row);
  }
  return out;
}

// Runs GNARCS in a child; gives its output with the status word on the last line.
Ended gnarcs(const std::string& cover, double tolerance, int32_t kind = 1) {
  return in_child([&] {
    int32_t status = 12345;
    GNARCS(cover, tolerance, kind, status);
    std::printf("status %d\n", status);
  });
}

// (The fixture language takes no "#" in item names: FNODEN stands for FNODE#.)
const char* const kAatItems =
    "    item FNODEN  4  5  B  0\n    item TNODEN  4  5  B  0\n"
    "    item LPOLYN  4  5  B  0\n    item RPOLYN  4  5  B  0\n";

TEST(GeneralizeGnarcs, WeedsArcsAndUpdatesLengths) {
  struct Case {
    const char* name;
    const char* precision;
    const char* length_item;  // LENGTH's definition
    const char* row;          // the AAT row of arc 1 after generalisation
  } cases[] = {
      {"double", "double", "    item LENGTH  8 18  F  5\n", "1 2 0 0 31.18033988749895 7"},
      {"single", "single", "    item LENGTH  4 12  F  3\n", "1 2 0 0 31.18034 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w(std::string("coverage lines ") + c.precision +
                "\n  arc 1 from 1 to 2\n    0 0\n    10 0\n    20 0\n    30 5\n"
                "  arc 2 from 3 to 4\n    0 10\n    5 10\n"
                "  table aat\n" + kAatItems + c.length_item + "    item CODE  4  5  B  0\n"
                "    rows\n      1  2  0  0  1  7\n      3  4  0  0  1  8\n  end\nend\n");
    Ended e = gnarcs(w.cover("lines"), 0.001);
    EXPECT_EQ(e.out, "Generalized coverage " + w.cover("lines") +
                         "\nFrom: 6 Vertices and 2 Arcs\nTo  : 5 Vertices and 2 Arcs\nstatus 0\n");
    const std::string d = w.dump("lines");
    EXPECT_NE(d.find("  arc 1 id 1 from 1 to 2 left 0 right 0\n    0 0\n    20 0\n    30 5\n  arc 2 "), std::string::npos) << d;
    EXPECT_EQ(rows_of(d), (std::vector<std::string>{c.row, "3 4 0 0 5 8"})) << d;
    EXPECT_EQ(w.listing("lines"), "arc.adf\nbnd.adf\n" + std::string(c.precision[0] == 'd' ? "dbltic.adf\n" : "tic.adf\n"));
  }
}

TEST(GeneralizeGnarcs, EdgeCoverages) {
  struct Case {
    const char* name;
    const char* description;
    double tolerance;
    const char* out;  // after the coverage's name
  } cases[] = {
      {"no arcs", "coverage lines double\n  label 1 at 1 1\nend\n", 0.5,
       "\nFrom: 0 Vertices and 0 Arcs\nTo  : 0 Vertices and 0 Arcs\nstatus 0\n"},
      {"no AAT", "coverage lines double\n  arc 1\n    0 0\n    1 1\n    2 2\n    3 3\nend\n", 0.5,
       "\nFrom: 4 Vertices and 1 Arcs\nTo  : 2 Vertices and 1 Arcs\nstatus 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w(c.description);
    int32_t unit = 0, st = 0;
    ARCOPN(unit, w.cover("lines"), 1, 1, st);
    if (st == 0) {
      ARCCLS(unit);
    } else {
      ARCCRE(unit, w.cover("lines"), 1, 1, st);  // an empty ARC file
      ASSERT_EQ(st, 0);
      ARCCLS(unit);
    }
    Ended e = gnarcs(w.cover("lines"), c.tolerance);
    EXPECT_EQ(e.out, "Generalized coverage " + w.cover("lines") + c.out);
  }
}

// A tolerance that is not positive, and a coverage without arcs, are failures: a negative
// status, the arcs left as they were, no temporary ARC file.
TEST(GeneralizeGnarcs, Failures) {
  Workspace w("coverage lines double\n  arc 1\n    0 0\n    1 0\n    2 0\nend\n");
  const std::string before = w.dump("lines");
  for (double tol : {0.0, -1.0}) {
    SCOPED_TRACE(tol);
    Ended e = gnarcs(w.cover("lines"), tol);
    EXPECT_EQ(e.out, "The generalize tolerance must be greater than zero\nstatus -1\n");
  }
  Ended e = gnarcs(w.cover("none"), 1);
  EXPECT_NE(e.out.find("Cannot open ARC file under " + w.cover("none") + "\nstatus -1\n"), std::string::npos) << e.out;
  EXPECT_EQ(w.dump("lines"), before);
  EXPECT_EQ(w.listing("lines"), "arc.adf\nbnd.adf\ndbltic.adf\n");
}

// Sections and regions follow the weeded arcs: arc numbers stay, positions are taken along
// the weeded arcs (here the same), the section table comes back sorted, every region's RXP
// file is emptied.
TEST(GeneralizeGnarcs, SectionsAndRegionsFollow) {
  Workspace w(
      "coverage lines double\n"
      "  arc 1\n    0 0\n    10 0\n    20 0\n    40 0\n"
      "  arc 2\n    0 10\n    10 20\n    20 20\nend\n"
      "table lines.secbus\n"
      "  item ROUTELINKN  4  5  B  0\n  item ARCLINKN  4  5  B  0\n"
      "  item F-MEAS  4 12  F  3\n  item T-MEAS  4 12  F  3\n  item F-POS  4 12  F  3\n  item T-POS  4 12  F  3\n"
      "  item BUSN  4  5  B  0\n  item BUS-ID  4  5  B  0\n"
      "  rows\n    2  1  100  50  75  25  1  1\n    1  2  0  7  0  100  2  2\n    1  1  10  20  25  50  3  3\nend\n"
      "table lines.ratbus\n  item BUSN  4  5  B  0\n  item BUS-ID  4  5  B  0\n  rows\n    1  11\n    2  22\nend\n");
  // A region subclass "zones" naming both arcs.
  int32_t unit = 0, st = 0;
  PALCRE3(unit, w.cover("lines"), "zones", 1, st);
  ASSERT_EQ(st, 0);
  std::array<int32_t, 8> ipart{1, 2, 1, 0, 0, 2, 0, 0};
  std::vector<int32_t> rec(mofeat::kPalInt);
  std::copy(ipart.begin(), ipart.end(), rec.begin());
  const double box[4] = {0, 0, 40, 20};
  PALWT(unit, rec.data(), box, st);
  PALCLS(unit);
  RXPCRE(unit, w.cover("lines"), "zones", st);
  RXPCLS(unit);
  Ended e = gnarcs(w.cover("lines"), 0.001);
  EXPECT_NE(e.out.find("From: 7 Vertices and 2 Arcs\nTo  : 5 Vertices and 2 Arcs\nstatus 0\n"), std::string::npos)
      << e.out;
  const std::string sec = w.dump("lines.secbus");
  // Route records are numbered again in the order the sections use them: route 2 first.
  EXPECT_EQ(rows_of(sec), (std::vector<std::string>{"1 1 100 50 75 25 1 1", "2 2 0 7 0 100 2 2", "2 1 10 20 25 50 3 3"}))
      << sec;
  const std::string rat = w.dump("lines.ratbus");
  EXPECT_EQ(rows_of(rat), (std::vector<std::string>{"2 22", "1 11"})) << rat;  // records copied whole
  // The region still names arcs 1 and 2.
  PALOPN3(unit, w.cover("lines"), "zones", 1, st);
  ASSERT_EQ(st, 0);
  double rbox[4];
  PALRD(unit, rec.data(), rbox, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<int32_t>(rec.begin(), rec.begin() + 8), (std::vector<int32_t>{1, 2, 1, 0, 1, 2, 0, 1}));
  PALCLS(unit);
  EXPECT_EQ(w.listing("lines"), "arc.adf\nbnd.adf\ndbltic.adf\nzones.pal\nzones.rxp\n");
}

}  // namespace
