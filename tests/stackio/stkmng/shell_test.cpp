// &DESCRIBE through zemexec on zemfix fixtures: each kind of dataset fills its reserved
// variables (a grid also the image and lattice values), datasets that cannot be described are
// reported, a name that is no dataset leaves nothing set, and the made-flags do not travel to
// a command's start-up macro.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;
using tovtest::TempDir;

// Beside TOVRAN's roads, the grids and stacks and the coverage fixtures.
const char* const kFixture = R"(
coverage both double
  arc 1
    0 0
    10 0
end

tin t1
image photo.tif
)";

struct Case {
  const char* lines;                  // macro lines, "\n" between them
  std::vector<std::string> shown;     // lines the case shows, in order ("@" is the workspace)
  std::vector<std::string> not_shown;  // texts the case never shows
};

// The output lines of each case: "-- n" starts case n.
std::vector<std::vector<std::string>> cases_of(const std::string& out, size_t count) {
  std::vector<std::vector<std::string>> b(count);
  std::istringstream in(out);
  long current = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-- ", 0) == 0) {
      current = std::stol(line.substr(3));
      continue;
    }
    if (current >= 0 && static_cast<size_t>(current) < count) b[static_cast<size_t>(current)].push_back(line);
  }
  return b;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

class DescribeShell : public ::testing::Test {
 protected:
  void SetUp() override {
    tovtest::build(dir_.path, tovtest::kCrossingRoads);
    zemfix::build(zemfix::parse(kFixture, "shell fixture"), ws());
    zemfix::build_grid_fixtures(ws());
    zemfix::build_coverage_fixtures(ws());
    // A name that is both a coverage and a grid.
    for (const char* f : {"hdr.adf", "cells.tif"}) fs::copy_file(ws() + "/ig/" + f, ws() + "/both/" + f);
    ::mkdir((dir_ / "home").c_str(), 0700);
    ::mkdir((dir_ / "home/qex").c_str(), 0700);
    ::mkdir((dir_ / "home/qex/startup").c_str(), 0700);
  }
  std::string ws() const { return dir_.path + "/ws"; }
  tovtest::Result zemexec(const std::string& macro) {
    tovtest::spit(dir_ / "m.qex", macro);
    return tovtest::run({tovtest::kBin + "/zemexec", "../m.qex"}, ws(), "",
                        {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir_ / "home")});
  }
  void expect(const std::vector<Case>& cases) {
    std::string macro = "&SEVERITY &ERROR &IGNORE\n";
    for (size_t i = 0; i < cases.size(); ++i) macro += "&TYPE -- " + std::to_string(i) + "\n" + cases[i].lines + "\n";
    const tovtest::Result r = zemexec(macro);
    const auto got = cases_of(r.out + r.err, cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::string text = joined(got[i]);
      size_t from = 0;
      for (std::string want : cases[i].shown) {
        for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, ws());
        const size_t at = text.find(want + "\n", from);
        EXPECT_NE(at, std::string::npos) << "case " << i << ": " << cases[i].lines << "\nwants: " << want << "\n" << text;
        if (at != std::string::npos) from = at + want.size();
      }
      for (const std::string& never : cases[i].not_shown)
        EXPECT_EQ(text.find(never), std::string::npos) << "case " << i << ": " << never << "\n" << text;
    }
  }
  TempDir dir_;
};

const char* const kNotSet = "Variable not set by previous &DESCRIBE directive";

TEST_F(DescribeShell, EachKindFillsItsVariables) {
  expect({
      // An integer grid: the grid block, the image block and the lattice, whose y values move
      // by half the cell height.
      {"&DESCRIBE ig\n"
       "&TYPE grd %GRD$GRID% %GRD$NCOLS% %GRD$NROWS% %GRD$NCLASS% %GRD$TYPE% %GRD$VAT_BYTES% %GRD$DX% %GRD$DY%\n"
       "&TYPE box %GRD$XMIN% %GRD$YMIN% %GRD$XMAX% %GRD$YMAX% %GRD$ZMIN% %GRD$ZMAX% %GRD$MEAN% %GRD$STDV%\n"
       "&TYPE full %GRD$FULL_GRID%\n"
       "&TYPE lat %LAT$XMIN% %LAT$YMIN% %LAT$XMAX% %LAT$YMAX%\n"
       "&TYPE img %IMG$IMAGE% %IMG$FORMAT% %IMG$NCOLS% %IMG$NROWS% %IMG$NBANDS% %IMG$DX% %IMG$DY%",
       {"grd ig 3 2 3 1 8 10 20", "box 100 200 130 240 1 3 2.4 0.8", "full @/ig", "lat 105 210 125 230",
        "img ig GRID 3 2 1 10 20"},
       {"QEX ERROR"}},
      // A float grid has no value table.
      {"&DESCRIBE fg\n&TYPE fg %GRD$TYPE% %GRD$NCLASS% %GRD$VAT_BYTES% %GRD$NCOLS%", {"fg 2 0 0 2"}, {"QEX ERROR"}},
      // A stack over its layers' common area.
      {"&DESCRIBE st\n"
       "&TYPE stk %STK$STACK% %STK$NCOLS% %STK$NROWS% %STK$NLAYERS% %STK$TYPE% %STK$STK_BYTES%\n"
       "&TYPE box %STK$DX% %STK$DY% %STK$XMIN% %STK$YMIN% %STK$XMAX% %STK$YMAX%",
       {"stk st 2 2 2 2 20", "box 10 10 10 0 30 20"},
       {"QEX ERROR"}},
      // A stack whose layers do not overlap.
      {"&DESCRIBE apart\n&TYPE stk %STK$NCOLS%",
       {"The layers in the stack @/apart have no common area.", "QEX ERROR   - Unable to describe grid stack apart",
        std::string("QEX ERROR   - ") + kNotSet},
       {"stk "}},
      // An image with no statistics.
      {"&DESCRIBE photo.tif\n&TYPE img %IMG$IMAGE% %IMG$FORMAT% %IMG$TYPE% %IMG$ZMIN% %IMG$MEAN% %IMG$DEPTH%",
       {"img photo.tif TIFF GRAYSCALE -9999 -9999 8"},
       {"QEX ERROR"}},
      // A TIN that the TIN services cannot load.
      {"&DESCRIBE t1", {"Unable to load environment for t1", "QEX ERROR   - Unable to describe TIN t1"}, {}},
      // Usage.
      {"&DESCRIBE\n&DESCRIBE ig fg", {"Usage: &DESCRIBE <geo_dataset>", "Usage: &DESCRIBE <geo_dataset>"}, {}},
  });
}

