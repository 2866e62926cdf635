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
#include "stubs/recorder.h"
#include "wrksys/convert.h"

namespace {

// Calls placeholder routines with small arguments and checks what their callers get back. A table
// of lambdas turns each answer, returned or written to an out-argument, into one int64_t, so a
// single parameterized test body serves the whole table. The other tests cover what one number
// cannot show: arguments left alone, text on stdout and the log of recorded calls. That log is
// shared state behind stub_record, stub_calls and stub_clear_calls, so its test turns recording on
// before the first call and off at the end.
struct Fixed {
  const char* routine;
  std::function<int64_t()> call;  // the result the caller acts on
  int64_t result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fixed.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const Fixed& f, std::ostream* os) { *os << f.routine; }

class StubsFixedResults : public ::testing::TestWithParam<Fixed> {};

// The routine name is streamed because the generated test names carry only the index of the row.
TEST_P(StubsFixedResults, GiveTheirResult) { EXPECT_EQ(GetParam().call(), GetParam().result) << GetParam().routine; }

// Out-arguments start at a value that tells a write from no write: DSTB01 left alone would give 5
// + 10 * 5 = 55, not 0. The rows expecting -1 (DMAP14, DMAP16, DMAP22) work the other way round,
// since -1 is the preset and must still be there after the call. The CreateSingleFeatureTree row
// captures stdout to keep its announcement out of the test output; its 0 means a null pointer.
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
  // The preset 7 differs from the 0 that a valid entry gives, so a skipped write and a real one
  // cannot be confused.
  double b[4] = {7, 7, 7, 7};
  GTOBND(0, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[0], 7);  // nothing written for n <= 0
  GTOBND(kObjectBounds + 1, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[3], 7);  // nor beyond the table
  // Indexes count from 1 and kObjectBounds itself is still valid, so this call is the one that
  // must write.
  GTOBND(kObjectBounds, b[0], b[1], b[2], b[3]);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[3], 0);
  int16_t canvas = 3;
  // Nothing is compared here; the calls only have to return, with a pointer and with null.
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
  // Distinct values, so that a getmape_ that filled the rectangle would show in the checks of its
  // first and last element below.
  double rect[4] = {1, 2, 3, 4};
  getmape_(rect);
  setgvscl_();
  // The whole text is compared, so the calls above must keep the order of these lines. The last
  // three announcements name the module without its directory.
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
  // The comparison below reads cwd, which holds nothing usable if getcwd fails, hence the ASSERT.
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // This can hold only while the working directory fits the 128 characters of the field; run from
  // a deeper directory, the test fails.
  EXPECT_EQ(Fstr(area, 128).str(), cwd);

  // A path field longer than 128 characters is cut, never overrun: the converter is asked
  // about the first 128 characters and answers for them (no such directory: -1).
  std::string longpath = "/data/" + std::string(200, 'w');
  int32_t st = 0;
  ::testing::internal::CaptureStdout();
  wrkcnvC(2, Fstr(longpath), st);
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  // The path has 6 + 200 = 206 characters, so the message must name "/data/" followed by 122 of
  // the 200 letters.
  EXPECT_EQ(said, "ERROR: Directory \"" + longpath.substr(0, 128) + "\" does not exist.\n");
}

}  // namespace

// The recorder shows each placeholder call with its arguments, so the callers' effects on the
// absent display module can be seen; out-arguments the placeholders must not write stay as the
// caller set them.
TEST(StubsRecorder, EveryCallWithItsArguments) {
  // The log is compared from its first entry, so recording has to be on before DMAP01.
  stub_record(true);
  DMAP01();
  DMAP02(int32_t{-1});
  DMAP06(int32_t{3}, 1.5, -2.5, int32_t{-9999});
  DMAP08(int32_t{4}, int32_t{3}, 1.0, 2.0, 3.0, 4.0);
  // The table above presets -1 for DMAP14 and DMAP16; starting from 0 here rules out that they
  // write a constant -1.
  int32_t out = 0;
  DMAP14(int32_t{5}, out);
  EXPECT_EQ(out, 0) << "DMAP14 writes nothing";
  out = 0;
  DMAP16(int32_t{5}, 7.0, 8.0, out);
  EXPECT_EQ(out, 0) << "DMAP16 writes nothing";
  // From the same preset of 7, DMAP21 must store 0 while DMAP22 must leave the 7 standing.
  out = 7;
  DMAP21(int32_t{2}, out);
  EXPECT_EQ(out, 0);
  out = 7;
  DMAP22(int32_t{2}, out);
  EXPECT_EQ(out, 7);
  REDRAW(int16_t{12});
  dstbC04(3, "Extent");
  int32_t sel = 5, tot = 5;
  dstbC10("roads", 2, "arc", 0, &sel, &tot);
  // The text is longer than the length of 4 passed to DMAP10, so the log must hold "pane" and not
  // the whole array.
  char pane[] = "pane text";
  int32_t r = 0;
  DMAP10(int32_t{1}, Fstr(pane), int32_t{4}, int32_t{1}, int32_t{2}, int32_t{3}, r);
  // Entries stand in call order. Numbers go to args and strings to text, several strings joined by
  // "|": dstbC10("roads", 2, "arc", 0, ...) becomes {2, 0} and "roads|arc". Out-arguments are not
  // logged.
  const std::vector<StubCall> want = {
      {"DMAP01", {}, ""},
      {"DMAP02", {-1}, ""},
      {"DMAP06", {3, 1.5, -2.5, -9999}, ""},
      {"DMAP08", {4, 3, 1, 2, 3, 4}, ""},
      {"DMAP14", {5}, ""},
      {"DMAP16", {5, 7, 8}, ""},
      {"DMAP21", {2}, ""},
      {"DMAP22", {2}, ""},
      {"REDRAW", {12}, ""},
      {"dstbC04", {3}, "Extent"},
      {"dstbC10", {2, 0}, "roads|arc"},
      {"DMAP10", {1, 4, 1, 2, 3}, "pane"},
  };
  // An ASSERT, because the loop indexes both lists by i and a shorter log would be read past its
  // end.
  ASSERT_EQ(stub_calls().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(stub_calls()[i].name, want[i].name);
    EXPECT_EQ(stub_calls()[i].args, want[i].args);
    EXPECT_EQ(stub_calls()[i].text, want[i].text);
  }
  // Clearing leaves recording on, so the next call is logged, and alone.
  stub_clear_calls();
  CaptureSimpleCommand(1, 2);
  ASSERT_EQ(stub_calls().size(), 1u);
  EXPECT_EQ(stub_calls()[0].name, "CaptureSimpleCommand");
  // The CaptureSimpleCommand entry is still in the log at this point. For the log to be empty
  // below, switching off must drop it, and DMAP01 must add nothing.
  stub_record(false);
  DMAP01();
  EXPECT_TRUE(stub_calls().empty()) << "nothing kept while recording is off";
}
