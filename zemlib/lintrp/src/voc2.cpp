// Vocabulary 2: the words of projection definitions and parameter prompts.
#include "lintrp/voc2.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace prjvoc;

// Builds vocabulary 2 at compile time from a plain list of words and codes, in the form that
// FNDVOC searches when LNTVOC has selected it. The words are cut to the entry width, sorted, freed
// of duplicates and of spellings that a longer one covers, and then copied into a Vocabulary. The
// result is a constant; vocmn2 starts as a modifiable copy of it for the lookup, while
// projection_vocabulary hands out the constant's content.
struct Word {
  // Has to be in upper case: the table is sorted by the characters as written, but FNDVOC compares
  // upper-cased entries, and its binary search needs both orders to agree.
  const char* name;
  // Several spellings may share a code, as HAYFORD and INT1909 do.
  int32_t code;
};

// The order of the rows is free, since the table is sorted later. Two words with different codes
// must differ within their first 16 characters, or the lookup cannot tell them apart.
constexpr Word kWords[] = {
    {"PROJECTION", kProjection}, {"ZONE", kZone}, {"FIPSZONE", kFipszone}, {"UNITS", kUnits},
    {"ZUNITS", kZunits}, {"DATUM", kDatum}, {"SPHEROID", kSpheroid}, {"PARAMETERS", kParameters},
    {"FORMAT", kFormat}, {"XSHIFT", kXshift}, {"YSHIFT", kYshift}, {"QUADRANT", kQuadrant}, {"FLIP", kFlip},
    {"DENSIFY", kDensify}, {"GENERALIZE", kGeneralize}, {"SHOW", kShow}, {"COMMENT", kComment},
    {"QUIT", kQuit},
    {"YES", kYes}, {"NO", kNo},
    {"NE", kQuadrantBase + 1}, {"SE", kQuadrantBase + 2}, {"SW", kQuadrantBase + 3}, {"NW", kQuadrantBase + 4},
    {"RADIANS", kUnitsBase + 0}, {"FEET", kUnitsBase + 1}, {"METERS", kUnitsBase + 2}, {"DS", kUnitsBase + 3},
    {"DD", kUnitsBase + 4}, {"DM", kUnitsBase + 5}, {"DMS", kUnitsBase + 6},
    // Projections: the words of the PROJECTION usage text, and the keywords of the projection
    // table where they differ, so that every keyword a report shows reads back.
    {"GEOGRAPHIC", kProjectionBase + 0}, {"UTM", kProjectionBase + 1}, {"STATEPLANE", kProjectionBase + 2},
    {"ALBERS", kProjectionBase + 3}, {"LAMBERT", kProjectionBase + 4}, {"MERCATOR", kProjectionBase + 5},
    {"POLAR", kProjectionBase + 6}, {"POLYCONIC", kProjectionBase + 7}, {"EQUIDISTANT", kProjectionBase + 8},
    {"TRANSVERSE", kProjectionBase + 9}, {"STEREOGRAPHIC", kProjectionBase + 10},
    {"LAMBERT_AZIMUTH", kProjectionBase + 11}, {"LAMBERT_AZIMUTHAL", kProjectionBase + 11},
    {"AZIMUTHAL", kProjectionBase + 12}, {"GNOMONIC", kProjectionBase + 13},
    {"ORTHOGRAPHIC", kProjectionBase + 14}, {"PERSPECTIVE", kProjectionBase + 15},
    {"SINUSOIDAL", kProjectionBase + 16}, {"EQUIRECTANGULAR", kProjectionBase + 17},
    {"MILLER", kProjectionBase + 18}, {"OLD___GRINTEN", kProjectionBase + 19},
    {"OLD___OBLIQUE_MERCA", kProjectionBase + 22}, {"CHAMBERLIN", kProjectionBase + 23},
    {"BIPOLAR_OBLIQUE", kProjectionBase + 24}, {"TWO_POINT_EQUIDISTANT", kProjectionBase + 25},
    {"TWO_POINT_EQUIDIST", kProjectionBase + 25}, {"ECKERT4", kProjectionBase + 26},
    {"MOLLWEIDE", kProjectionBase + 28}, {"ROBINSON", kProjectionBase + 29},
    {"CYLINDRICAL", kProjectionBase + 30}, {"ECKERT6", kProjectionBase + 31},
    {"CRASTER_PARABOLIC", kProjectionBase + 33}, {"OLD___HAMMER-AITOFF", kProjectionBase + 34},
    {"GALL_STEREOGRAPHIC", kProjectionBase + 35}, {"OLD___SIMPLE_CONIC", kProjectionBase + 36},
    {"FLAT_POLAR_QUARTIC", kProjectionBase + 37}, {"UNIVERSAL_POLAR_STEREOGRAPHIC", kProjectionBase + 38},
    {"UNIVERSAL_POLAR", kProjectionBase + 38}, {"SPACE_OBLIQUE_MERCATOR", kProjectionBase + 39},
    {"SPACE_OBLIQUE_MERCA", kProjectionBase + 39}, {"TIMES", kProjectionBase + 40},
    {"BONNE", kProjectionBase + 41}, {"NEWZEALAND_GRID", kProjectionBase + 42},
    {"GREATBRITAIN_GRID", kProjectionBase + 43}, {"ALASKA_GRID", kProjectionBase + 44},
    {"UNKNOWN", kProjectionBase + 45}, {"CASSINI", kProjectionBase + 46}, {"RSO", kProjectionBase + 47},
    {"ALASKA_E", kProjectionBase + 48}, {"GEOCENTRIC", kProjectionBase + 49}, {"LOCAL", kProjectionBase + 50},
    {"GRINTEN", kProjectionBase + 51}, {"HAMMER-AITOFF", kProjectionBase + 52},
    {"OBLIQUE_MERCATOR", kProjectionBase + 53}, {"SIMPLE_CONIC", kProjectionBase + 54},
    {"EQUIDISTANT_CONIC", kProjectionBase + 55},
    // Spheroids: the words of the SPHEROID usage text, and the keywords of the spheroid table.
    {"CLARKE1866", kSpheroidBase + 0}, {"CLARKE1880", kSpheroidBase + 1}, {"BESSEL", kSpheroidBase + 2},
    {"INT1967", kSpheroidBase + 3}, {"INTERNATIONAL1967", kSpheroidBase + 3}, {"INT1909", kSpheroidBase + 4},
    {"INT1924", kSpheroidBase + 4}, {"HAYFORD", kSpheroidBase + 4}, {"HAYFORD1909", kSpheroidBase + 4},
    {"INTERNATIONAL1909", kSpheroidBase + 4}, {"WGS72", kSpheroidBase + 5}, {"WGS1972", kSpheroidBase + 5},
    {"EVEREST", kSpheroidBase + 6}, {"WGS66", kSpheroidBase + 7}, {"WGS1966", kSpheroidBase + 7},
    {"GRS80", kSpheroidBase + 8}, {"GRS1980", kSpheroidBase + 8}, {"AIRY", kSpheroidBase + 9},
    {"MODEVEREST", kSpheroidBase + 10}, {"MODIFIEDEVEREST", kSpheroidBase + 10}, {"MODAIRY", kSpheroidBase + 11},
    {"WALBECK", kSpheroidBase + 12}, {"SEASIA", kSpheroidBase + 13}, {"SOUTHEASTASIA", kSpheroidBase + 13},
    {"AUSTRALIAN", kSpheroidBase + 14}, {"AUSTRALIANNATIONAL", kSpheroidBase + 14},
    {"KRASOVSKY", kSpheroidBase + 15}, {"HOUGH", kSpheroidBase + 16}, {"MERCURY1960", kSpheroidBase + 17},
    {"MERCURY1968", kSpheroidBase + 18}, {"SPHERE", kSpheroidBase + 19}, {"FISCHER1960", kSpheroidBase + 22},
    {"FISCHER1968", kSpheroidBase + 23}, {"HELMERT1906", kSpheroidBase + 24},
    {"MODIFIEDFISCHER1960", kSpheroidBase + 25}, {"SOUTHAMERICAN1969", kSpheroidBase + 26},
    {"WGS84", kSpheroidBase + 27}, {"EVEREST1956", kSpheroidBase + 36}, {"EVEREST1969", kSpheroidBase + 37},
    {"EVEREST_SS", kSpheroidBase + 38},
    // Datums and their options.
    {"NAD27", kNad27}, {"NAD83", kNad83}, {"HPGN", kHpgn}, {"OLD_HAWAIIAN", kOldHawaiian},
    {"ALASKAN_ISLANDS", kAlaskanIslands}, {"USER_DEFINED", kUserDefined}, {"NONE", kNone},
    {"STANDARD", kStandard}, {"CNT", kCnt}, {"SEVEN_PARAMETER", kSevenParameter},
    {"THREE_PARAMETER", kThreeParameter},
    // Views and poles.
    {"NORTHPOLE", kNorthpole}, {"SOUTHPOLE", kSouthpole}, {"EQUATORIAL", kEquatorial}, {"NORTH", kNorth},
    {"SOUTH", kSouth},
};

