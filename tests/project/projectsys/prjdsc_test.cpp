// The report of a dataset's coordinate system through the commands' projection service: golden
// reports of projection files, a dataset without one, no service at all, the report variables
// recorded, side 1 of the common the same afterwards on every path, projection files that are
// refused at once, and files as common editors save them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "prjtest.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"
#include "service.h"
#include "shell.h"

namespace {

using prjtest::captured;
using prjtest::capture;
using prjshell::slurp;

const std::string kReports = MORVANE_SOURCE_DIR "/tests/project/projectsys/reports";

class ProjectionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/prjdsc.XXXXXX";
    dir_ = ::mkdtemp(t);
    std::filesystem::create_directories(dir_ + "/home/etc");
    std::filesystem::copy_file(kReports + "/datums.par", dir_ + "/home/etc/datums.par");
    ::setenv("ZEMHOME", (dir_ + "/home").c_str(), 1);
    prjtest::fresh();
    register_test_service(true);
  }
  void TearDown() override {
    register_test_service(false);
    ::unsetenv("ZEMHOME");
    std::filesystem::remove_all(dir_);
  }
  // A dataset holding the projection file (none for an empty text).
  std::string dataset(const std::string& name, const std::string& definition) {
    const std::string ds = dir_ + "/" + name;
    std::filesystem::create_directories(ds);
    if (!definition.empty()) std::ofstream(ds + "/prj.adf") << definition;
    return ds;
  }
  std::string report(const std::string& ds, int32_t print, int32_t& status) {
    capture();
    PRJDSC(Fstr(ds), 0, print, status);
    return captured();
  }
  std::string dir_;
};

TEST_F(ProjectionReport, GoldenReports) {
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(kReports)) {
    if (e.path().extension() != ".prj") continue;
    const std::string name = e.path().stem();
    SCOPED_TRACE(name);
    const std::string ds = dataset(name, slurp(e.path()));
    int32_t st = 9;
    EXPECT_EQ(report(ds, 1, st), slurp(kReports + "/" + name + ".report"));
    EXPECT_EQ(st, 0);
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

TEST_F(ProjectionReport, WithoutAProjectionFile) {
  int32_t st = 9;
  EXPECT_EQ(report(dataset("bare", ""), 1, st), "\n                          NO COORDINATE SYSTEM DEFINED\n");
  EXPECT_EQ(st, 0);
}

TEST_F(ProjectionReport, WithoutAServiceTheProjectionIsUnknown) {
  register_test_service(false);
  const std::string ds = dataset("utm", "PROJECTION UTM\nZONE 33\nPARAMETERS\n");
  int32_t st = 9;
  const std::string out = report(ds, 1, st);
  EXPECT_EQ(st, 0);
  EXPECT_NE(out.find("  Projection UNKNOWN"), std::string::npos) << out;
  // Without the print flag nothing is written.
  EXPECT_EQ(report(ds, 0, st), "");
  EXPECT_EQ(st, 0);
}

std::string recorded;
void record_report(Fstr name, const int32_t& option, int32_t& status) {
  recorded = std::string(name.trim()) + " " + std::to_string(option);
  status = 0;
}

TEST_F(ProjectionReport, RecordsTheReportVariablesAndKeepsSideOne) {
  CALL_SetCall(BASE_Call(38, slot_routine<RPTPRJ_fn>(&record_report)));
  // Side 1 as a command left it.
  prjcmn.projection[0] = 3;
  prjcmn.zone[0] = 61;
  prjcmn.matrix[0][1][2] = 7;
  prjcmn.matrix[2][1][1] = 5;
  const ProjectionCommon before = prjcmn;
  const std::string ds = dataset("utm", "PROJECTION UTM\nZONE 33\nPARAMETERS\n");
  int32_t st = 9;
  EXPECT_EQ(report(ds, 0, st), "");
  EXPECT_EQ(st, 0);
  EXPECT_EQ(recorded, ds + " 1");
  EXPECT_EQ(prjcmn.projection[0], before.projection[0]);
  EXPECT_EQ(prjcmn.matrix[0][1][2], 7);
  EXPECT_EQ(prjcmn.matrix[2][1][1], 5);
  // A definition the service cannot read gives its status, and side 1 still comes back.
  const std::string bad = dataset("bad", "PROJECTION UTM\nBOGUS\nPARAMETERS\n");
  const std::string out = report(bad, 1, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "PROJECT ERROR : Line 2 - Unrecognized keyword\n");
  EXPECT_EQ(prjcmn.projection[0], 3);
  EXPECT_EQ(prjcmn.zone[0], 61);
  CALL_SetCall(BASE_Call(38, nullptr));
}

// What stands under a projection file's name is read only when it is a regular file of at most
// 1 MB: a FIFO is never waited on.
TEST_F(ProjectionReport, ProjectionFilesThatAreRefused) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* why;
  };
  const Case cases[] = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is not a regular file"},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a directory"},
      {"big",
       [](const std::string& p) {
         std::ofstream(p) << "PROJECTION UTM\nZONE 33\nPARAMETERS\n" << std::string((1 << 20) + 1, '\n');
       },
       "it is larger than 1 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ds = dataset(c.name, "");
    c.make(ds + "/prj.adf");
    int32_t st = 9;
    // A read that waited would end the test here rather than hang it.
    ::alarm(60);
    const std::string out = report(ds, 1, st);
    ::alarm(0);
    EXPECT_EQ(st, -1);
    EXPECT_EQ(out, "Cannot read the projection file " + ds + "/prj.adf: " + c.why + "\n");
  }
}

// Tabs between words and a leading UTF-8 byte-order mark read as an editor means them.
TEST_F(ProjectionReport, ProjectionFilesAsEditorsSaveThem) {
  const std::string plain = "PROJECTION UTM\nZONE 33\nUNITS METERS\nPARAMETERS\n";
  int32_t st = 9;
  const std::string expected = report(dataset("plain", plain), 1, st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(expected.find("Zone"), std::string::npos) << expected;
  for (const std::string& text : {std::string("\xEF\xBB\xBF") + plain, std::string("PROJECTION\tUTM\nZONE \t 33\t\n"
                                                                                     "UNITS\tMETERS\n\tPARAMETERS\n"),
                                  std::string("\xEF\xBB\xBFPROJECTION\tUTM\r\nZONE\t33\r\nPARAMETERS\r\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(report(dataset("edited", text), 1, st), expected);
    EXPECT_EQ(st, 0);
    std::filesystem::remove_all(dir_ + "/edited");
  }
}

TEST_F(ProjectionReport, CodesWithoutKeywords) {
  // A spheroid without a keyword (29 to 33) cannot be reported.
  const std::string ds = dataset("odd", "PROJECTION UTM\nZONE 3\nPARAMETERS\n");
  register_test_service(false);
  CALL_SetCall(PROJECT_Call(0, slot_routine<PrjServiceFn>(
                                   [](Fstr, int32_t, const int32_t&, int32_t&, double&, double&, int32_t&, int32_t& projection,
                                      int32_t&, int32_t& units, double&, int32_t&, double&, Fstr, int32_t, int32_t& spheroid,
                                      double*, Fstr, int32_t, int32_t&, double&, int32_t&, double&, int32_t&,
                                      int32_t& status) {
                                     projection = 1;
                                     units = 2;
                                     spheroid = 31;
                                     status = 0;
                                   })));
  int32_t st = 9;
  EXPECT_EQ(report(ds, 1, st), "");
  EXPECT_EQ(st, -2);
}

}  // namespace
