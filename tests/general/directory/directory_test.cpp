// The workspace listing: batches of 200 (the first sorted), the warning, patterns, an empty
// workspace, a failing lister, stacks in batches, the feature classes of a coverage and the
// QIRO tables of a directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "mobase/dirs.h"
#include "mofeat/wrk.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// Splits on newlines and keeps blank lines as empty strings, so tests can index the output by
// line. A final newline adds no extra entry, which is why lines.back() is the last printed line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// The lines come from standard output alone, while messages holds standard output followed by
// standard error, so a search there succeeds whichever stream a report went to. The -99 start
// differs from the 0 and -1 that tests expect, so a status left unset shows up.
struct Listing {
  int32_t status = -99;
  std::vector<std::string> lines;
  std::string messages;
};

// Both captures must be ended before returning, because gtest permits one active capture per
// stream and the next call would otherwise fail.
Listing listing(const std::string& name, int32_t kind) {
  Listing l;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  DIRFEA(Fstr(name), kind, l.status);
  const std::string out = testing::internal::GetCapturedStdout();
  l.lines = lines_of(out);
  l.messages = out + testing::internal::GetCapturedStderr();
  return l;
}

// The names of the listing lines after the heading, in order (the warning and blank lines
// left out).
std::vector<std::string> names_of(const Listing& l) {
  std::vector<std::string> names;
  // Starts at 4 to pass the workspace line, the blank line, the title and its underline; a shorter
  // output gives no names. Lines are split at white space, so names containing blanks would be
  // counted as several.
  for (size_t i = 4; i < l.lines.size(); ++i) {
    std::istringstream s(l.lines[i]);
    if (l.lines[i].rfind("WARNING", 0) == 0) continue;
    for (std::string w; s >> w;) names.push_back(w);
  }
  return names;
}

// mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer. The
// failure is recorded without a fatal assertion, since those can only be used in functions
// returning void.
std::string scratch() {
  std::string t = "/tmp/directory_test.XXXXXX";
  if (!mkdtemp(t.data())) ADD_FAILURE() << "mkdtemp";
  return t;
}

// Each test gets its own scratch directory, removed with all its contents afterwards, even when a
// fatal assertion ends the test body early.
class Directory : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch(); }
  void TearDown() override { fs::remove_all(dir_); }
  // A workspace of n coverages c000, c001, ... (one built, the others copies of it).
  std::string coverages(const std::string& ws, int n) {
    // Only c000 is built; copying its directory supplies the rest. Zero padding to three digits
    // makes name order equal numeric order, which the expected listings rely on, so n should stay
    // at 1000 or below.
    zemfix::build(zemfix::parse("coverage c000\n  arc 1\n    0 0, 1 1\nend\n", "listing fixture"), ws);
    for (int i = 1; i < n; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "c%03d", i);
      fs::copy(ws + "/c000", ws + "/" + name, fs::copy_options::recursive);
    }
    return ws;
  }
  std::string dir_;
};

TEST_F(Directory, FourHundredFiftyCoveragesInTwoBatches) {
  const std::string ws = coverages(dir_ + "/ws", 450);
  Listing l = listing(ws, directory::kCoverages);
  EXPECT_EQ(l.status, 0);
  // Fatal on purpose: the checks that follow index the first four lines.
  ASSERT_GE(l.lines.size(), 4u);
  EXPECT_EQ(l.lines[0], " Workspace:        " + ws);
  EXPECT_EQ(l.lines[1], "");
  EXPECT_EQ(l.lines[2], " Available Coverages");
  EXPECT_EQ(l.lines[3], " -------------------");
  // 50 full lines of the first batch, the warning between blank lines, then 63 lines.
  ASSERT_EQ(l.lines.size(), 4u + 50 + 3 + 63);
  EXPECT_EQ(l.lines[4], " c000              c001              c002              c003");
  // Index 54 is the 4 heading lines plus the 50 lines of four names that hold the first 200.
  EXPECT_EQ(l.lines[54], "");
  EXPECT_EQ(l.lines[55], "WARNING - Too many coverages to sort.");
  EXPECT_EQ(l.lines[56], "");
  // After the first 200 names 250 remain, filling 62 lines of four and leaving two names for the
  // 63rd.
  EXPECT_EQ(l.lines.back(), " c448              c449");
  std::vector<std::string> names = names_of(l), want;
  for (int i = 0; i < 450; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "c%03d", i);
    want.push_back(name);
  }
  // Comparing the whole list catches a name lost, repeated or moved where one batch meets the
  // next, at c199 and c200.
  EXPECT_EQ(names, want);
}

