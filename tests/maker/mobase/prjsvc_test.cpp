// The projection services of the base library: the datum parameter file's records read
// list-directed, a dataset's projection file, the service slots, the command flag, and the
// name services the definitions use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/names.h"
#include "mobase/prjsvc.h"

namespace {

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/prjsvc.XXXXXX";
    dir_ = ::mkdtemp(t);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string at(const std::string& n) const { return dir_ + "/" + n; }
  std::string dir_;
};

struct Record {
  std::string name;
  std::vector<double> values;
  int32_t status;
};

std::vector<Record> read_all(const std::string& path) {
  int32_t unit = 0, st = 0;
  LUNGET(unit);
  MOPEN(unit, Fstr(path), 1, st);
  EXPECT_EQ(st, 0);
  std::vector<Record> out;
  for (int i = 0; i < 20; ++i) {
    Ftext<16> name;
    double v[9];
    std::fill(v, v + 9, -1.0);
    DATRED(unit, name, v, st);
    out.push_back({name.str(), std::vector<double>(v, v + 9), st});
    if (st != 0) break;
  }
  MCLOSE(unit);
  LUNGIV(unit);
  return out;
}

using TestDatumRecords = Scratch;

TEST_F(TestDatumRecords, ListDirected) {
  std::ofstream(at("datums.par")) << "AUA 6378160.0 298.25 -133 -48 148 0 0 0 0\n"
                                     "'Adindan Sudan' 6378249.145, 293.465, -161, -14, 205,\n"
                                     "\n"
                                     "  0 0 0 0\n"
                                     "\"A\"\"B\" 1D3 2 3 4 5 6 7 8 9 words after the record\n"
                                     "NAME_LONGER_THAN_SIXTEEN 1 2 3*0 4*9\n"
                                     "BAD 1 2 three 4 5 6 7 8 9\n"
                                     "NEVER 1 2 3 4 5 6 7 8 9\n";
  const auto r = read_all(at("datums.par"));
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].name, "AUA");
  EXPECT_EQ(r[0].values, (std::vector<double>{6378160.0, 298.25, -133, -48, 148, 0, 0, 0, 0}));
  EXPECT_EQ(r[0].status, 0);
  EXPECT_EQ(r[1].name, "Adindan Sudan");  // a record may go on over lines, blank ones too
  EXPECT_EQ(r[1].values[4], 205);
  EXPECT_EQ(r[1].status, 0);
  EXPECT_EQ(r[2].name, "A\"B");
  EXPECT_EQ(r[2].values[0], 1000);  // a D exponent
  EXPECT_EQ(r[2].values[8], 9);
  EXPECT_EQ(r[3].name, "NAME_LONGER_THAN");  // cut to 16 characters
  EXPECT_EQ(r[3].values, (std::vector<double>{1, 2, 0, 0, 0, 9, 9, 9, 9}));  // repeat counts
  EXPECT_EQ(r[4].status, 1);  // the first record that cannot be read ends the list
}

TEST_F(TestDatumRecords, EndsOfTheFile) {
  std::ofstream(at("a.par")) << "ONE 1 2 3 4 5 6 7 8 9\n\n\n";
  auto r = read_all(at("a.par"));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].status, -1);  // the end before a record
  std::ofstream(at("b.par")) << "CUT 1 2 3\n";
  r = read_all(at("b.par"));
  EXPECT_EQ(r[0].status, 1);  // the end inside one
  std::ofstream(at("c.par")) << "OPEN 'quote 1 2 3 4 5 6 7 8 9\n";
  r = read_all(at("c.par"));
  EXPECT_EQ(r[0].status, 1);
  std::ofstream(at("d.par")) << "HUGE 1e999 1 2 3 4 5 6 7 8\n";
  r = read_all(at("d.par"));
  EXPECT_EQ(r[0].status, 1);  // a value beyond the doubles
  std::ofstream(at("e.par")) << "QUOTED '1' 1 2 3 4 5 6 7 8\n";
  r = read_all(at("e.par"));
  EXPECT_EQ(r[0].status, 1);  // a quoted value is no number
}

using TestProjectionFile = Scratch;

