// Vocabulary 2, the projection vocabulary: the keywords and value words of projection
// definitions and parameter prompts, with their codes.
#pragma once
#include <cstdint>

#include "lintrp/voc.h"

namespace prjvoc {
// Keywords of definition lines. COMMENT is a line that is skipped; QUIT ends the definition
// as failed.
constexpr int32_t kProjection = 101, kZone = 102, kFipszone = 103, kUnits = 104, kZunits = 105, kDatum = 106,
                  kSpheroid = 107, kParameters = 108, kFormat = 109, kXshift = 110, kYshift = 111,
                  kQuadrant = 112, kFlip = 113, kDensify = 114, kGeneralize = 115, kShow = 116,
                  kComment = 117, kQuit = 118;
constexpr int32_t kYes = 121, kNo = 122;
// Quadrants NE, SE, SW, NW: kQuadrantBase + 1 to 4.
constexpr int32_t kQuadrantBase = 130;
// Units RADIANS, FEET, METERS, DS, DD, DM, DMS: kUnitsBase + units code 0 to 6.
constexpr int32_t kUnitsBase = 140;
// A projection word: kProjectionBase + its projection number (0 to 55).
constexpr int32_t kProjectionBase = 200;
// A spheroid word: kSpheroidBase + its spheroid number. NAD83, HPGN, OLD_HAWAIIAN and
// ALASKAN_ISLANDS are datum words that SPHEROID also takes.
constexpr int32_t kSpheroidBase = 300;
// Datum words; after NAD27 or NAD83 the option STANDARD keeps the datum, CNT names the
// alternative transformation; a named datum's method SEVEN_PARAMETER keeps all seven shifts,
// THREE_PARAMETER only dx, dy, dz.
constexpr int32_t kNad27 = 401, kNad83 = 402, kHpgn = 403, kOldHawaiian = 404, kAlaskanIslands = 405,
                  kUserDefined = 406, kNone = 407, kStandard = 411, kCnt = 412, kSevenParameter = 421,
                  kThreeParameter = 422;
// View and pole words; NORTH and SOUTH stand for the poles of UNIVERSAL_POLAR.
constexpr int32_t kNorthpole = 431, kSouthpole = 432, kEquatorial = 433, kNorth = 434, kSouth = 435;
}  // namespace prjvoc

// The projection vocabulary, sorted as the lookup needs it. vocmn2 starts out filled with it.
Vocabulary projection_vocabulary();