TEST_F(Directory, PatternsFullBatchesAndEmptyWorkspaces) {
  const std::string ws = coverages(dir_ + "/ws", 200);
  // The qiro directory and the table created in it set this workspace apart from a bare directory,
  // which is reported as a missing workspace in the next test.
  fs::create_directories(dir_ + "/empty/qiro");
  int32_t st = 0;
  CREIFT(Fstr(dir_ + "/empty/DUMMY"), st);
  ASSERT_EQ(st, 0);
  // The coverages run from c000 to c199, so the pattern c1* matches c100 to c199, which is 100
  // names.
  struct Case {
    std::string name;
    size_t names;
    bool none, warning;
  } cases[] = {
      {ws, 200, false, false},          // exactly one full batch: no warning, no "NONE"
      {ws + "/c1*", 100, false, false},  // the pattern keeps names beginning with c1
      {ws + "/x*", 0, false, false},     // nothing matches: an empty list, the workspace has coverages
      {dir_ + "/empty", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listing l = listing(c.name, directory::kCoverages);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(names_of(l).size(), c.none ? 3u : c.names);  // "**", "NONE", "**"
    const bool none = std::find(l.lines.begin(), l.lines.end(), "   ** NONE **") != l.lines.end();
    EXPECT_EQ(none, c.none);
    const bool warned = std::find(l.lines.begin(), l.lines.end(), "WARNING - Too many coverages to sort.") != l.lines.end();
    EXPECT_EQ(warned, c.warning);
  }
}

TEST_F(Directory, MissingWorkspacesAndDirectories) {
  fs::create_directories(dir_ + "/plain");
  // The plain directory exists but is no workspace, which is enough to fail the coverage, grid and
  // stack kinds. TINs and images need just a directory, so their rows use a path that does not
  // exist.
  struct Case {
    int32_t kind;
    std::string name, message;
  } cases[] = {
      {directory::kCoverages, dir_ + "/plain", "Workspace " + dir_ + "/plain does not exist"},
      {directory::kGrids, dir_ + "/plain", "Workspace " + dir_ + "/plain does not exist"},
      {directory::kStacks, dir_ + "/plain", "Workspace " + dir_ + "/plain does not exist"},
      {directory::kTins, dir_ + "/none", "Directory " + dir_ + "/none does not exist"},
      {directory::kImages, dir_ + "/none", "Directory " + dir_ + "/none does not exist"},
      {directory::kFeatureClasses, dir_ + "/plain", "Coverage " + dir_ + "/plain does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Listing l = listing(c.name, c.kind);
    // A missing coverage is reported by its message alone: the status stays 0 for feature classes,
    // unlike the -1 of the other kinds.
    EXPECT_EQ(l.status, c.kind == directory::kFeatureClasses ? 0 : -1);
    EXPECT_NE(l.messages.find(c.message), std::string::npos) << l.messages;
    // The heading must not be printed before the name has been checked.
    for (const std::string& line : l.lines) EXPECT_EQ(line.find(" Workspace:"), std::string::npos);
  }
  // A directory that exists but holds no TIN lists nothing.
  Listing l = listing(dir_ + "/plain", directory::kTins);
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.lines.back(), "   ** NONE **");
}

// A lister that cannot read the workspace is reported with its status, not taken for an
// empty workspace.
TEST_F(Directory, FailingListerIsReported) {
  const std::string ws = coverages(dir_ + "/ws", 3);
  std::vector<int32_t> readers;
  // Opens directory readers until DOPEN refuses, so none is left for the lister. The workspace has
  // to be built before this point.
  for (;;) {
    int32_t r = 0, st = 0;
    DOPEN(Fstr(dir_), r, st);
    if (st != 0) break;
    readers.push_back(r);
  }
  Listing l = listing(ws, directory::kCoverages);
  // Readers are released before the checks, so that later tests in the same process can open
  // directories again.
  for (int32_t r : readers) DCLOSE(r);
  EXPECT_NE(l.status, 0);
  EXPECT_NE(l.messages.find("Unable to list the datasets of " + ws), std::string::npos) << l.messages;
  EXPECT_EQ(std::find(l.lines.begin(), l.lines.end(), "   ** NONE **"), l.lines.end());
}

TEST_F(Directory, StacksInBatchesOfOne) {
  const std::string ws = coverages(dir_ + "/ws", 1);
  for (const char* s : {"s1", "s2"}) {
    fs::create_directories(ws + "/" + s);
    std::ofstream(ws + "/" + s + "/stk.adf") << "c000\n";
  }
  fs::create_directories(ws + "/plain");
  // Entries in order: c000, plain, qiro, s1, s2.
  char name[128];
  // The position is passed in and updated by WRKSTK, so it carries the scan from one call to the
  // next and must not be reset between them.
  int32_t position = 1, count = 0, st = -9;
  struct Step {
    const char* name;
    // Expected position after the call, counted from 1: s1 is the fourth entry, so the scan
    // resumes at 5, and s2 is the fifth, giving 6.
    int32_t position;
  } steps[] = {{"s1", 5}, {"s2", 6}};
  for (const Step& s : steps) {
    WRKSTK(Fstr(ws), 1, position, Fstr(name), count, st);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Fstr(name).str(), s.name);
    EXPECT_EQ(position, s.position);
  }
  // Position 6 is past the last entry. The end of the scan is a count of 0 with status 0, distinct
  // from the -1 given for a directory that is no workspace.
  WRKSTK(Fstr(ws), 1, position, Fstr(name), count, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count, 0);
  WRKSTK(Fstr(ws + "/plain"), 1, position, Fstr(name), count, st);
  EXPECT_EQ(st, -1);
  Listing l = listing(ws, directory::kStacks);
  EXPECT_EQ(l.lines[2], " Available STACKs");
  EXPECT_EQ(names_of(l), (std::vector<std::string>{"s1", "s2"}));
}