// Matches the 16 characters of an entry in the lookup and of the word that LNTTOK passes to it.
constexpr size_t kEntry = 16;

}  // namespace

namespace {

// The vocabulary, made by the compiler.
constexpr Vocabulary make_projection_vocabulary() {
  // Entries hold the first 16 characters, as the tokeniser looks words up. A spelling that
  // begins another spelling of the same code is left out: it reads as an abbreviation of the
  // longer one, where both would make it ambiguous.
  std::vector<std::pair<std::string_view, int32_t>> entries;
  // The cut comes before sorting and merging, because it can create duplicates:
  // TWO_POINT_EQUIDISTANT and TWO_POINT_EQUIDIST both become TWO_POINT_EQUIDI with the same code,
  // and one entry remains.
  for (const Word& w : kWords) entries.emplace_back(std::string_view(w.name).substr(0, kEntry), w.code);
  // Sorting puts a word before longer words that begin with it. FNDVOC relies on this: for LAMBERT
  // it meets the exact entry before LAMBERT_AZIMUTHA and returns at once.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::vector<std::pair<std::string_view, int32_t>> kept;
  // FNDVOC counts matching entries without comparing their codes, so LAMBERT_A would be ambiguous
  // if both LAMBERT_AZIMUTH and LAMBERT_AZIMUTHA were kept. HAYFORD is dropped in the same way and
  // is found as the only abbreviation of HAYFORD1909. A new word that begins with HAYFORD but has
  // another code would make HAYFORD itself ambiguous.
  for (size_t i = 0; i < entries.size(); ++i) {
    bool prefix = false;
    for (const auto& other : entries)
      if (other.second == entries[i].second && other.first.size() > entries[i].first.size() &&
          other.first.compare(0, entries[i].first.size(), entries[i].first) == 0)
        prefix = true;
    // LAMBERT stays although LAMBERT_AZIMUTHA begins with it, because their codes differ.
    if (!prefix) kept.push_back(entries[i]);
  }
  Vocabulary v;
  for (const auto& [name, code] : kept) {
    // Words beyond the capacity are left out without an error, and they are the last ones in
    // sorted order.
    if (v.names >= kVocabularySize) break;
    std::copy(name.begin(), name.end(), v.name[v.names]);
    // Name and code share one index, so the count may advance only after both are stored.
    v.code[v.names++] = code;
  }
  return v;
}

constexpr Vocabulary kProjectionVocabulary = make_projection_vocabulary();

}  // namespace

// Set before any run-time initialisation, so static initialisers elsewhere can already look words
// up.
constinit Vocabulary vocmn2 = kProjectionVocabulary;

// Returns a copy of the constant, so later changes to vocmn2 do not show in it.
Vocabulary projection_vocabulary() { return kProjectionVocabulary; }
