// QEX file units and the line cache: lines as served, the routine index, positioning, the date
// check, exact names, eviction of idle files and the protection of files opened from a parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/kfile.h"
#include "qex/srcsys.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

class QexKfile : public qextest::RawTest {
 protected:
  // Returns the unit, or 0 when KOPEN fails; 0 can stand for failure because units count from 1. A
  // parent of 0 means none.
  int32_t open(const std::string& name, int32_t parent = 0, int32_t* status = nullptr) {
    int32_t unit = 0, enc = 0, st = 0;
    KOPEN(unit, parent, Fstr(name), enc, st);
    if (status) *status = st;
    return st == 0 ? unit : 0;
  }
  std::vector<std::string> read_all(int32_t unit) {
    std::vector<std::string> out;
    char buf[kLineMax];
    // Status 1 marks the end of the file and brings no line with it. The buffer is a fixed-length
    // field, so the length alone says how much of it counts.
    for (;;) {
      int32_t length = 0, st = 0;
      KREAD(unit, Fstr(buf), length, st);
      if (st == 1) break;
      out.push_back(std::string(buf, static_cast<size_t>(length)));
    }
    return out;
  }
  // Opens, reads every line and closes.
  void touch(const std::string& name) {
    int32_t u = open(name);
    ASSERT_NE(u, 0) << name;
    read_all(u);
    KCLOSE(u);
  }
  bool cached(const std::string& name) {
    for (const KSlot& s : core().kf.slot)
      if (s.name.trim() == full(name)) return s.lines > 0;
    return false;
  }
  // With the default width of 32, 4096 such lines fill the cache exactly; the eviction tests below
  // rest on that figure.
  void lines(const std::string& name, int n, int width = 32) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(static_cast<size_t>(width), 'x') + "\n";
    write(name, text);
  }
};