// Grids and stacks of the grid fixtures, coverages beside them: each kind lists its own.
TEST_F(Directory, EachKindListsItsOwn) {
  const std::string ws = dir_ + "/ws";
  zemfix::build_grid_fixtures(ws);
  zemfix::build_coverage_fixtures(ws);
  // Names are compared in order, not as a set. No fixture is a TIN, so that row expects the NONE
  // line, which names_of splits into three words.
  struct Case {
    int32_t kind;
    const char* heading;
    std::vector<std::string> names;
  } cases[] = {
      {directory::kCoverages, " Available Coverages", {"cov", "prelim", "pts", "subs"}},
      {directory::kGrids, " Available GRIDs", {"fg", "ig", "la", "lb", "lc"}},
      {directory::kStacks, " Available STACKs", {"apart", "noindex", "st"}},
      {directory::kTins, " Available TINs", {"**", "NONE", "**"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Listing l = listing(ws, c.kind);
    EXPECT_EQ(l.status, 0);
    ASSERT_GE(l.lines.size(), 4u);
    EXPECT_EQ(l.lines[2], c.heading);
    EXPECT_EQ(names_of(l), c.names);
  }
}

TEST_F(Directory, FeatureClassesOfACoverage) {
  zemfix::build_coverage_fixtures(dir_ + "/ws");
  const std::string cover = dir_ + "/ws/subs";
  Listing l = listing(cover, directory::kFeatureClasses);
  EXPECT_EQ(l.status, 0);
  const std::vector<std::string> want = {
      " Coverage:        " + cover,
      "Class         Subclass                            Attributes",
      "----------    --------------------------------    ----------",
      "ARC                                               No",
      "NODE                                              Yes",
      "TIC                                               Yes",
      "ANNOTATION                                        No",
      "ANNOTATION    STREETS                             Yes",
      "SECTION       R1                                  Yes",
      "SECTION       S2                                  Yes",
      "ROUTE         R1                                  Yes",
      "LINK                                              No",
      "REGION        PARCELS                             Yes",
      "REGION        ZONES                               Yes",
  };
  EXPECT_EQ(l.lines, want);
  // A pattern after the coverage selects classes by name.
  Listing a = listing(cover + "/a*", directory::kFeatureClasses);
  // Three heading lines, then ARC and the two ANNOTATION rows. The lower-case pattern matches
  // upper-case class names.
  EXPECT_EQ(a.lines.size(), 3u + 3u);
  EXPECT_EQ(a.lines[3].substr(0, 3), "ARC");
}

TEST_F(Directory, QiroTablesOfADirectory) {
  zemfix::build_coverage_fixtures(dir_ + "/ws");
  Listing l = listing(dir_ + "/ws/subs.sec*", directory::kQiroTables);
  EXPECT_EQ(l.status, 0);
  // Table names are printed without any heading, so the whole output is just the matches. The
  // lower-case pattern again finds upper-case names.
  EXPECT_EQ(l.lines, (std::vector<std::string>{"SUBS.SECR1", "SUBS.SECS2"}));
  Listing k = listing("", directory::kKelvarnDatabases);
  EXPECT_EQ(k.status, -1);
}

}  // namespace
