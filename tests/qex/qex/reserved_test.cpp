// The reserved system variables and the projection report: name matching, the missing
// descriptions, value formats, the cell-centre lattice, the PRJ$ values of a report, packed
// angles and the report's part of the environment file.
#include <cstdio>
#include <string>

#include "entry_fixture.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "projectsys/prj.h"
#include "qex/core.h"
#include "qex/prjrpt.h"
#include "qex/reserved.h"
#include "qex/symtab.h"

namespace {

using qextest::captured;
using qextest::EntryTest;

// Both messages are matched as substrings of the captured output, so text around them does not
// matter.
const char* const kNotDescribed = "Variable not set by previous &DESCRIBE directive";
const char* const kNoPoint = "Variable not set by previous &GETPOINT directive";

// A described coverage, grid and TIN (no image, no stack).
int32_t described(const int32_t& kind) { return kind == 1 || kind == 2 || kind == 5 ? 1 : 0; }
// Kind 6 supplies the route names. described() answers 0 for that kind, yet DSC$ROUTENAMES is
// still expected to be found.
void text(const int32_t& kind, const int32_t& code, Fstr value) {
  if (kind == 1 && code == 1) value.set("roads");
  else if (kind == 6 && code == 1) value.set("route1,route2");
  else value.clear();
}
// Grid codes run from 1 to 10, so element 0 is only padding. Codes 1 and 2 are the cell width 10
// and height 5, codes 3 to 6 the limits 100, 200, 300 and 400, and code 9 the mean 12.5. Other
// kinds and codes get a quarter of the code.
void dbl(const int32_t& kind, const int32_t& code, double& value) {
  const double grid[] = {0, 10, 5, 100, 200, 300, 400, 1, 9, 12.5, 2};
  value = kind == 2 && code >= 1 && code <= 10 ? grid[code] : 0.25 * code;
}
void integer(const int32_t& kind, const int32_t& code, int32_t& value) {
  value = 0;
  if (kind == 1 && code == 13) value = 1;   // topology
  if (kind == 1 && code == 16) value = 1;   // single precision
  if (kind == 1 && code == 1) value = 42;   // arcs
  if (kind == 2 && code == 1) value = 20;   // columns
}
// 0.1f has no exact binary form, so the expected text "0.1" for TIN$ZMAX shows that the value is
// formatted to single precision and not as a widened double with stray digits.
void real(const int32_t&, const int32_t& code, float& value) { value = code == 1 ? 1.5f : 0.1f; }

// The outcome of one name lookup: the value cut to its returned length, the found flag, and
// whatever was printed meanwhile.
struct Lookup {
  std::string value;
  int32_t found = 0;
  std::string out;
};
Lookup lookup(const std::string& name) {
  Lookup r;
  r.out = captured([&] {
    Ftext<1024> v;
    // A length left at -1 would become a huge size in the assign below and throw, so a lookup that
    // never sets the length cannot pass as an empty value.
    int32_t length = -1;
    qex::QEXGCM(Fstr(name), v, length, r.found);
    r.value.assign(v.c, static_cast<size_t>(length));
  });
  return r;
}

// No describe hooks are installed here. A known name must report what is missing, while an unknown
// one must fail silently, so that the caller can tell the two apart.
TEST_F(EntryTest, ReservedNamesBeforeAnyDescription) {
  struct Case {
    const char* name;
    const char* message;  // "" for none
  };
  // The last four are the silent ones: a longer name that merely starts with the valid DSC$COVER,
  // a prefix with nothing after it, an unknown prefix, and a text too short to hold a prefix.
  for (const Case& c : {Case{"DSC$XMIN", kNotDescribed}, Case{"GRD$MEAN", kNotDescribed},
                        Case{"LAT$XMAX", kNotDescribed}, Case{"TIN$NNODES", kNotDescribed},
                        Case{"PRJ$NAME", kNotDescribed}, Case{"PNT$X", kNoPoint},
                        Case{"DSC$COVERAGE", ""}, Case{"DSC$", ""}, Case{"XYZ$COVER", ""}, Case{"DS", ""}}) {
    SCOPED_TRACE(c.name);
    Lookup r = lookup(c.name);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.value, "");
    if (*c.message) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

// The hooks feed fixed answers by kind and code, so each expected text depends only on the
// name-to-code mapping and the formatting. Integers can come out as numbers, as .TRUE. or .FALSE.,
// or as words such as SINGLE.
TEST_F(EntryTest, ReservedValuesByType) {
  qex::Hooks& h = qex::core().hooks;
  h.described = described;
  h.described_text = text;
  h.described_double = dbl;
  h.described_int = integer;
  h.described_real = real;
  // The first three members come back as PNT$X, PNT$Y and PNT$KEY.
  qex::core().ent.point = qex::LastPoint{1.5, -2.25, 3, 1};
  struct Case {
    const char* name;
    const char* value;
  };
  // The lattice limits follow from the grid answers: XMIN is 100 + 10/2 = 105, YMIN 200 + 5/2 =
  // 202.5, XMAX 300 - 10/2 = 295 and YMAX 400 - 5/2 = 397.5. The lower-case dsc$cover checks that
  // case is ignored.
  const Case cases[] = {
      {"DSC$COVER", "roads"},      {"DSC$ARCS", "42"},           {"DSC$QTOPOLOGY", ".TRUE."},
      {"DSC$QEDIT", ".FALSE."},    {"DSC$PRECISION", "SINGLE"},  {"DSC$ROUTENAMES", "route1,route2"},
      {"dsc$cover", "roads"},      {"GRD$MEAN", "12.5"},         {"GRD$NCOLS", "20"},
      {"TIN$ZMIN", "1.5"},         {"TIN$ZMAX", "0.1"},          {"PNT$X", "1.5"},
      {"PNT$Y", "-2.25"},          {"PNT$KEY", "3"},
      // Cell centres lie half a cell inside the grid: the width across, the height up.
      {"LAT$XMIN", "105"},         {"LAT$YMIN", "202.5"},        {"LAT$XMAX", "295"},
      {"LAT$YMAX", "397.5"},
  };
  for (const Case& c : cases) {
    Lookup r = lookup(c.name);
    EXPECT_EQ(r.found, 1) << c.name << r.out;
    EXPECT_EQ(r.value, c.value) << c.name;
  }
  // described() answers 0 for images and stacks, so these names are recognised but have no value
  // to give.
  for (const char* name : {"IMG$NCOLS", "STK$DX"}) {
    Lookup r = lookup(name);
    EXPECT_EQ(r.found, 0) << name;
    EXPECT_NE(r.out.find(kNotDescribed), std::string::npos) << name;
  }
}

// Variables are replaced as each line is read, so QEX$LINE gives the number of the line it stands
// on. The macro is opened without its extension, yet QEX$FILE includes it.
TEST_F(EntryTest, InterpreterVariablesSubstituteInAMacro) {
  write("macros/where.qex", "first\nline %QEX$LINE% of %QEX$FILE% in %qex$thread%\n");
  int32_t st = 0;
  qex::SRCFIL(Fstr("macros/where"), Fstr(""), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(qextest::next_line().line, "first");
  // curthr counts from 1, the name array from 0.
  std::string thread = qex::core().thr.name[static_cast<size_t>(qex::core().thr.curthr - 1)].str();
  EXPECT_EQ(qextest::next_line().line, "line 2 of where.qex in " + thread);
  Lookup full_file = lookup("QEX$FULLFILE");
  EXPECT_EQ(full_file.value, full("macros/where.qex"));
  EXPECT_EQ(lookup("QEX$SEV").value, "0");
}

// The same name goes from "not found, with a message" to "found, but blank" once a report has been
// made, even when the report knows nothing about the projection. RPTPVL tells the two states
// apart.
TEST_F(EntryTest, ProjectionReportBeforeAndAfterTheService) {
  Ftext<64> v;
  int32_t length = 0, found = 0;
  // This goes through the general symbol lookup, which must reach the reserved names too.
  std::string out = captured([&] { qex::SYMVAL(Fstr("PRJ$NAME"), v, length, found); });
  EXPECT_EQ(found, 0);
  EXPECT_NE(out.find(kNotDescribed), std::string::npos) << out;
  EXPECT_EQ(qex::RPTPVL(), 0);
  // Without a projection service the projection is not known: every value is blank.
  int32_t status = 9;
  ::RPTPRJ(Fstr("ws/roads"), 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qex::RPTPVL(), 1);
  // 45 is the code for an unknown projection; its name and units are blank in the table of report
  // values below.
  EXPECT_EQ(qex::core().rpp.projection, 45);
  for (const char* name : {"PRJ$NAME", "PRJ$UNITS", "PRJ$XSHIFT", "PRJ$SPHEROID", "PRJ$CM"}) {
    Lookup r = lookup(name);
    EXPECT_EQ(r.found, 1) << name;
    EXPECT_EQ(r.value, "") << name;
  }
}

// Angles are packed as degrees, minutes and seconds in decimal digits: 453015.5 is 45 degrees, 30
// minutes, 15.5 seconds.
TEST_F(EntryTest, PackedAngleTexts) {
  struct Case {
    double packed;
    const char* text;
  };
  // Seconds are rounded to four decimals before the parts are split for good: 59.99995 becomes
  // 60.0000 and carries, giving 31 minutes, and 595959.99999 carries through to 60 degrees. The
  // sign must survive zero degrees, as in "-0 30".
  const Case cases[] = {
      {1203059.99995, "120 31 00.0000"}, {453015.5, "45 30 15.5000"},  {-1203000.0, "-120 30 00.0000"},
      {595959.99999, "60 00 00.0000"},   {0.0, "0 00 00.0000"},        {-3000.0, "-0 30 00.0000"},
      {5959.99999, "1 00 00.0000"},      {120.25, "0 01 20.2500"},
  };
  for (const Case& c : cases) {
    Ftext<32> t;
    int32_t n = 0;
    qex::prj_dms_text(c.packed, t, n);
    EXPECT_EQ(std::string(t.c, static_cast<size_t>(n)), c.text) << c.packed;
  }
}

// Reads one value of the current report in core().rpp by its numeric code, so the caller fills the
// report first.
std::string prj(int32_t code) {
  Ftext<1024> f;
  qex::RPTPRV(f, code);
  return f.str();
}

TEST_F(EntryTest, ProjectionValuesOfAReport) {
  qex::ProjectionReport& r = qex::core().rpp;
  struct Case {
    const char* what;
    void (*setup)(qex::ProjectionReport&);
    int32_t code;
    const char* value;
  };
  const double deg = 0.017453292519943;
  // Static, because the setup lambdas convert to plain function pointers and so cannot capture a
  // local variable.
  static double radians_30_30 = 30.5 * deg;
  // Some codes apply only to certain projections and are blank elsewhere. Zone 13001 in state
  // plane reads as FIPS zone 3001 under code 5 and leaves code 13 blank, while zone 17 in UTM
  // appears under 13. Type numbers are stored from 0 and shown from 1, so a stored 2 reads "3".
  const Case cases[] = {
      {"state plane name", [](qex::ProjectionReport& p) { p.projection = 2; }, 1, "STATEPLANE"},
      {"fips zone", [](qex::ProjectionReport& p) { p.projection = 2; p.zone = 13001; }, 5, "3001"},
      {"no zone for a fips zone", [](qex::ProjectionReport& p) { p.projection = 2; p.zone = 13001; }, 13, ""},
      {"utm zone", [](qex::ProjectionReport& p) { p.projection = 1; p.zone = 17; }, 13, "17"},
      {"zone of another projection", [](qex::ProjectionReport& p) { p.projection = 3; p.zone = 17; }, 13, ""},
      {"units", [](qex::ProjectionReport& p) { p.projection = 1; p.units = 2; }, 3, "METERS"},
      {"spheroid", [](qex::ProjectionReport& p) { p.projection = 1; p.spheroid = -8; }, 10, "GRS1980"},
      {"quadrant of geographic", [](qex::ProjectionReport& p) { p.projection = 0; p.quadrant = 3; }, 9, "SW"},
      {"quadrant of others", [](qex::ProjectionReport& p) { p.projection = 1; p.quadrant = 3; }, 9, ""},
      {"shift", [](qex::ProjectionReport& p) { p.projection = 1; p.yshift = -2.5; }, 12, "-2.5"},
      {"densify", [](qex::ProjectionReport& p) { p.projection = 1; p.densify_flag = 1; p.densify = 2.5; }, 4, "2.5"},
      {"no densify", [](qex::ProjectionReport& p) { p.projection = 1; p.densify = 2.5; }, 4, ""},
      {"datum 11", [](qex::ProjectionReport& p) { p.projection = 1; p.datum = 11; }, 2, "NAD27 CNT"},
      {"datum 2", [](qex::ProjectionReport& p) { p.projection = 1; p.datum = 2; }, 2, "NAD83"},
      {"bad datum", [](qex::ProjectionReport& p) { p.projection = 1; p.datum = 7; }, 2, "BAD DATUM"},
      {"named datum",
       [](qex::ProjectionReport& p) {
         p.projection = 1;
         p.datum = -8888;
         // The datum name lives in the shared projection common block, not in the report.
         Fstr(prjcmn.datum_name).set("MYDATUM");
       },
       2, "MYDATUM"},
      {"user datum",
       [](qex::ProjectionReport& p) {
         p.projection = 1;
         p.datum = -9999;
         for (int i = 0; i < 7; ++i) prjcmn.shifts[0][i] = i + 1;
       },
       2, "USER_DEFINED 1 2 3 4 5 6 7"},
      {"flip is blank", [](qex::ProjectionReport& p) { p.projection = 1; p.flip = 1; }, 6, ""},
      {"albers parallel", [](qex::ProjectionReport& p) { p.projection = 3; p.p[2] = 293000; }, 101, "29 30 00.0000"},
      {"albers meridian", [](qex::ProjectionReport& p) { p.projection = 3; p.p[4] = -963000; }, 103, "-96 30 00.0000"},
      {"albers easting", [](qex::ProjectionReport& p) { p.projection = 3; p.p[6] = 1234.5; }, 104, "1234.5"},
      {"equidistant one parallel", [](qex::ProjectionReport& p) { p.projection = 8; p.p[3] = 450000; }, 102, ""},
      {"equidistant two parallels",
       [](qex::ProjectionReport& p) {
         p.projection = 8;
         p.p[3] = 450000;
         // This flag makes the second parallel count; the case before has the same parallel
         // without it and stays blank.
         p.p[8] = 1;
       },
       102, "45 00 00.0000"},
      {"stereographic type", [](qex::ProjectionReport& p) { p.projection = 10; }, 121, "1"},
      {"stereographic origin in radians",
       [](qex::ProjectionReport& p) {
         p.projection = 10;
         // This slot holds radians here, unlike the packed angles of the Albers cases; 30.5
         // degrees must read 30 30 00.
         p.p[4] = radians_30_30;
       },
       107, "30 30 00.0000"},
      {"cylindrical type 3", [](qex::ProjectionReport& p) { p.projection = 30; p.p[14] = 2; }, 121, "3"},
      {"geographic fills no slot", [](qex::ProjectionReport& p) { p.projection = 0; p.p[4] = 1; }, 103, ""},
      {"unknown code", [](qex::ProjectionReport& p) { p.projection = 3; }, 99, ""},
      {"unknown projection name", [](qex::ProjectionReport& p) { p.projection = 45; }, 1, ""},
      {"unknown projection units", [](qex::ProjectionReport& p) { p.projection = 45; p.units = 2; }, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // r refers to the live report, so both it and the common block are cleared for each case;
    // otherwise a datum name, shift or parameter would leak into the next one.
    r = qex::ProjectionReport{};
    prjcmn = ProjectionCommon{};
    c.setup(r);
    EXPECT_EQ(prj(c.code), c.value);
  }
}

// The report is written to a stream file and read back into a cleared one. The numbers used have
// exact binary forms, so they can be compared for equality.
TEST_F(EntryTest, ProjectionReportTravelsAsItsEightyTwoWords) {
  qex::ProjectionReport& r = qex::core().rpp;
  r.projection = 3;
  r.zone = 12;
  r.xshift = 1.25;
  r.p[14] = -7.5;
  r.datum = -9999;
  r.generalize_flag = 1;
  r.generalize = 0.5;
  Fstr(r.format, 80).set("the format");
  const std::string file = full("rpp.stream");
  SSETFIL(Fstr(file));
  SCREAT();
  ASSERT_EQ(SCRSTS(), 0);
  qex::RPPSND();
  SCLOSE();
  ASSERT_EQ(SCLSTS(), 0);
  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  // The file must hold the report alone, 82 words of 4 bytes or 328 bytes; a field added to only
  // one of sender and receiver would break the exchange.
  EXPECT_EQ(std::ftell(f), 82 * 4);
  std::fclose(f);
  // Cleared so that the values checked below can come only from the stream.
  r = qex::ProjectionReport{};
  int32_t st = 0;
  SOPEN(st);
  ASSERT_EQ(st, 0);
  qex::RPPRCV();
  SCLOSE();
  EXPECT_EQ(r.projection, 3);
  EXPECT_EQ(r.zone, 12);
  EXPECT_EQ(r.xshift, 1.25);
  EXPECT_EQ(r.p[14], -7.5);
  EXPECT_EQ(r.datum, -9999);
  EXPECT_EQ(r.generalize, 0.5);
  EXPECT_EQ(Fstr(r.format, 80).str(), "the format");
  // A stream that ends inside the part ends the command.
  EXPECT_EXIT(
      {
        qextest::to_stderr();
        SSETFIL(Fstr(file));
        SCREAT();
        int32_t few[10] = {};
        SWRITE(10, few);
        SCLOSE();
        int32_t s2 = 0;
        SOPEN(s2);
        qex::RPPRCV();
      },
      testing::ExitedWithCode(1), "End of SFILE \\(RPPRCV\\)");
}

}  // namespace
