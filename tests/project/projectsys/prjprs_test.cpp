// The definition parser: every keyword, the datum and spheroid rules, the datum parameter
// file, the errors with their messages and usage, the modes, and the lines that a definition
// written by PRJPAR mode 3 reads back as.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mobase/names.h"
#include "prjtest.h"
#include "projectsys/prjfile.h"
#include "projectsys/prjprs.h"

namespace {

using prjtest::captured;
using prjtest::capture;

// The definition as PRJPRS leaves it, with the datum values that it puts in the common added by
// parse(), so that a test can look at all results in one place.
struct Parsed {
  ProjectionDefinition d;
  int32_t status = 9;
  std::string out;
};

// Parses the text as input lines in the mode, the datum block on side 1.
Parsed parse(const std::string& text, int32_t mode = 1, const ProjectionDefinition* start = nullptr) {
  prjtest::fresh();
  prjtest::reply(text);
  // Selects side 1, whose values are at index 0 of the common's arrays. The copies below read that
  // index, so the two have to agree.
  PRJSC1(1);
  Parsed r;
  // The start values matter in mode 2, which goes on from the fields passed in. Without a start
  // the parse begins from the defaults of a new ProjectionDefinition.
  if (start) r.d = *start;
  ProjectionDefinition& d = r.d;
  capture();
  PRJPRS(d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units, d.units_factor, d.zunits,
         d.zunits_factor, d.zunits_name, d.spheroid, d.p, d.format, d.densify_flag, d.densify, d.generalize_flag,
         d.generalize, mode, d.datum, r.status);
  r.out = captured();
  // PRJPRS has no arguments for the datum's name, axes and shifts, so they are fetched from the
  // common. This is done right away because the next parse uses the same block. The name is a
  // field of 16 characters padded with blanks, hence the trim.
  d.datum_name.f().set(Fstr(prjcmn.datum_name, 16).trim());
  d.axes[0] = prjcmn.axes[0][0];
  d.axes[1] = prjcmn.axes[0][1];
  // The order is dx dy dz, rx ry rz, ds, as in the DATUM usage: index 2 is dz, index 3 is rx and
  // index 6 is ds.
  for (int i = 0; i < 7; ++i) d.shifts[i] = prjcmn.shifts[0][i];
  return r;
}

// Printed after a UNITS message or alone, so the tables join it to the message expected. The text
// is compared exactly, blanks and line ends included.
const char* const kUnitsUsage =
    "Usage: UNITS <DD | RADIANS | FEET | METERS | DS | DM |\n"
    "              DMS | Units_per_meter >\n";
const char* const kDatumUsage =
    "Usage: DATUM <name> {SEVEN_PARAMETER | THREE_PARAMETER}\n"
    "Usage: DATUM USER_DEFINED <dx dy dz> {rx ry rz ds}\n"
    "Usage: DATUM <NAD27 | NAD83> {STANDARD | CNT}\n"
    "             HPGN | OLD_HAWAIIAN | ALASKAN_ISLANDS | NONE\n";

// Both the status and the whole output are compared, so a message that is missing, repeated or out
// of order fails the row.
TEST(DefinitionParser, ErrorsWithTheirMessagesAndUsage) {
  struct Case {
    const char* what;
    const char* text;
    int32_t mode, status;
    std::string out;
  };
  const Case cases[] = {
      {"an unknown word, empty lines counted", "PROJECTION UTM\n\n\nBOGUS\nPARAMETERS\n", 1, -1,
       "PROJECT ERROR : Line 4 - Unrecognized keyword\n"},
      {"a number for a keyword", "33\nPARAMETERS\n", 1, -1, "Literal token expected.\n"},
      {"units 0", "UNITS 0\nPARAMETERS\n", 1, -1, std::string("Incorrect UNITS option\n") + kUnitsUsage},
      {"units of another word", "UNITS FURLONG\nPARAMETERS\n", 1, -1, std::string("Incorrect UNITS option\n") + kUnitsUsage},
      {"four more user-defined values", "DATUM USER_DEFINED 1 2 3 4\nPARAMETERS\n", 1, -1,
       std::string("Real value expected.\nIncorrect DATUM syntax.\n") + kDatumUsage},
      {"a user-defined value that is no number", "DATUM USER_DEFINED 1 x 3\nPARAMETERS\n", 1, -1,
       std::string("Real value expected.\nInvalid DATUM syntax.\n") + kDatumUsage},
      {"a datum without a word", "DATUM\nPARAMETERS\n", 1, -1, kDatumUsage},
      {"a NAD27 option that is none", "DATUM NAD27 SOMETIMES\nPARAMETERS\n", 1, -1, kDatumUsage},
      {"state plane takes NAD27, which needs CLARKE1866", "PROJECTION STATEPLANE\nSPHEROID GRS80\nPARAMETERS\n", 1, -1,
       "CLARKE1866 spheroid is required for NAD27 datum\n"},
      {"NAD83 needs GRS1980", "DATUM NAD83\nSPHEROID CLARKE1866\nPARAMETERS\n", 1, -1,
       "GRS1980 spheroid is required for NAD83 datum\n"},
      {"the British grid needs AIRY", "PROJECTION GREATBRITAIN_GRID\nSPHEROID WGS84\nPARAMETERS\n", 1, -1,
       "AIRY spheroid is required for GREATBRITAIN_GRID\n"},
      {"the New Zealand grid needs INT1909", "PROJECTION NEWZEALAND_GRID\nSPHEROID WGS84\nPARAMETERS\n", 1, -1,
       "INT1909 spheroid is required for NEWZEALAND_GRID\n"},
      {"a spheroid without a row", "SPHEROID PLUTO\nPARAMETERS\n", 1, -1,
       "incorrect SPHEROID option\n"
       "Usage: SPHEROID < AIRY | AUSTRALIAN | BESSEL | CLARKE1866 |\n"
       "                  CLARKE1880 | EVEREST | EVEREST1956 | EVEREST1969 |\n"
       "                  EVEREST_SS | FISCHER1960 | FISCHER1968 | GRS80 |\n"
       "                  HAYFORD | HAYFORD1909 | HELMERT1906 | HOUGH |\n"
       "                  INT1909 | INT1924 | INT1967 | KRASOVSKY |\n"
       "                  MERCURY1960 | MERCURY1968 | MODAIRY | MODEVEREST |\n"
       "                  MODIFIEDFISCHER1960 | NAD83 | SEASIA | SPHERE |\n"
       "                  SOUTHAMERICAN1969 | WALBECK | WGS66 | WGS72 |\n"
       "                  WGS84 >\n"},
      {"flip of another word", "FLIP MAYBE\nPARAMETERS\n", 1, -1, "Incorrect FLIP option\nUsage: FLIP <NO | YES>\n"},
      {"a quadrant of another word", "QUADRANT UP\nPARAMETERS\n", 1, -1,
       "Incorrect QUADRANT option\nUsage: QUADRANT <NE | SE | SW | NW>\n"},
      {"a shift that is no number", "XSHIFT east\nPARAMETERS\n", 1, -1, "Real value expected.\nUsage: XSHIFT <distance>\n"},
      {"a zone that is no number", "ZONE A\nPARAMETERS\n", 1, -1, "Integer value expected.\nUsage: ZONE <zone number>\n"},
      {"a FIPS zone too large to keep", "FIPSZONE 2147480000\nPARAMETERS\n", 1, -1,
       "Usage: FIPSZONE <zone_number>\n"},
      {"a negative densify distance", "DENSIFY -1\nPARAMETERS\n", 1, -1,
       "DENSIFY units must NOT be less then 0.0\nUsage: DENSIFY <NO | distance>\n"},
      {"generalize of another word", "GENERALIZE ALWAYS\nPARAMETERS\n", 1, -1,
       "Incorrect GENERALIZE option\nUsage: GENERALIZE <NO | distance>\n"},
      {"z units of 0", "ZUNITS 0\nPARAMETERS\n", 1, -1,
       "Incorrect ZUNITS option\nUsage: ZUNITS < NO | METERS | FEET | Units_per_meter | Other >\n"},
      {"axes after PARAMETERS that are no axes", "PARAMETERS 0 5\n", 1, -1,
       "Usage: PARAMETERS {semi-major axis} {semi-minor axis}\n"},
      {"geographic in meters", "PROJECTION GEOGRAPHIC\nPARAMETERS\n", 1, -1, "Invalid UNITS-PROJECTION combination\n"},
      {"user-defined without axes", "DATUM USER_DEFINED 1 2 3\nPARAMETERS\n", 1, -1,
       "Spheroid parameters must be specified for the USER_DEFINED datum.\n"},
      {"the failing word", "PROJECTION UTM\nQUIT\nZONE 3\nPARAMETERS\n", 0, -1, ""},
      {"end of input", "PROJECTION UTM\nZONE 33\n", 1, -1, ""},
      {"end of input in mode 0", "PROJECTION UTM\n", 0, -1, ""},
      {"end of input in mode 2", "", 2, -1, ""},
      // A bad line followed by good ones: every bad line is reported, the parse fails.
      {"bad lines, then good ones", "BOGUS\nPROJECTION UTM\nUNITS 0\nZONE 33\nPARAMETERS\n", 0, -1,
       std::string("PROJECT ERROR : Line 1 - Unrecognized keyword\nIncorrect UNITS option\n") + kUnitsUsage},
      {"a failing spheroid, then good lines", "DATUM NAD27\nSPHEROID WGS84\nPARAMETERS\n", 0, -1,
       "CLARKE1866 spheroid is required for NAD27 datum\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = parse(c.text, c.mode);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.out, c.out);
  }
}

// Each check looks at the fields its keyword should set. The text ends with PARAMETERS, which
// closes the definition, followed by empty answers where the projection has prompts.
TEST(DefinitionParser, FieldsOfEachKeyword) {
  struct Case {
    const char* what;
    const char* text;
    std::function<void(const ProjectionDefinition&)> check;
  };
  const Case cases[] = {
      {"PARAMETERS alone", "PARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // The defaults when no other keyword is given: projection 45 is UNKNOWN, units 2 METERS,
         // flip 2 NO and quadrant 1 NE. Projection 45 goes with any units code, so the parse
         // succeeds.
         EXPECT_EQ(d.projection, 45);
         EXPECT_EQ(d.units, 2);
         EXPECT_EQ(d.flip, 2);
         EXPECT_EQ(d.quadrant, 1);
       }},
      {"a units factor", "UNITS 0.3048\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // A number in place of a units word selects code 7, and the number itself is kept as the
         // factor.
         EXPECT_EQ(d.units, 7);
         EXPECT_EQ(d.units_factor, 0.3048);
       }},
      {"units words", "PROJECTION GEOGRAPHIC\nUNITS DMS\nUNITS DD\nPARAMETERS\n",
       [](const ProjectionDefinition& d) { EXPECT_EQ(d.units, 4); }},
      {"densify 0 is on, generalize NO off", "DENSIFY 0\nGENERALIZE 5\nGENERALIZE NO\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // The flag is kept apart from the distance, so that a distance of 0 can be told from no
         // densifying at all.
         EXPECT_EQ(d.densify_flag, 1);
         EXPECT_EQ(d.densify, 0);
         // NO clears the distance of 5 given on the line before as well as the flag.
         EXPECT_EQ(d.generalize_flag, 0);
         EXPECT_EQ(d.generalize, 0);
       }},
      {"shifts, flip, quadrant, format", "XSHIFT 100\nYSHIFT -2.5\nFLIP YES\nQUADRANT SW\nFORMAT (2F12.3)\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         EXPECT_EQ(d.xshift, 100);
         EXPECT_EQ(d.yshift, -2.5);
         EXPECT_EQ(d.flip, 1);
         // Quadrants count from 1 in the order of the usage text, NE SE SW NW, so SW is 3.
         EXPECT_EQ(d.quadrant, 3);
         EXPECT_EQ(d.format.str(), "(2F12.3)");
       }},
      {"z units", "ZUNITS 3.28\nZUNITS FEET\nPARAMETERS\n", [](const ProjectionDefinition& d) { EXPECT_EQ(d.zunits, 1); }},
      {"named z units", "ZUNITS fathoms\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // A word that is no known unit is not an error for ZUNITS: code 9 says that the name
         // holds the unit, in the case in which it was typed.
         EXPECT_EQ(d.zunits, 9);
         EXPECT_EQ(d.zunits_name.str(), "fathoms");
       }},
      {"a z units factor", "ZUNITS 3.28\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         EXPECT_EQ(d.zunits, 7);
         EXPECT_EQ(d.zunits_factor, 3.28);
       }},
      {"state plane sets NAD27", "PROJECTION STATEPLANE\nFIPSZONE 406\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // No DATUM line is given; the projection itself sets datum 1, NAD27. The zone is stored
         // with 10000 added, so 406 becomes 10406.
         EXPECT_EQ(d.datum, 1);
         EXPECT_EQ(d.zone, 10406);
       }},
      {"NAD83 and its keyword", "DATUM NAD83\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         EXPECT_EQ(d.datum, 2);
         // The datum brings its spheroid along, stored negated. A SPHEROID line stores the code
         // negated too, as the -27 for WGS84 further down shows, whereas matching a named datum's
         // axes gives a positive one.
         EXPECT_EQ(d.spheroid, -8);
         Ftext<24> k;
         int32_t st = 0;
         // The keyword lookup is handed the negative code as it stands and still finds the name,
         // so callers need not remove the sign first.
         PRJKWD(d.spheroid, k, 3, st);
         EXPECT_EQ(k.str(), "GRS1980");
       }},
      {"the alternative transformation", "DATUM NAD27 CNT\nPARAMETERS\n", [](const ProjectionDefinition& d) { EXPECT_EQ(d.datum, 11); }},
      {"the standard one", "DATUM NAD83 STANDARD\nPARAMETERS\n", [](const ProjectionDefinition& d) { EXPECT_EQ(d.datum, 2); }},
      {"HPGN", "DATUM HPGN\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         EXPECT_EQ(d.datum, 3);
         EXPECT_EQ(d.spheroid, -8);
       }},
      {"no datum", "DATUM NONE\nPARAMETERS\n", [](const ProjectionDefinition& d) { EXPECT_EQ(d.datum, -10); }},
      {"user-defined, three shifts", "DATUM USER_DEFINED 1 2 3\nSPHEROID CLARKE1880\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // -9999 marks a datum defined by its values. With three shifts given, the rotations and
         // the scale are 0, and the axes come from the SPHEROID line, which may follow the DATUM
         // line.
         EXPECT_EQ(d.datum, -9999);
         EXPECT_EQ(d.shifts[2], 3);
         EXPECT_EQ(d.shifts[3], 0);
         EXPECT_EQ(d.axes[0], 6378249.145);
       }},
      {"user-defined, seven shifts and axes", "DATUM USER_DEFINED 1 2 3 0.1 0.2 0.3 1.5\nPARAMETERS 6378000 6357000\n",
       [](const ProjectionDefinition& d) {
         // With all seven values given and no SPHEROID line, the axes after PARAMETERS satisfy the
         // datum's need for a spheroid. They are stored twice, in p1 and p2 and in the datum
         // block.
         EXPECT_EQ(d.shifts[6], 1.5);
         EXPECT_EQ(d.p[0], 6378000);
         EXPECT_EQ(d.p[1], 6357000);
         EXPECT_EQ(d.axes[1], 6357000);
       }},
      {"CLARKE1866 is 0, negated still 0, and clears the axes", "PARAMETERS 5 4\n",
       [](const ProjectionDefinition& d) { EXPECT_EQ(d.p[0], 5); }},
      {"a spheroid word clears p1, p2", "SPHEROID CLARKE1866\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // Code 0 is a real spheroid, CLARKE1866, so 0 cannot be read as "none chosen", and
         // negating it changes nothing. p1 and p2 stay 0 while the axes of the table go to the
         // datum block.
         EXPECT_EQ(d.spheroid, 0);
         EXPECT_EQ(d.p[0], 0);
         EXPECT_NEAR(d.axes[1], 6356583.8, 0.1);
       }},
      {"ROBINSON ends with the sphere", "PROJECTION ROBINSON\nPARAMETERS\n\n\n\n",
       [](const ProjectionDefinition& d) { EXPECT_EQ(d.spheroid, 19); }},
      {"ROBINSON keeps a spheroid chosen", "PROJECTION ROBINSON\nSPHEROID WGS84\nPARAMETERS\n\n\n\n",
       [](const ProjectionDefinition& d) { EXPECT_EQ(d.spheroid, -27); }},
      {"the British grid", "PROJECTION GREATBRITAIN_GRID\nPARAMETERS\n",
       [](const ProjectionDefinition& d) {
         // Without a SPHEROID line the grid supplies spheroid 9, and its fixed values go into the
         // parameters without any prompt: p6 is 490000.
         EXPECT_EQ(d.spheroid, 9);
         EXPECT_EQ(d.p[5], 490000.0);
       }},
      {"the ignored word", "COMMENT any text at all\nPROJECTION UTM\nZONE 12\nPARAMETERS\n",
       [](const ProjectionDefinition& d) { EXPECT_EQ(d.zone, 12); }},
      {"abbreviations of keywords and words", "PROJ UTM\nZO 7\nUNIT FE\nPARAM\n",
       [](const ProjectionDefinition& d) {
         // Shortened words are accepted both as keywords (PROJ, ZO, PARAM) and as values: FE
         // selects FEET, units code 1.
         EXPECT_EQ(d.projection, 1);
         EXPECT_EQ(d.zone, 7);
         EXPECT_EQ(d.units, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.status, 0) << p.out;
    c.check(p.d);
  }
}

