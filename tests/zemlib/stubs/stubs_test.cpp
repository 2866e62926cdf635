// The placeholders of the modules these programs lack: the fixed result of each called entry
// point, and the announcements of the light edition's routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "stubs/dmap.h"
#include "stubs/dstb.h"
#include "stubs/light.h"
#include "stubs/misc.h"
#include "stubs/prsdm.h"
#include "wrksys/convert.h"

namespace {

struct Fixed {
  const char* routine;
  std::function<int64_t()> call;  // the result the caller acts on
  int64_t result;
};

void PrintTo(const Fixed& f, std::ostream* os) { *os << f.routine; }

class StubsFixedResults : public ::testing::TestWithParam<Fixed> {};

TEST_P(StubsFixedResults, GiveTheirResult) { EXPECT_EQ(GetParam().call(), GetParam().result) << GetParam().routine; }

INSTANTIATE_TEST_SUITE_P(
    Table, StubsFixedResults,
    ::testing::Values(
        Fixed{"PRSDM1", [] { double x = 1, y = 2; int32_t s = -1; PRSDM1(x, y, s); return int64_t{s}; }, 9999},
        Fixed{"PRSDM3", [] { int32_t s = -1; PRSDM3(1.0, 2.0, 3, s); return int64_t{s}; }, 9997},
        Fixed{"PRSDM4", [] { int32_t a = 0, b = 0, k = 0, s = -1; double x = 0, y = 0; PRSDM4(a, b, x, y, k, s); return int64_t{s}; }, 9997},
        Fixed{"PRSDM5", [] { int32_t o = -1; PRSDM5(1, 2, 3, o); return int64_t{o}; }, 0},
        Fixed{"PRSDM6", [] { return int64_t{PRSDM6(5)}; }, 0},
        Fixed{"PRSDM7", [] { return int64_t{PRSDM7(1)}; }, 99},
        Fixed{"PRSDM8", [] { return int64_t{PRSDM8(-41)}; }, -41},
        Fixed{"DMAP20", [] { int32_t r = -1; DMAP20(1, 2, r); return int64_t{r}; }, 1},
        Fixed{"DMAP21", [] { int32_t r = -1; DMAP21(1, r); return int64_t{r}; }, 0},
        Fixed{"DMAP14", [] { int32_t r = -1; DMAP14(1, r); return int64_t{r}; }, -1},
        Fixed{"DMAP16", [] { int32_t r = -1; DMAP16(1, 0.5, 0.5, r); return int64_t{r}; }, -1},
        Fixed{"DMAP22", [] { int32_t r = -1; DMAP22(1, r); return int64_t{r}; }, -1},
        Fixed{"DSTB01", [] { int32_t c = 5, s = 5; DSTB01(Fstr("a"), Fstr("b"), Fstr("c"), 1, 2, c, s); return int64_t{c + 10 * s}; }, 0},
        Fixed{"DSTB02", [] { int32_t c = 5, s = 5; DSTB02(Fstr("a"), Fstr("b"), 1, c, s); return int64_t{c + 10 * s}; }, 0},
        Fixed{"DSTB04", [] { char n[128]; int32_t e = 0; DSTB04(1, 2, 3, Fstr(n, 128), e); return int64_t{e}; }, 1},
        Fixed{"DSTB05", [] { char n[128]; int32_t e = 0; DSTB05(Fstr("opt"), 1, Fstr(n, 128), e); return int64_t{e}; }, 1},
        Fixed{"DSTB07", [] { char n[128]; int32_t e = 0; DSTB07(Fstr("opt"), 1, Fstr(n, 128), e); return int64_t{e}; }, 1},
        Fixed{"DSTB08", [] { return int64_t{DSTB08(3)}; }, 0},
        Fixed{"dstbC02", [] { return int64_t{dstbC02(2)}; }, 0},
        Fixed{"dstbC04", [] { return int64_t{dstbC04(1, "Get Extent")}; }, 1},
        Fixed{"dstbC05", [] { return int64_t{dstbC05(2)}; }, 0},
        Fixed{"dstbC06", [] { return int64_t{dstbC06(1, "pane", 1, 2, 3)}; }, 0},
        Fixed{"dstbC07", [] { return int64_t{dstbC07(1, "pane", 1, 2, 3)}; }, 0},
        Fixed{"dstbC09", [] { int32_t f = 7; dstbC09(&f); return int64_t{f}; }, 0},
        Fixed{"dstbC10", [] { int32_t a = 7, b = 7; dstbC10("layer", 1, "sub", 0, &a, &b); return int64_t{a + b}; }, 0},
        Fixed{"symstb1", [] { int32_t e = 1; symstb1("PROGVAR", &e); return int64_t{e}; }, 0},
        Fixed{"symstb2", [] { char v[8] = "value"; symstb2("PROGVAR", v); return int64_t{v[0]}; }, 0},
        Fixed{"dumzroC", [] { return int64_t{dumzroC()}; }, 0},
        Fixed{"CreateSingleFeatureTree",
              [] { ::testing::internal::CaptureStdout(); void* t = CreateSingleFeatureTree(1, 2);
                   ::testing::internal::GetCapturedStdout(); return int64_t{t != nullptr}; }, 0}));

TEST(StubsBounds, ObjectBoundsAreReadOnlyInsideTheTable) {
  double b[4] = {7, 7, 7, 7};
  GTOBND(0, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[0], 7);  // nothing written for n <= 0
  GTOBND(kObjectBounds + 1, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[3], 7);  // nor beyond the table
  GTOBND(kObjectBounds, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[3], 0);
  int16_t canvas = 3;
  redrawC(&canvas);
  redrawC(nullptr);
}

TEST(StubsLight, AnnounceThemselvesAndKeepTheCaptureGoing) {
  ::testing::internal::CaptureStdout();
  EXPECT_NE(CaptureSimpleCommand(1, 5), 0);
  EXPECT_NE(CaptureTwoPointCommand(6, 0.0, 0.0, 1.0, 1.0), 0);
  FreeCmdList();
  FreeFeatureTree(nullptr);
  SetAllSelections(nullptr, 1);
  double rect[4] = {1, 2, 3, 4};
  getmape_(rect);
  setgvscl_();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "inside dummy routine CaptureSimpleCommand in quillan/qlnx_dum\n"
            "inside dummy routine CaptureTwoPointCommand in quillan/qlnx_dum\n"
            "inside dummy routine FreeCmdList in quillan/qlnx_dum\n"
            "inside dummy routine FreeFeatureTree in quillan/qlnx_dum\n"
            "inside dummy routine SetAllSelections in qlnx_dum\n"
            "inside dummy routine getmape_ in qlnx_dum\n"
            "inside dummy routine setgvscl_ in qlnx_dum\n");
  EXPECT_EQ(rect[0], 1);
  EXPECT_EQ(rect[3], 4);
}

TEST(StubsBridges, DirectoryAndWorkspaceConverter) {
  char area[128];
  EXPECT_EQ(dgetC(area, 128), 0);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Fstr(area, 128).str(), cwd);

  // A path field longer than 128 characters is cut, never overrun: the converter is asked
  // about the first 128 characters and answers for them (no such directory: -1).
  std::string longpath = "/data/" + std::string(200, 'w');
  int32_t st = 0;
  ::testing::internal::CaptureStdout();
  wrkcnvC(2, Fstr(longpath), st);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  EXPECT_EQ(said, "ERROR: Directory \"" + longpath.substr(0, 128) + "\" does not exist.\n");
}

}  // namespace
