// The projection common: the run initialisation of a side with its forward and reverse
// affines, the zone rule and the DM scale; one call storing side 1; one side saved and
// restored without touching the other; the projection services with and without a routine.
#include <array>
#include <cmath>
#include <cstring>

#include "prjtest.h"
#include "stubs/dmap.h"

namespace {

// The defaults describe side 1 with an identity affine: no flip, quadrant 1, no shifts and units
// 2. The member order matters because the case tables fill this struct by position and leave the
// datum out.
struct Init {
  int32_t flip = 2;
  double xshift = 0, yshift = 0;
  int32_t quadrant = 1, projection = 3, zone = 0, units = 2;
  int32_t side = 1, datum = 0;
};

// Runs PRJINI with the fields under test and zero or blank for the rest. The status starts at 9,
// so the check for 0 proves that PRJINI wrote it.
void init(const Init& i) {
  double p[kPrjParameters] = {};
  int32_t st = 9;
  PRJINI(i.flip, i.xshift, i.yshift, i.quadrant, i.projection, i.zone, i.units, 0.0, 0, 0.0, Fstr("  "), 0, p, 0,
         0.0, 0, 0.0, i.side, i.datum, st);
  EXPECT_EQ(st, 0);
}

using Matrix = std::array<double, 6>;
// Copies one matrix of the common by its number from 1: 1 and 2 are the forward affines of sides 1
// and 2, 3 and 4 their reverses. The six values are the rows a b c and d e f of a x + b y + c.
Matrix matrix(int m) {
  Matrix r;
  std::memcpy(r.data(), prjcmn.matrix[m - 1], sizeof r);
  return r;
}

// The shift is added first, then the flip and the quadrant's signs apply. In the first case x and
// y swap and NW negates the new x, so (1, 2) goes to (-(2 + 100), 1 + 200) = (-102, 201), and the
// reverse gives 201 - 200 = 1 and 102 - 100 = 2.
TEST(RunInitialisation, ForwardAndReverseAffines) {
  struct Case {
    const char* what;
    Init in;
    Matrix forward, reverse;
    int32_t units;
  };
  // The DM scale of side 2 is this shortened decimal and not 1.0 / 60. The two differ far beyond
  // EXPECT_DOUBLE_EQ, so the forward row must use the same digits, and its reverse is 1 / k rather
  // than 60.
  const double k = 0.01666666;
  const Case cases[] = {
      {"flip, NW, shifts, METERS on side 1", {1, 100, 200, 4, 3, 0, 2, 1},
       {0, -1, -100, 1, 0, 200}, {0, 1, -200, -1, 0, -100}, 2},
      {"plain", {2, 0, 0, 1, 3, 0, 2, 2}, {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 0}, 2},
      {"SE", {2, 5, 7, 2, 3, 0, 2, 1}, {1, 0, 5, 0, -1, -7}, {1, 0, -5, 0, -1, -7}, 2},
      {"SW", {2, 5, 7, 3, 3, 0, 2, 2}, {-1, 0, -5, 0, -1, -7}, {-1, 0, -5, 0, -1, -7}, 2},
      {"DM on side 1", {2, 1, 2, 1, 0, 0, 5, 1}, {60, 0, 60, 0, 60, 120}, {1.0 / 60, 0, -1, 0, 1.0 / 60, -2}, 3},
      {"DM on side 2", {2, 1, 2, 1, 0, 0, 5, 2}, {k, 0, k, 0, k, 2 * k}, {1 / k, 0, -1, 0, 1 / k, -2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh common makes the last check of the loop meaningful: the other side's matrix must
    // still be all zeros.
    prjcmn = ProjectionCommon();
    init(c.in);
    const int s = c.in.side;
    int32_t side = 0;
    // PRJINI also makes the side it initialises the current one, which PRJDIR reads back.
    PRJDIR(side);
    EXPECT_EQ(side, s);
    const Matrix f = matrix(s), r = matrix(s + 2);
    for (int i = 0; i < 6; ++i) {
      EXPECT_DOUBLE_EQ(f[i], c.forward[i]) << "forward " << i;
      EXPECT_NEAR(r[i], c.reverse[i], 1e-12 * (1 + std::fabs(c.reverse[i]))) << "reverse " << i;
    }
    // DM units (5) are stored as 3, since the factor of 60 is already in the matrices.
    EXPECT_EQ(prjcmn.units[s - 1], c.units);
    // The other side is left alone.
    EXPECT_EQ(matrix(3 - s), Matrix{});
  }
}

// A zone of 0 is replaced for projections 3 and 0 but stays 0 for 1 and 2; a given zone such as 17
// is kept. For projection 3 the default follows the side, 61 or 62, while projection 0 gets 61
// even on side 2.
TEST(RunInitialisation, ZoneRule) {
  struct Case {
    int32_t projection, zone, side, stored;
  };
  const Case cases[] = {{3, 0, 2, 62}, {3, 0, 1, 61}, {0, 0, 2, 61}, {1, 0, 2, 0}, {2, 0, 1, 0}, {3, 17, 2, 17}};
  // The common is not reset between rows, so the rows storing 0 must overwrite the 61 that an
  // earlier row left on the same side.
  for (const Case& c : cases) {
    Init i;
    i.projection = c.projection;
    i.zone = c.zone;
    i.side = c.side;
    init(i);
    EXPECT_EQ(prjcmn.zone[c.side - 1], c.stored) << c.projection;
  }
}

TEST(RunInitialisation, ClearsTheServiceFlagAndKeepsTheDatumBlock) {
  prjcmn = ProjectionCommon();
  // Sets the service flag of side 1, giving the initialisation below something to clear.
  PRJSDY(1, 5);
  EXPECT_EQ(prjcmn.service[0], 5);
  prjcmn.axes[0][0] = 6378137;
  prjcmn.shifts[0][2] = 9;
  init(Init{});
  EXPECT_EQ(prjcmn.service[0], 0);
  EXPECT_EQ(prjcmn.axes[0][0], 6378137);
  EXPECT_EQ(prjcmn.shifts[0][2], 9);
  PRJCMS(1.25);
  EXPECT_EQ(prjcmn.central_meridian, 1.25);
}

TEST(RunInitialisation, BadSideEndsTheCommand) {
  // A side other than 1 or 2 ends the process instead of returning a status, so the call runs in a
  // child whose output and completion code are compared.
  const std::string out = prjtest::in_child([] {
    Init i;
    i.side = 3;
    init(i);
  });
  EXPECT_EQ(out, "Bad IOPT code. Must be 1 OR 2.\ncompletion 3\n");
}

TEST(AffineReverse, InvertsOrRefuses) {
  // The forward is u = 2x + y + 3, v = x + y - 4, with determinant 1. The point (7.5, -2.25) goes
  // to (15.75, 1.25), and x comes back as u - v - 7 = 7.5.
  double f[6] = {2, 1, 3, 1, 1, -4}, r[6] = {};
  int32_t st = 9;
  DUMTRN(f, r, st);
  EXPECT_EQ(st, 0);
  // The reverse undoes the forward.
  const double x = 7.5, y = -2.25;
  const double u = f[0] * x + f[1] * y + f[2], v = f[3] * x + f[4] * y + f[5];
  EXPECT_NEAR(r[0] * u + r[1] * v + r[2], x, 1e-12);
  EXPECT_NEAR(r[3] * u + r[4] * v + r[5], y, 1e-12);
  // The second row's coefficients are twice the first's, so the determinant is 1 * 4 - 2 * 2 = 0.
  // DUMTRN then returns -1 and must leave the output matrix as it was.
  double s[6] = {1, 2, 0, 2, 4, 1}, keep[6] = {9, 9, 9, 9, 9, 9};
  DUMTRN(s, keep, st);
  EXPECT_EQ(st, -1);
  for (double k : keep) EXPECT_EQ(k, 9);
}

TEST(StoredDefinition, IntoSideOne) {
  prjcmn = ProjectionCommon();
  double p[kPrjParameters] = {6378137, 6356752, 5};
  int32_t st = 9;
  // The leading 2 only selects the current side; the definition itself goes into side 1, index 0
  // of the arrays, whatever that word says.
  PRJPUT(2, 10.0, 20.0, 3, 1, 33, 1, 0.5, 7, 3.5, Fstr("fathoms"), -27, p, Fstr("(2F10.2)"), 1, 4.0, 1, 2.0, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(prjcmn.side, 2);  // the first word becomes the current side
  EXPECT_EQ(prjcmn.xshift[0], 10);
  EXPECT_EQ(prjcmn.yshift[0], 20);
  EXPECT_EQ(prjcmn.quadrant[0], 3);
  EXPECT_EQ(prjcmn.zone[0], 33);
  EXPECT_EQ(prjcmn.zunits[0], 7);
  EXPECT_EQ(Fstr(prjcmn.zunits_name[0], 40).str(), "fathoms");
  EXPECT_EQ(Fstr(prjcmn.format[0], 80).str(), "(2F10.2)");
  EXPECT_EQ(prjcmn.spheroid[0], -27);
  EXPECT_EQ(prjcmn.parameters[0][2], 5);
  EXPECT_EQ(prjcmn.generalize[0], 2);
  EXPECT_EQ(matrix(1), Matrix{});  // no matrices are built
  // Side 2 keeps its empty projection although it is now the current side.
  EXPECT_EQ(prjcmn.projection[1], 0);
}

// A side filled with values of its own, and the other side with others.
void fill_side(int s, double base) {
  // The side counts from 0 here, unlike the 1 or 2 that PRJSAV and PRJRST take.
  ProjectionCommon& c = prjcmn;
  // This fills all four matrices, not just those of one side, so the later call's base prevails.
  // After bases 1000 and 2000, matrix[3][1][2] is 2000 + 300 + 10 + 2 = 2312; the 100 * m term
  // keeps the matrices distinct.
  for (int m = 0; m < 4; ++m)
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k) c.matrix[m][r][k] = base + 100 * m + 10 * r + k;
  for (int i = 0; i < kPrjParameters; ++i) c.parameters[s][i] = base + i;
  c.densify[s] = base + 1;
  c.generalize[s] = base + 2;
  c.units_factor[s] = base + 3;
  c.zunits_factor[s] = base + 4;
  c.xshift[s] = base + 5;
  c.yshift[s] = base + 6;
  c.projection[s] = static_cast<int32_t>(base) + 1;
  c.zone[s] = 2;
  c.units[s] = 3;
  c.spheroid[s] = -4;
  c.densify_flag[s] = 1;
  c.generalize_flag[s] = 1;
  c.service[s] = 7;
  c.datum[s] = -9999;
  c.zunits[s] = 9;
  c.quadrant[s] = 4;
  Fstr(c.format[s], 80).set("(F10.3)" + std::to_string(s));
  Fstr(c.zunits_name[s], 40).set("cubits" + std::to_string(s));
  // The marker after 100 letters shows that the far end of the long text is carried too, and the
  // letter differs by side.
  Fstr(c.side_text[s], 128).set(std::string(100, 'a' + s) + "end");
}

TEST(SavedState, OneSideBackWithoutTheOther) {
  for (int side : {1, 2}) {
    SCOPED_TRACE(side);
    prjcmn = ProjectionCommon();
    fill_side(0, 1000);
    fill_side(1, 2000);
    const ProjectionCommon before = prjcmn;
    ProjectionSaveArea save;
    // A marker value in every word shows how far PRJSAV writes: words 139 onward must still hold
    // it.
    std::fill(save, save + kPrjSaveWords, -77);
    PRJSAV(side, save);
    for (int w = 138; w < kPrjSaveWords; ++w) EXPECT_EQ(save[w], -77) << "word " << w + 1;
    // Wreck both sides, then restore one.
    prjcmn = ProjectionCommon();
    fill_side(0, 5000);
    fill_side(1, 6000);
    // The state just before the restore is the reference for the other side, which must keep these
    // values and not the ones from before the save.
    const ProjectionCommon wrecked = prjcmn;
    PRJRST(side, save);
    // Index of the restored side and of the other one: side 1 gives 0 and 1, side 2 gives 1 and 0.
    const int s = side - 1, o = 2 - side;
    const ProjectionCommon& c = prjcmn;
    // Both rows of the side's forward and reverse matrices come back; the other side's stay.
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c.matrix[s][r][k], before.matrix[s][r][k]);
        EXPECT_EQ(c.matrix[s + 2][r][k], before.matrix[s + 2][r][k]);
        EXPECT_EQ(c.matrix[o][r][k], wrecked.matrix[o][r][k]);
        EXPECT_EQ(c.matrix[o + 2][r][k], wrecked.matrix[o + 2][r][k]);
      }
    EXPECT_EQ(std::memcmp(c.parameters[s], before.parameters[s], sizeof c.parameters[s]), 0);
    EXPECT_EQ(std::memcmp(c.parameters[o], wrecked.parameters[o], sizeof c.parameters[o]), 0);
    EXPECT_EQ(c.densify[s], before.densify[s]);
    EXPECT_EQ(c.generalize[s], before.generalize[s]);
    EXPECT_EQ(c.units_factor[s], before.units_factor[s]);
    EXPECT_EQ(c.zunits_factor[s], before.zunits_factor[s]);
    EXPECT_EQ(c.xshift[s], before.xshift[s]);
    EXPECT_EQ(c.yshift[s], before.yshift[s]);
    EXPECT_EQ(c.projection[s], before.projection[s]);
    EXPECT_EQ(c.projection[o], wrecked.projection[o]);
    // The flag was 7 both when saved and just before the restore, so a 0 can come from PRJRST
    // alone.
    EXPECT_EQ(c.service[s], 0);  // the restore clears the service flag
    EXPECT_EQ(c.datum[s], before.datum[s]);
    EXPECT_EQ(c.quadrant[s], before.quadrant[s]);
    // The character fields have fixed widths, so they are compared over their full length and not
    // up to a terminator.
    EXPECT_EQ(std::string(c.format[s], 80), std::string(before.format[s], 80));
    EXPECT_EQ(std::string(c.zunits_name[s], 40), std::string(before.zunits_name[s], 40));
    EXPECT_EQ(std::string(c.side_text[s], 128), std::string(before.side_text[s], 128));
    EXPECT_EQ(std::string(c.side_text[o], 128), std::string(wrecked.side_text[o], 128));
  }
}

int32_t calls = 0;
void service(Fstr name, int32_t length, const int32_t& selector, int32_t& flip, double&, double&, int32_t&,
             int32_t& projection, int32_t& zone, int32_t&, double&, int32_t&, double&, Fstr zname, int32_t zlen,
             int32_t&, double* p, Fstr, int32_t flen, int32_t&, double&, int32_t&, double&, int32_t& datum,
             int32_t& status) {
  ++calls;
  EXPECT_EQ(std::string(name.trim()), "roads");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(selector, 4);
  EXPECT_EQ(zlen, 40);
  EXPECT_EQ(flen, 80);
  EXPECT_EQ(zname.len(), 40);
  flip = 1;
  projection = 1;
  zone = 33;
  p[2] = 9;
  datum = -10;
  status = -3;
}

// PRJRDP calls the routine in slot 0 and PRJCL1 the one in slot 1. They differ when their slot is
// empty: PRJCL1 leaves the projection alone, while PRJRDP sets it to 45.
TEST(ProjectionServices, CalledWithTheFieldsOrAnswerUnknown) {
  Ftext<40> zname("z");
  Ftext<80> format("f");
  double p[15] = {1, 2};
  int32_t flip = 2, quadrant = 2, projection = 3, zone = 4, units = 5, zunits = 6, spheroid = 7, dflag = 1,
          gflag = 1, datum = 9, status = -5;
  double xs = 1, ys = 2, uf = 3, zf = 4, dv = 5, gv = 6;
  // Both entry points get the same variables by reference, so what one call writes is the input of
  // the next.
  auto call = [&](bool second) {
    if (second)
      PRJCL1(Fstr("roads"), 5, 4, flip, xs, ys, quadrant, projection, zone, units, uf, zunits, zf, zname, 40, spheroid,
             p, format, 80, dflag, dv, gflag, gv, datum, status);
    else
      PRJRDP(Fstr("roads"), 5, 4, flip, xs, ys, quadrant, projection, zone, units, uf, zunits, zf, zname, 40, spheroid,
             p, format, 80, dflag, dv, gflag, gv, datum, status);
  };
  // Service 1 without a routine sets only the status.
  call(true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(projection, 3);
  CALL_SetCall(PROJECT_Call(0, slot_routine<PrjServiceFn>(&service)));
  call(false);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(projection, 1);
  EXPECT_EQ(zone, 33);
  EXPECT_EQ(p[2], 9);
  CALL_SetCall(PROJECT_Call(1, slot_routine<PrjServiceFn>(&service)));
  call(true);
  EXPECT_EQ(calls, 2);
  // Empties both slots again, since the registration outlasts this test and would reach later
  // ones.
  CALL_SetCall(PROJECT_Call(0, nullptr));
  CALL_SetCall(PROJECT_Call(1, nullptr));
  // Put back to 3 because the routine left 1. The zone is not reset, so the 33 found below shows
  // that the unanswered call did not touch it.
  projection = 3;
  call(false);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(projection, 45);
  EXPECT_EQ(zone, 33);
  // The projection command flag.
  int32_t flag = -1;
  PRJSC1(7);
  PRJGC1(flag);
  EXPECT_EQ(flag, 7);
  // The flag is kept between calls, so it goes back to 0 for whatever runs next.
  PRJSC1(0);
}

}  // namespace