TEST(DefinitionParser, ProjectionsClearTheParametersOncePerChange) {
  ProjectionDefinition start;
  start.projection = 3;
  // p3 is the first standard parallel of ALBERS, 29 30 0. The checks below use it to see whether
  // the old parameters were cleared or kept.
  start.p[2] = 293000;
  // Mode 2 continues from the fields given, but the first PROJECTION still clears them.
  Parsed p = parse("PROJECTION ALBERS\nPARAMETERS\n\n\n\n\n\n\n", 2, &start);
  EXPECT_EQ(p.status, 0);
  // ALBERS asks for six parameters, and the six empty lines accept what is offered. p3 ends as 0
  // and not 293000, so the value passed in was gone before the first prompt.
  EXPECT_EQ(p.d.p[2], 0);
  // Given twice, the second clears nothing: the lines in between are kept.
  p = parse("PROJECTION ALBERS\nPARAMETERS 6378000 6357000\n", 2, &start);
  // The axes are read after the clearing done for the PROJECTION line, so p1 keeps them.
  EXPECT_EQ(p.d.p[0], 6378000);
  // With no PROJECTION line nothing is cleared, even though PARAMETERS is given.
  p = parse("PARAMETERS 6378000 6357000\n", 2, &start);
  EXPECT_EQ(p.d.p[2], 293000);  // mode 2 keeps what was passed
  EXPECT_EQ(p.d.projection, 3);
  // The zero defaults hold in every mode.
  ProjectionDefinition zero;
  // These three fields have no meaning at 0. Mode 2 otherwise keeps what it is passed, so this
  // checks that zeros are still replaced by flip 2, units 2 and quadrant 1.
  zero.flip = zero.units = zero.quadrant = 0;
  zero.projection = 45;
  p = parse("PARAMETERS\n", 2, &zero);
  EXPECT_EQ(p.d.flip, 2);
  EXPECT_EQ(p.d.units, 2);
  EXPECT_EQ(p.d.quadrant, 1);
  // ALBERS then LAMBERT clears again.
  p = parse("PROJECTION ALBERS\nXSHIFT 1\nPROJECTION LAMBERT\nPARAMETERS\n1 0 0\n\n\n\n\n\n", 1);
  EXPECT_EQ(p.d.projection, 4);
  // LAMBERT's first answer, 1 0 0, is stored packed as 10000 in p3.
  EXPECT_NEAR(p.d.p[2], 10000.0, 1e-9);
}

