// Keywords of the projection codes.
#include <cstdint>
#include <cstdlib>

#include "projectsys/prj.h"

namespace {

struct Keyword {
  // Not negative in any table, because PRJKWD searches for the absolute value of the code it is
  // given.
  int32_t code;
  const char* text;
};

// The codes have gaps (20, 21 and 27), so rows are found by searching, not by index. STEREOGRAPHIC
// stands for both 10 and 32, so the keyword alone does not tell the code.
const Keyword kProjections[] = {
    {0, "GEOGRAPHIC"}, {1, "UTM"}, {2, "STATEPLANE"}, {3, "ALBERS"}, {4, "LAMBERT"}, {5, "MERCATOR"},
    {6, "POLAR"}, {7, "POLYCONIC"}, {8, "EQUIDISTANT"}, {9, "TRANSVERSE"}, {10, "STEREOGRAPHIC"},
    {11, "LAMBERT_AZIMUTHAL"}, {12, "AZIMUTHAL"}, {13, "GNOMONIC"}, {14, "ORTHOGRAPHIC"},
    {15, "PERSPECTIVE"}, {16, "SINUSOIDAL"}, {17, "EQUIRECTANGULAR"}, {18, "MILLER"},
    {19, "OLD___GRINTEN"}, {22, "OLD___OBLIQUE_MERCA"}, {23, "CHAMBERLIN"}, {24, "BIPOLAR_OBLIQUE"},
    {25, "TWO_POINT_EQUIDIST"}, {26, "ECKERT4"}, {28, "MOLLWEIDE"}, {29, "ROBINSON"},
    {30, "CYLINDRICAL"}, {31, "ECKERT6"}, {32, "STEREOGRAPHIC"}, {33, "CRASTER_PARABOLIC"},
    {34, "OLD___HAMMER-AITOFF"}, {35, "GALL_STEREOGRAPHIC"}, {36, "OLD___SIMPLE_CONIC"},
    {37, "FLAT_POLAR_QUARTIC"}, {38, "UNIVERSAL_POLAR"}, {39, "SPACE_OBLIQUE_MERCA"}, {40, "TIMES"},
    {41, "BONNE"}, {42, "NEWZEALAND_GRID"}, {43, "GREATBRITAIN_GRID"}, {44, "ALASKA_GRID"},
    {45, "UNKNOWN"}, {46, "CASSINI"}, {47, "RSO"}, {48, "ALASKA_E"}, {49, "GEOCENTRIC"}, {50, "LOCAL"},
    {51, "GRINTEN"}, {52, "HAMMER-AITOFF"}, {53, "OBLIQUE_MERCATOR"}, {54, "SIMPLE_CONIC"},
    {55, "EQUIDISTANT_CONIC"},
};
const Keyword kUnits[] = {{0, "RADIANS"}, {1, "FEET"}, {2, "METERS"}, {3, "DS"}, {4, "DD"}, {5, "DM"}, {6, "DMS"}};
const Keyword kSpheroids[] = {
    {0, "CLARKE1866"}, {1, "CLARKE1880"}, {2, "BESSEL"}, {3, "INTERNATIONAL1967"},
    {4, "INTERNATIONAL1909"}, {5, "WGS1972"}, {6, "EVEREST"}, {7, "WGS1966"}, {8, "GRS1980"},
    {9, "AIRY"}, {10, "MODIFIEDEVEREST"}, {11, "MODAIRY"}, {12, "WALBECK"}, {13, "SOUTHEASTASIA"},
    {14, "AUSTRALIANNATIONAL"}, {15, "KRASOVSKY"}, {16, "HOUGH"}, {17, "MERCURY1960"},
    {18, "MERCURY1968"}, {19, "SPHERE"}, {20, "SPHERE=VOLUME"}, {21, "SPHERE=RADIUS"},
    {22, "FISCHER1960"}, {23, "FISCHER1968"}, {24, "HELMERT1906"}, {25, "MODIFIEDFISCHER1960"},
    {26, "SOUTHAMERICAN1969"}, {27, "WGS84"}, {28, "HPGN"}, {34, "OLD_HAWAIIAN"}, {35, "ALASKAN_ISLANDS"},
    {36, "EVEREST1956"}, {37, "EVEREST1969"}, {38, "EVEREST_SS"},
};
const Keyword kQuadrants[] = {{1, "NE"}, {2, "SE"}, {3, "SW"}, {4, "NW"}};
// Code 7 has no row here; PRJKWD answers it before searching.
const Keyword kZunits[] = {{0, "NO"}, {1, "FEET"}, {2, "METERS"}, {9, "UNKNOWN"}};
// NONE is stored as 10 and is found for a datum code of -10 through the absolute value.
const Keyword kDatums[] = {{1, "NAD27"}, {2, "NAD83"}, {3, "HPGN"}, {10, "NONE"}};
const Keyword kFlips[] = {{1, "YES"}, {2, "NO"}};

struct Table {
  const Keyword* rows;
  int count;
  const char* error;  // written for a code without a keyword; null: the field is left alone
};

// N is deduced from the array, so the count follows when a row is added or removed.
template <int N>
constexpr Table table(const Keyword (&rows)[N], const char* error) {
  return {rows, N, error};
}

// PRJKWD indexes this with number - 1, so the order must match the table numbers 1 to 7; a table
// moved here would answer for another.
const Table kTables[] = {
    table(kProjections, nullptr), table(kUnits, nullptr),        table(kSpheroids, nullptr),
    table(kQuadrants, "BAD QUAD"), table(kZunits, "BAD Z-UNITS"), table(kDatums, "BAD DATUM"),
    table(kFlips, "BAD FLIP"),
};

}  // namespace

// Status is 0 for a code with a keyword and -1 otherwise. With -1 the text holds the table's error
// word, or is unchanged when the table has none or the number is outside 1 to 7. Code -8 in the
// spheroid table gives GRS1980.
void PRJKWD(const int32_t& code, Fstr text, const int32_t& number, int32_t& status) {
  status = -1;
  if (number < 1 || number > 7) return;
  // The absolute value of INT32_MIN does not fit an int32_t, so that code is passed on unchanged
  // and matches no row.
  const int32_t c = code == INT32_MIN ? code : std::abs(code);
  // Success without a text: the caller's field keeps what it held, so a caller must show the
  // factor for code 7 itself.
  if (number == kPrjZunits && c == 7) {
    status = 0;
    return;
  }
  const Table& t = kTables[number - 1];
  for (int i = 0; i < t.count; ++i) {
    if (t.rows[i].code == c) {
      text.set(t.rows[i].text);
      status = 0;
      return;
    }
  }
  if (t.error) text.set(t.error);
}