TEST_F(TestProjectionFile, NamedInTheDatasetsConvention) {
  std::filesystem::create_directories(at("ws/roads"));
  std::ofstream(at("ws/roads/arc.adf"));
  std::filesystem::create_directories(at("ws/old"));
  std::ofstream(at("ws/old/tic"));
  std::filesystem::create_directories(at("old7/qiro"));
  std::ofstream(at("old7/qiro/zemdr9"));
  // Grids, stacks and TINs of either convention in a NEW workspace.
  for (const char* f : {"grid/hdr", "stack/stk", "tin/tdenv", "tin60/denv.", "newtin/tdenv.adf", "newgrid/hdr.adf"}) {
    std::filesystem::create_directories(std::filesystem::path(at(std::string("ws/") + f)).parent_path());
    std::ofstream(at(std::string("ws/") + f));
  }
  struct Case {
    std::string dataset, path;
  };
  const Case cases[] = {
      {at("ws/roads"), at("ws/roads/prj.adf")},
      {at("ws/Roads/"), at("ws/roads/prj.adf")},  // the last component lower-cased
      {at("ws/old"), at("ws/old/prj")},            // PRE-7.0 names
      {at("old7/new"), at("old7/new/prj")},        // a new dataset of a PRE-7.0 workspace
      {at("ws/new"), at("ws/new/prj.adf")},
      {at("ws/grid"), at("ws/grid/prj")},
      {at("ws/stack"), at("ws/stack/prj")},
      {at("ws/tin"), at("ws/tin/prj")},
      {at("ws/tin60"), at("ws/tin60/prj")},
      {at("ws/newtin"), at("ws/newtin/prj.adf")},
      {at("ws/newgrid"), at("ws/newgrid/prj.adf")},
  };
  for (const Case& c : cases) {
    Ftext<256> path;
    int32_t st = 9;
    PRJPTH(Fstr(c.dataset), path, 0, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(path.str(), c.path) << c.dataset;
  }
  Ftext<8> tiny("x");
  int32_t st = 0;
  PRJPTH(Fstr(at("ws/roads")), tiny, 0, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(tiny.str(), "");
  PRJPTH(Fstr("  "), tiny, 0, st);
  EXPECT_EQ(st, -1);
}

int32_t hits = 0;
void service() { ++hits; }

TEST(ProjectionServiceSlots, InstalledAndFound) {
  EXPECT_EQ(CALL_GetCall(PROJECT_Call(0)), nullptr);
  CALL_SetCall(PROJECT_Call(1, &service));
  EXPECT_EQ(CALL_GetCall(PROJECT_Call(1)), &service);
  EXPECT_EQ(CALL_GetCall(PROJECT_Call(0)), nullptr);
  CALL_SetCall(PROJECT_Call(2, &service));  // no such service: nothing installed
  EXPECT_EQ(CALL_GetCall(PROJECT_Call(2)), nullptr);
  CALL_SetCall(PROJECT_Call(1, nullptr));
  EXPECT_EQ(CALL_GetCall(PROJECT_Call(1)), nullptr);
  // Base slots are found through their entries too.
  CALL_SetCall(BASE_Call(70, &service));
  EXPECT_EQ(CALL_GetCall(BASE_Call(70, nullptr)), &service);
  CALL_SetCall(BASE_Call(70, nullptr));
  int32_t v = -1;
  PRJ_GET_CMD1(v);
  EXPECT_EQ(v, 0);
  PRJ_SET_CMD1(1);
  PRJ_GET_CMD1(v);
  EXPECT_EQ(v, 1);
}

TEST(ProjectionNames, ParameterFilesAndExtensions) {
  ::setenv("ZEMHOME", "/opt/zem/../zem", 1);
  Ftext<128> path;
  ANAME(Fstr("datums"), path, kNameParameters);
  EXPECT_EQ(path.str(), "/opt/zem/etc/datums");
  int32_t st = 9;
  EEXTND(path, Fstr("par"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(path.str(), "/opt/zem/etc/datums.par");
  EEXTND(path, Fstr("par"), st);  // an extension is there already
  EXPECT_EQ(path.str(), "/opt/zem/etc/datums.par");
  Ftext<12> small("datums.d/ab");
  EEXTND(small, Fstr("par"), st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(small.str(), "datums.d/ab");
  Ftext<16> hidden(".profile");
  EEXTND(hidden, Fstr("par"), st);
  EXPECT_EQ(hidden.str(), ".profile.par");
  // Without ZEMHOME and without an installation beside the programs' directory: none.
  ::unsetenv("ZEMHOME");
  const char* bin = std::getenv("ZEMBIN");
  const std::string saved_bin = bin ? bin : "";
  ::setenv("ZEMBIN", "/nonexistent/bin", 1);
  ANAME(Fstr("datums"), path, kNameParameters);
  EXPECT_EQ(path.str(), "");
  if (bin) ::setenv("ZEMBIN", saved_bin.c_str(), 1);
  else ::unsetenv("ZEMBIN");
  // Centred text, the odd blank to the right.
  Ftext<10> t("abc");
  CHRJST(t, 0);
  EXPECT_EQ(std::string(t.c, 10), "   abc    ");
}

}  // namespace