TEST_F(QexKfile, LinesAsServed) {
  write("a.qex",
        "&routine first\n"
        "  say hello /* comment\n"
        "  x = 'a /* b' /* kept whole\n"
        "/* only a comment\n"
        "\n"
        "&ROUTINE  Second extra\r\n"
        "&routine abcdefghijklmnopqrstuvw\n"
        "&routine abcdefghijklmnopqrstuvwx\n"
        "&rout xxxxxxxxxxxxxxxx\n" +
            std::string(70, 'L') + "\n");
  int32_t u = open("a.qex");
  ASSERT_NE(u, 0);
  EXPECT_EQ(read_all(u), (std::vector<std::string>{"&routine first", "  say hello", "  x = 'a /* b' /* kept whole", "",
                                                   "", "&ROUTINE  Second extra", "&routine abcdefghijklmnopqrstuvw",
                                                   "&routine abcdefghijklmnopqrstuvwx", "&rout xxxxxxxxxxxxxxxx",
                                                   std::string(70, 'L')}));
  // Labels match in either case and end at the first blank. One of 23 characters is found and one
  // of 24 is not, and &rout does not count as &routine.
  const std::pair<const char*, int32_t> labels[] = {
      {"first", 1}, {"SECOND", 6}, {"ABCDEFGHIJKLMNOPQRSTUVW", 7}, {"abcdefghijklmnopqrstuvwx", -1},
      {"rout", -1}, {"missing", -1}, {"abcdefghijklmnopqrstuvwxyz", -1}};
  for (const auto& [label, line] : labels) {
    int32_t got = 0;
    KLOC(u, Fstr(label), got);
    EXPECT_EQ(got, line) << label;
  }
  // A line longer than the field: its first characters and status -1.
  KREWND(u);
  int32_t st = 0, length = 0;
  KSKIP(u, 9, st);
  EXPECT_EQ(st, 0);
  char small[8];
  KREAD(u, Fstr(small), length, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(std::string(small, 8), "LLLLLLLL");
  KCLOSE(u);
}

TEST_F(QexKfile, RoutineIndexHoldsThirtyFiveLabels) {
  std::string text;
  // One routine per line puts label rN at line N, so r36 is in the file but lies past the end of
  // the index.
  for (int i = 1; i <= 36; ++i) text += "&routine r" + std::to_string(i) + "\n";
  write("r.qex", text);
  int32_t u = open("r.qex");
  int32_t line = 0;
  KLOC(u, Fstr("r35"), line);
  EXPECT_EQ(line, 35);
  KLOC(u, Fstr("r36"), line);
  EXPECT_EQ(line, -1);
  KCLOSE(u);
}

TEST_F(QexKfile, SkippingAndRewinding) {
  write("s.qex", "1\n2\n3\n4\n5\n");
  int32_t u = open("s.qex"), st = 0, length = 0;
  char buf[8];
  KSKIP(u, 2, st);
  EXPECT_EQ(st, 0);
  // The read itself moves on by one line, so the next skip starts from 4 and ends at 6, one past
  // the five lines. After the rewind, a skip of 7 would end at 8 and is refused.
  KREAD(u, Fstr(buf), length, st);
  EXPECT_EQ(buf[0], '3');
  KSKIP(u, 2, st);  // to exactly one past the last line
  EXPECT_EQ(st, 0);
  KREAD(u, Fstr(buf), length, st);
  EXPECT_EQ(st, 1);
  KREWND(u);
  KSKIP(u, 7, st);  // more than one past
  EXPECT_EQ(st, -1);
  KREWND(u);
  KREAD(u, Fstr(buf), length, st);
  EXPECT_EQ(buf[0], '1');
  KCLOSE(u);
}

TEST_F(QexKfile, ChangedFileIsReadAgainAndNamesAreExact) {
  write("m.qex", "old\n");
  int32_t u = open("m.qex");
  EXPECT_EQ(read_all(u), (std::vector<std::string>{"old"}));
  KCLOSE(u);
  write("m.qex", "new\n");  // the same size, within the same second
  u = open("m.qex");
  EXPECT_EQ(read_all(u), (std::vector<std::string>{"new"}));
  KCLOSE(u);
  // Names differing only in case are different files.
  write("Mac.qex", "upper\n");
  write("mac.qex", "lower\n");
  int32_t a = open("Mac.qex"), b = open("mac.qex");
  EXPECT_EQ(read_all(a), (std::vector<std::string>{"upper"}));
  EXPECT_EQ(read_all(b), (std::vector<std::string>{"lower"}));
  EXPECT_NE(core().kf.unit[static_cast<size_t>(a - 1)].slot, core().kf.unit[static_cast<size_t>(b - 1)].slot);
  KCLOSE(a);
  KCLOSE(b);
}

TEST_F(QexKfile, IdleFilesAreEvictedOldestFirst) {
  // a, b and c take 3000 of the 4096 lines. The 1500 of d are 404 too many, and dropping one file
  // of 1000 is enough, so just the oldest goes: a, since b is read again.
  lines("a.qex", 1000);
  lines("b.qex", 1000);
  lines("c.qex", 1000);
  lines("d.qex", 1500);
  touch("a.qex");
  touch("b.qex");
  touch("c.qex");
  touch("b.qex");  // b is now the most recently used
  int32_t st = 0;
  int32_t d = open("d.qex", 0, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(read_all(d).size(), 1500u);
  KCLOSE(d);
  EXPECT_FALSE(cached("a.qex"));
  EXPECT_TRUE(cached("b.qex"));
  EXPECT_TRUE(cached("c.qex"));
  EXPECT_TRUE(cached("d.qex"));
}

TEST_F(QexKfile, FileOpenedFromAParentIsProtected) {
  // p, q, a and b take 3002 lines, so d at 1500 forces out one file of 1000 and leaves 3502. Once
  // p is closed, e would bring this to 5002; with p and q gone, b, d and e make 4000. p must stay
  // open until d is read, or q would lose its protection too early.
  write("p.qex", "1\n2\n");
  lines("q.qex", 1000);
  lines("a.qex", 1000);
  lines("b.qex", 1000);
  lines("d.qex", 1500);
  lines("e.qex", 1500);
  int32_t p = open("p.qex");
  ASSERT_NE(p, 0);
  int32_t q = open("q.qex", p);
  ASSERT_NE(q, 0);
  read_all(q);
  KCLOSE(q);
  touch("a.qex");
  touch("b.qex");
  touch("d.qex");  // q is the oldest idle file, but its parent is open: a goes
  EXPECT_TRUE(cached("q.qex"));
  EXPECT_FALSE(cached("a.qex"));
  EXPECT_TRUE(cached("b.qex"));
  EXPECT_TRUE(cached("d.qex"));
  KCLOSE(p);  // q loses its parent
  touch("e.qex");
  EXPECT_FALSE(cached("p.qex"));
  EXPECT_FALSE(cached("q.qex"));
  EXPECT_TRUE(cached("b.qex"));
  EXPECT_TRUE(cached("d.qex"));
  EXPECT_TRUE(cached("e.qex"));
}

TEST_F(QexKfile, FilesTheCacheCannotHold) {
  lines("full.qex", 4096);
  touch("full.qex");  // exactly the whole cache
  EXPECT_TRUE(cached("full.qex"));
  lines("big.qex", 4097);
  int32_t st = 0;
  open("big.qex", 0, &st);
  EXPECT_EQ(st, -2);
  // SRCFIL reads such a file plainly.
  SRCFIL(Fstr("big"), Fstr(""), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(core().src.qkache, 0);
  // Caching off: never cached.
  core().kf.caching_off = 1;
  write("small.qex", "x\n");
  open("small.qex", 0, &st);
  EXPECT_EQ(st, -2);
}

TEST_F(QexKfile, UnitsRunOut) {
  write("u.qex", "x\n");
  std::vector<int32_t> units;
  for (int i = 0; i < kKUnits; ++i) units.push_back(open("u.qex"));
  int32_t st = 0;
  open("u.qex", 0, &st);
  EXPECT_EQ(st, -2);
  // The units share one slot, whose users field counts them, so it is units that run out here and
  // not slots.
  EXPECT_EQ(core().kf.slot[static_cast<size_t>(core().kf.unit[0].slot - 1)].users, kKUnits);
  for (int32_t u : units) KCLOSE(u);
  // The units were freed first, so this -2 comes from the missing file and not from a lack of
  // units.
  open("missing.qex", 0, &st);
  EXPECT_EQ(st, -2);
}

TEST_F(QexKfile, MisusedUnitsEndTheCommand) {
  write("u.qex", "x\n");
  char buf[8];
  int32_t length = 0, st = 0, line = 0;
  // EXPECT_EXIT runs its statement in a child process and matches the child's stderr, hence the
  // to_stderr call first in each. The child's exit leaves this process as it was, so the checks
  // can follow one another. 0, 25 and -1 are outside the unit range; 2 and 3 are in range but not
  // open.
  EXPECT_EXIT((qextest::to_stderr(), KREAD(0, Fstr(buf), length, st)), testing::ExitedWithCode(1),
              "Invalid LUN \\(KREAD\\)");
  EXPECT_EXIT((qextest::to_stderr(), KREAD(3, Fstr(buf), length, st)), testing::ExitedWithCode(1),
              "Unit closed \\(KREAD\\)");
  EXPECT_EXIT((qextest::to_stderr(), KSKIP(25, 1, st)), testing::ExitedWithCode(1), "Invalid LUN \\(KSKIP\\)");
  EXPECT_EXIT((qextest::to_stderr(), KLOC(2, Fstr("x"), line)), testing::ExitedWithCode(1), "Unit closed \\(KLOC\\)");
  EXPECT_EXIT((qextest::to_stderr(), KREWND(-1)), testing::ExitedWithCode(1), "Invalid LUN \\(KREWND\\)");
  int32_t u = open("u.qex");
  KCLOSE(u);
  EXPECT_EXIT((qextest::to_stderr(), KCLOSE(u)), testing::ExitedWithCode(1), "Unit already closed \\(KCLOSE\\)");
  EXPECT_EXIT((qextest::to_stderr(), open("u.qex", 25)), testing::ExitedWithCode(1), "Invalid PARLUN \\(KOPEN\\)");
  EXPECT_EXIT((qextest::to_stderr(), open("u.qex", 4)), testing::ExitedWithCode(1), "Parent unit closed \\(KOPEN\\)");
}

}  // namespace