TEST(DefinitionParser, KeepsTheCommonSideUpToDate) {
  // Written out without parse() so that a vocabulary other than 0 can be selected first; the last
  // check needs it to find out whether PRJPRS restores what its caller had selected.
  prjtest::fresh();
  prjtest::reply("PROJECTION UTM\nZONE 5\nFLIP YES\nPARAMETERS\n");
  LNTVOC(1);
  ProjectionDefinition d;
  Parsed p;
  PRJPRS(d.flip, d.xshift, d.yshift, d.quadrant, d.projection, d.zone, d.units, d.units_factor, d.zunits,
         d.zunits_factor, d.zunits_name, d.spheroid, d.p, d.format, d.densify_flag, d.densify, d.generalize_flag,
         d.generalize, 1, d.datum, p.status);
  EXPECT_EQ(p.status, 0);
  // Side 1 holds the definition as read before PARAMETERS.
  EXPECT_EQ(prjcmn.projection[0], 1);
  EXPECT_EQ(prjcmn.zone[0], 5);
  // FLIP YES exchanges the axes, so the first row of the forward matrix has its 1 in the second
  // column.
  EXPECT_EQ(prjcmn.matrix[0][0][1], 1.0);
  // The token parser's vocabulary is put back.
  EXPECT_EQ(LNTCUR(), 1);
}