TEST_F(DescribeShell, NameThatIsNoDatasetClearsEveryDescription) {
  expect({
      {"&DESCRIBE ig\n&DESCRIBE st\n&TYPE before %GRD$NCOLS% %IMG$NCOLS% %STK$NCOLS%", {"before 3 3 2"}, {}},
      // Status 0 and no message; afterwards no kind's values are shown as this name's.
      {"&DESCRIBE nothere\n&TYPE sev %QEX$SEV%\n&TYPE a= %GRD$NCOLS%\n&TYPE b= %IMG$NCOLS%\n&TYPE c= %STK$NCOLS%\n"
       "&TYPE d= %LAT$XMIN%\n&TYPE e= %DSC$ARCS%",
       {"sev 0", std::string("QEX ERROR   - ") + kNotSet, kNotSet, kNotSet, kNotSet, kNotSet},
       {"a=", "b=", "c=", "d=", "e=", "Unable to describe"}},
      // A later description sets its own kind again.
      {"&DESCRIBE fg\n&TYPE again %GRD$NCOLS%", {"again 2"}, {}},
  });
}

TEST_F(DescribeShell, Coverages) {
  expect({
      {"&DESCRIBE cov\n&TYPE cov %DSC$COVER% %DSC$POLYGONS% %DSC$PAT_BYTES% %DSC$TOPOLOGY_POLYGONS% %DSC$PRECISION%",
       {"cov cov 3 28 2 DOUBLE"},
       {"QEX ERROR"}},
      {"&DESCRIBE prelim\n&TYPE prelim %DSC$TOPOLOGY_POLYGONS% %DSC$QTOPOLOGY%", {"prelim 1 .FALSE."}, {"QEX ERROR"}},
      {"&DESCRIBE subs\n&TYPE names %DSC$ROUTENAMES%\n&TYPE routes %DSC$ROUTES%\n&TYPE sections %DSC$SECTIONS%\n"
       "&TYPE systems %DSC$ROUTESYSTEMS%\n&TYPE annos %DSC$ANNOTATIONNAMES%",
       {"names R1,S2", "routes 12,0", "sections 7,3", "systems 2", "annos -,STREETS"},
       {"QEX ERROR"}},
      // An unknown name leaves DSC$ unset.
      {"&DESCRIBE nothere\n&TYPE arcs= %DSC$ARCS%", {std::string("QEX ERROR   - ") + kNotSet}, {"arcs="}},
      // A name that is a coverage and a grid is described as a coverage only: the grid values
      // stay those of the grid described before.
      {"&DESCRIBE fg\n&DESCRIBE both\n&TYPE both %DSC$COVER% %DSC$ARCS% %GRD$NCOLS%", {"both both 1 2"},
       {"QEX ERROR"}},
  });
}

TEST_F(DescribeShell, MadeFlagsStayBehindInTheStartedCommand) {
  tovtest::spit(dir_ / "home/qex/startup/TOVRAN.QEX",
                "&SEVERITY &ERROR &IGNORE\n&TYPE startup grid [QUOTE %GRD$NCOLS%]\n&TYPE startup lat [QUOTE %LAT$XMIN%]\n"
                "&TYPE startup cover [QUOTE %DSC$POLYGONS%]\n");
  const tovtest::Result r =
      zemexec("&DESCRIBE cov\n&DESCRIBE ig\n&TYPE shell [QUOTE %GRD$NCOLS%]\nTOVRAN roads # # # # g\n10 10\ny\nZERO\n"
              "&TYPE back [QUOTE %GRD$NCOLS%] [QUOTE %LAT$YMIN%] [QUOTE %DSC$POLYGONS%]\n");
  const std::string shown = r.out + r.err;
  const size_t shell = shown.find("shell 3\n"), aok = shown.find("AOK"), back = shown.find("back 3 210 3\n");
  ASSERT_NE(shell, std::string::npos) << shown;
  ASSERT_NE(aok, std::string::npos) << shown;
  EXPECT_NE(back, std::string::npos) << shown;
  // In TOVRAN's start-up macro the grid, lattice and coverage values count as not set.
  const std::string command = shown.substr(shell, aok - shell);
  EXPECT_EQ(command.find("startup "), std::string::npos) << command;
  size_t n = 0;
  for (size_t at = command.find(kNotSet); at != std::string::npos; at = command.find(kNotSet, at + 1)) ++n;
  EXPECT_EQ(n, 3u) << command;
}

}  // namespace
