// &DESCRIBE through zemexec fills the projection report from the dataset's projection file
// (the commands' projection service): the PRJ$ values of UTM, state plane, Albers and
// geographic datasets against their definitions, a named datum of the installed datum file,
// and a dataset without a projection file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell.h"

namespace {

const std::string kBin = MORVANE_BIN_DIR;
using prjshell::Ran;

struct Dataset {
  const char* name;
  const char* definition;  // nullptr: no projection file
  std::vector<std::pair<const char*, const char*>> values;  // PRJ$ name, value
};

TEST(DescribeProjection, ReportValuesOfEachDataset) {
  char t[] = "/tmp/prjdescribe.XXXXXX";
  const std::string dir = ::mkdtemp(t), ws = dir + "/ws";
  const Dataset datasets[] = {
      {"utm",
       "PROJECTION UTM\nZONE 33\nUNITS METERS\nSPHEROID WGS84\nPARAMETERS\n",
       {{"NAME", "UTM"}, {"ZONE", "33"}, {"FIPSZONE", ""}, {"UNITS", "METERS"}, {"SPHEROID", "WGS84"},
        {"DATUM", ""}, {"XSHIFT", "0"}, {"QUADRANT", ""}, {"CM", ""}, {"ZUNITS", "NO"}}},
      {"state",
       "PROJECTION STATEPLANE\nFIPSZONE 406\nUNITS FEET\nDATUM NAD27\nXSHIFT 100\nPARAMETERS\n",
       {{"NAME", "STATEPLANE"}, {"ZONE", ""}, {"FIPSZONE", "406"}, {"UNITS", "FEET"}, {"DATUM", "NAD27"},
        {"SPHEROID", "CLARKE1866"}, {"XSHIFT", "100"}, {"YSHIFT", "0"}, {"SP1", ""}}},
      // A grid: TOVRAN gives it the coverage's projection file.
      {"albersgrid", nullptr,
       {{"NAME", "ALBERS"}, {"DATUM", "NAD83"}, {"UNITS", "METERS"}, {"SPHEROID", "GRS1980"},
        {"SP1", "29 30 00.0000"}, {"SP2", "45 30 00.0000"}, {"CM", "-96 00 00.0000"}, {"LATORIG", "23 00 00.0000"},
        {"FE", "1000"}, {"FN", "-250.5"}, {"ZONE", ""}}},
      {"geo",
       "PROJECTION GEOGRAPHIC\nUNITS DD\nDATUM NAD83\nQUADRANT NE\nPARAMETERS\n",
       {{"NAME", "GEOGRAPHIC"}, {"UNITS", "DD"}, {"DATUM", "NAD83"}, {"SPHEROID", "GRS1980"}, {"QUADRANT", "NE"},
        {"ZONE", ""}, {"CM", ""}}},
      // A named datum of the installation's datum file: its spheroid is Australian National.
      {"aus",
       "PROJECTION UTM\nZONE 55\nDATUM AUA\nPARAMETERS\n",
       {{"NAME", "UTM"}, {"ZONE", "55"}, {"DATUM", "AUA"}, {"SPHEROID", "AUSTRALIANNATIONAL"}}},
      {"bare", nullptr, {{"NAME", ""}, {"UNITS", ""}, {"SPHEROID", ""}, {"DATUM", ""}}},
  };
  const std::string albers =
      "PROJECTION ALBERS\nUNITS METERS\nDATUM NAD83\nPARAMETERS\n29 30 0\n45 30 0\n-96 0 0\n23 0 0\n1000\n-250.5\n";
  std::ofstream(dir + "/line.txt") << "coverage line\n  arc 1\n    0 0\n    10 0\nend\n";
  ASSERT_EQ(prjshell::run(kBin + "/zemfix build " + dir + "/line.txt " + ws).code, 0);
  for (const Dataset& d : datasets) {
    if (std::string(d.name) == "albersgrid") continue;
    std::filesystem::copy(ws + "/line", ws + "/" + d.name);
    if (d.definition) std::ofstream(ws + "/" + d.name + "/prj.adf") << d.definition;
  }
  std::filesystem::copy(ws + "/line", ws + "/albers");
  std::ofstream(ws + "/albers/prj.adf") << albers;

  // One macro describes each dataset in turn and shows its values, a case a line.
  std::string macro = "TOVRAN albers # # # # albersgrid 1\n";
  for (const Dataset& d : datasets) {
    macro += std::string("&DESCRIBE ") + d.name + "\n&TYPE -- " + d.name;
    for (const auto& [name, value] : d.values) macro += std::string(" ") + name + "=|%PRJ$" + name + "%|";
    macro += "\n";
  }
  std::ofstream(dir + "/m.qex") << macro;
  // The installation's own datum file: no ZEMHOME of the caller's.
  const Ran r = prjshell::run("cd " + ws + " && env -u ZEMHOME " + kBin + "/zemexec ../m.qex", true);
  ASSERT_EQ(r.code, 0) << r.out;
  for (const Dataset& d : datasets) {
    SCOPED_TRACE(d.name);
    std::string line = std::string("-- ") + d.name;
    for (const auto& [name, value] : d.values) line += std::string(" ") + name + "=|" + value + "|";
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