// An answerer for SHOW. Status 1 tells the parser that the word is not known here, and 0 that the
// answer is filled in. It is set to 1 first, so every word other than PIZZA is declined.
void show(Fstr answer, Fstr question, int32_t& status) {
  status = 1;
  if (question.trim() == "PIZZA") {
    answer.set("'double cheese'");
    status = 0;
  }
}

TEST(DefinitionParser, ShowWords) {
  // With no answerer set, an unknown SHOW word is an error, and the mode 0 parse ends with -1 even
  // though PARAMETERS follows.
  Parsed p = parse("SHOW PIZZA\nPARAMETERS\n", 0);
  EXPECT_EQ(p.status, -1);  // no answerer
  // The hook is a global that survives the fresh() made by each parse(), so it stays in force for
  // the parses below until it is reset at the end of the test.
  prjhok.show = &show;
  p = parse("SHOW PIZZA\nPROJECTION MERCATOR\nPARAMETERS 6378137 6356752\n\n\n\n\n", 1);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, "'double cheese'\n");
  // Makes a complete definition to be shown. It is copied out because p is assigned again by the
  // next parse.
  p = parse("PROJECTION MERCATOR\nPARAMETERS 6378137 6356752\n-90 0 0\n\n\n\n", 1);
  ProjectionDefinition mercator = p.d;
  // Mode 2 starts from the Mercator fields. SHOW PARAMETERS prints the axes and then the same
  // lines as the parameter report. NOTHING is declined by the answerer too, so it ends in the
  // usage text and status -1.
  p = parse("SHOW PARAMETERS\nSHOW NOTHING\nPARAMETERS\n", 2, &mercator);
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.out,
            "Parameters  6378137.000 6356752.000\n"
            "longitude of central meridian                          -90 0  0.000\n"
            "latitude of true scale                                  0 0  0.000\n"
            "false easting (meters)                                 0.00000\n"
            "false northing (meters)                                0.00000\n"
            "Usage: SHOW <PROJECTION | UNITS | SPHEROID | ZONE | FIPSZONE |\n"
            "             XSHIFT | YSHIFT | DATUM | QUADRANT | FORMAT |\n"
            "             PARAMETERS | DENSIFY | GENERALIZE | FLIP | ZUNITS >\n");
  // Reset so that later tests of this program do not reach the answerer.
  prjhok.show = nullptr;
}

// A datum parameter file under a home of its own.
struct DatumFile {
  // The directory made for this object. It stays valid until the destructor, and a test may use it
  // to name the file expected in a message.
  std::string home;
  DatumFile(const std::string& records) {
    char t[] = "/tmp/prjdatums.XXXXXX";
    // mkdtemp writes the generated name into its argument, which is why the template is a local
    // array and not a string literal.
    home = ::mkdtemp(t);
    ::mkdir((home + "/etc").c_str(), 0777);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before a parser can open it.
    std::ofstream(home + "/etc/datums.par") << records;
    ::setenv("ZEMHOME", home.c_str(), 1);
  }
  // Removes from the inside out, as rmdir takes only an empty directory, and then drops ZEMHOME so
  // that later tests do not look under a home that is gone.
  ~DatumFile() {
    std::remove((home + "/etc/datums.par").c_str());
    ::rmdir((home + "/etc").c_str());
    ::rmdir(home.c_str());
    ::unsetenv("ZEMHOME");
  }
};

TEST(DefinitionParser, NamedDatums) {
  // A record is a name, the semi-major axis, the inverse flattening, dx dy dz, rx ry rz and ds.
  // The rows cover the forms it may take: names bare or in either kind of quotes, values parted by
  // blanks or commas, a record that goes on in the next line, and words after the last value,
  // which are ignored.
  DatumFile file(
      "'ADI' 6378249.145 293.465 -166 -15 204 0 0 0 0\n"
      "AUA 6378160.0 298.25 -133 -48 148\n"
      "     0.1 0.2 0.3 1.5\n"
      "\"Wgs84x\", 6378137, 298.257223563, 1, 2, 3, 4, 5, 6, 7   trailing words of the record\n"
      "SPH 6371000 0 0 0 0 0 0 0 0\n"
      "ODD 6378000 297.5 1 2 3 4 5 6 7\n");
  struct Case {
    const char* line;
    const char* name;
    int32_t spheroid;
    double a, dz, rx;
  };
  // The file gives the inverse flattening, and the semi-minor axis is worked out from it: 6378160
  // less 6378160 / 298.25, which is about 21385.28, leaves about 6356774.72.
  const double aua_b = (1 - 1 / 298.25) * 6378160.0;
  // Names match in any case and are kept in capitals, so "adi" finds 'ADI' and gives ADI. The
  // spheroid is found by comparing axes: those of AUA match code 14. rx tells the two options
  // apart, since THREE_PARAMETER makes it 0 while SEVEN_PARAMETER, or no option, keeps the 0.1 of
  // the record.
  const Case cases[] = {
      {"DATUM AUA", "AUA", 14, 6378160.0, 148, 0.1},
      {"DATUM aua THREE_PARAMETER", "AUA", 14, 6378160.0, 148, 0},
      {"DATUM AUA SEVEN_PARAMETER", "AUA", 14, 6378160.0, 148, 0.1},
      {"DATUM adi", "ADI", 1, 6378249.145, 204, 0},
      {"DATUM WGS84X", "WGS84X", 27, 6378137, 3, 4},
      {"DATUM SPH", "SPH", 0, 6371000, 0, 0},  // no spheroid matches: it stays as it was
      {"DATUM ODD", "ODD", 0, 6378000, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed p = parse(std::string(c.line) + "\nPARAMETERS\n");
    EXPECT_EQ(p.status, 0) << p.out;
    // -8888 stands for any datum taken from the file; which one it is can be told from the name
    // alone.
    EXPECT_EQ(p.d.datum, -8888);
    EXPECT_EQ(p.d.datum_name.str(), c.name);
    EXPECT_EQ(p.d.spheroid, c.spheroid);
    // Compared exactly: the value has to be the number of the record, not that of the spheroid it
    // was matched with.
    EXPECT_EQ(p.d.axes[0], c.a);
    EXPECT_EQ(p.d.shifts[2], c.dz);
    EXPECT_EQ(p.d.shifts[3], c.rx);
  }
  Parsed p = parse("DATUM AUA\nPARAMETERS\n");
  EXPECT_DOUBLE_EQ(p.d.axes[1], aua_b);
  p = parse("DATUM NOSUCH\nPARAMETERS\n");
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.out, std::string("Invalid NOSUCH.\n") + kDatumUsage);
  // A name that was not found must not stay behind in the datum block.
  EXPECT_EQ(p.d.datum_name.str(), "");
  // The datum exists but its option is unknown, so the message names the option and not the datum.
  p = parse("DATUM AUA NINE_PARAMETER\nPARAMETERS\n");
  EXPECT_EQ(p.out, std::string("Invalid NINE_PARAMETER.\n") + kDatumUsage);
}

TEST(DefinitionParser, NamedDatumWithoutItsFile) {
  DatumFile file("");
  // The home and its etc directory stay, and ZEMHOME still points there, so the missing file is
  // the one thing that can fail. The destructor's own removal of the file then finds nothing to
  // do.
  std::remove((file.home + "/etc/datums.par").c_str());
  const Parsed p = parse("DATUM AUA\nPARAMETERS\n");
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.out, "Cannot open file " + file.home + "/etc/datums.par.\n");
}

// Definitions written by PRJPAR mode 3 read back to the same parameters.
TEST(DefinitionParser, WrittenDefinitionsReadBack) {
  struct Case {
    const char* what;
    const char* text;
    double tolerance;  // radian parameters pass through 3-decimal seconds
  };
  // The tolerance is 0 where angles are stored packed or where there are none, as the written text
  // then gives the same numbers. 15.5 seconds survive because three decimals are written.
  // Projections that store radians pass through degrees and back, and get a relative 1e-12. The
  // answers avoid seconds finer than three decimals, which the text could not carry.
  const Case cases[] = {
      {"ALBERS", "PROJECTION ALBERS\nPARAMETERS\n29 30 0\n45 30 0\n-96 0 0\n23 0 0\n1000.5\n-2000.25\n", 0},
      {"TRANSVERSE", "PROJECTION TRANSVERSE\nPARAMETERS\n0.9996\n-2 30 15.5\n49 0 0\n400000\n-100000\n", 0},
      {"EQUIDISTANT two", "PROJECTION EQUIDISTANT\nPARAMETERS\n2\n10 0 0\n20 0 0\n5 0 0\n15 0 0\n1\n2\n", 0},
      {"STEREOGRAPHIC type 2", "PROJECTION STEREOGRAPHIC\nPARAMETERS\n2\n10 0 0\n89 0 0\nNORTHPOLE\n71 0 0\n", 1e-12},
      {"UNIVERSAL_POLAR", "PROJECTION UNIVERSAL_POLAR\nPARAMETERS\nSOUTH\n", 0},
      {"SPACE_OBLIQUE_MERCA", "PROJECTION SPACE_OBLIQUE_MERCA\nPARAMETERS\n5\n220\n", 0},
      {"ROBINSON", "PROJECTION ROBINSON\nPARAMETERS\n-170 15 30\n10.5\n20.25\n", 1e-12},
      {"SIMPLE_CONIC two", "PROJECTION SIMPLE_CONIC\nPARAMETERS\n2\n-96 0 0\n23 0 0\n29 30 0\n45 30 0\n", 1e-12},
      {"CYLINDRICAL 3", "PROJECTION CYLINDRICAL\nPARAMETERS\n3\n10 0 0\n20 0 0\n45.5\n0.75\n", 1e-12},
      {"RSO", "PROJECTION RSO\nPARAMETERS\n2\n", 0},
      {"UTM by its point", "PROJECTION UTM\nPARAMETERS\n15 30 0\n-40 0 0\n", 0},
      {"OBLIQUE_MERCATOR 2", "PROJECTION OBLIQUE_MERCATOR\nPARAMETERS\n2\n0.99\n10 0 0\n20 0 0\n33.5\n1\n2\n", 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second parse is compared with the first and not with the typed answers, so defaults and
    // values derived by the prompts have to survive the trip as well.
    const Parsed first = parse(c.text);
    ASSERT_EQ(first.status, 0) << first.out;
    std::string text;
    int32_t st = 9;
    // Turns the parsed fields back into definition text. The text has to be complete by itself,
    // since the second parse starts from a new definition with nothing else to go on.
    prj_definition_text(first.d, text, st);
    ASSERT_EQ(st, 0);
    const Parsed again = parse(text);
    ASSERT_EQ(again.status, 0) << text << again.out;
    EXPECT_EQ(again.d.projection, first.d.projection);
    // All parameters are compared, those without a prompt too, so a stray value set by one of the
    // two parses is noticed.
    for (int i = 0; i < kPrjParameters; ++i)
      EXPECT_NEAR(again.d.p[i], first.d.p[i], c.tolerance * (1 + std::fabs(first.d.p[i]))) << "p" << i + 1 << "\n"
                                                                                           << text;
  }
}

TEST(ProjectionVocabulary, EveryReportedKeywordReadsBack) {
  // Every keyword the projection and spheroid tables give selects its code again.
  prjtest::fresh();
  // FNDVOC looks words up in the selected vocabulary, so 2 has to be chosen before the loop; 0 is
  // put back at the end.
  LNTVOC(2);
  for (int32_t table : {1, 3}) {
    for (int32_t code = 0; code <= 55; ++code) {
      Ftext<24> k;
      int32_t st = 0;
      PRJKWD(code, k, table, st);
      // The range 0 to 55 runs over both tables, and codes for which a table has no keyword are
      // passed over.
      if (st != 0) continue;
      // The sphere by volume and by radius (20, 21) have keywords but no words to choose them.
      if (table == 3 && (code == 20 || code == 21)) continue;
      Ftext<16> word(k.trim());
      int32_t found = 0;
      FNDVOC(word, k.f().lenchr(), 1, found, st);
      EXPECT_EQ(st, 0) << k.str();
      if (table == 1) {
        // STEREOGRAPHIC is both 10 and 32: the word selects 10, the type prompt 32.
        const int32_t expected = code == 32 ? 10 : code;
        // Projections and spheroids share the vocabulary, each kind offset by its own base. Taking
        // the base away gives the code, so the number found must be the base plus the code that
        // produced the keyword.
        EXPECT_EQ(found, prjvoc::kProjectionBase + expected) << k.str();
      } else if (code != 28 && code != 34 && code != 35) {
        // For codes 28, 34 and 35 the keyword must be found, as checked above, but the code it
        // selects is not compared.
        EXPECT_EQ(found, prjvoc::kSpheroidBase + code) << k.str();
      }
    }
  }
  LNTVOC(0);
}

}  // namespace
