// The bodies of [DELETE] and [RADANG].
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "mobase/chr.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "body.h"
#include "qex/evlhlp.h"
#include "wrksys/wrksys.h"

namespace qex {

// Deletes an object by type, and turns an angle in radians into text. FUNDEL passes the name to
// the routine for its type and leaves the status to it. FUNRAN first brings the angle into one
// turn, then measures it from the axis its style asks for, converts it to the unit, and last adds
// the compass letters. An unreadable number gives status 1 with the result untouched, while an
// unknown type or unit goes to fatalC.
void FUNDEL(Fstr name, const int32_t& type, int32_t& status) {
  switch (type) {
    case 1: ADELET(name, status); break;
    case 2: DDELET(name, status); break;
    case 3: WRKDEL(name, status); break;
    case 4: {
      Ftext<128> dir;
      Ftext<8> word;
      Ftext<32> table;
      INFPTH(name, dir, word, table);
      INFERS(table, dir, word, status);
      break;
    }
    default: fatalC("Invalid TYPE (FUNDEL)", -1);
  }
}

void FUNRAN(Fstr number, const int32_t& unit, const int32_t& style, Fstr result, int32_t& length, int32_t& status) {
  // The angle constants to 14 digits, as the angle texts have always been computed.
  constexpr double kPi = 3.1415926535898, kHalfPi = 1.5707963267949, kThreeHalfPi = 4.7123889803847,
                   kTwoPi = 6.2831853071796;
  double angle = 0;
  int32_t st = 0;
  DECSTR(number, number.len(), angle, st);
  if (st != 0 || !std::isfinite(angle)) {
    status = 1;
    return;
  }
  // Whole turns off, one at a time; a huge angle loses its turns in one step first.
  if (std::fabs(angle) > 1e6 * kTwoPi) angle -= std::floor(angle / kTwoPi) * kTwoPi;
  while (angle > 0 && angle >= kTwoPi) angle -= kTwoPi;
  while (angle < 0) angle += kTwoPi;
  int32_t quadrant = 0;
  switch (style) {
    case 0: break;
    case 1:
    case 2:
      if (angle <= kHalfPi) {
        // Input angles run counterclockwise from east, bearings from the north or south axis: 30
        // degrees becomes 60 in quadrant 1, written with N and E.
        angle = kHalfPi - angle;
        quadrant = 1;
      } else if (angle <= kPi) {
        angle -= kHalfPi;
        quadrant = 2;
      } else if (angle <= kThreeHalfPi) {
        angle = kThreeHalfPi - angle;
        quadrant = 3;
      } else {
        angle -= kThreeHalfPi;
        quadrant = 4;
      }
      // Style 2 gives both directions of a line the same bearing: 225 degrees is 45 in quadrant 3,
      // which becomes quadrant 1, so it reads the same as 45 degrees.
      if (style == 2 && quadrant >= 3) quadrant -= 2;
      break;
    case 3:
      // Clockwise from north, so east, angle 0, gives 90 degrees; the default case below counts
      // from south and gives 270.
      angle = kHalfPi - angle;
      if (angle < 0) angle += kTwoPi;
      quadrant = 5;
      break;
    default:
      angle = kThreeHalfPi - angle;
      if (angle < 0) angle += kTwoPi;
      quadrant = 6;
  }
  double value = 0;
  if (unit == 1 || unit == 2) {
    value = angle * (180 / kPi);
  } else if (unit == 3 || unit == 4) {
    value = angle * (200 / kPi);
  } else {
    fatalC("Invalid CODE1 (FUNRAN)", -1);
  }
  char text[64];
  if (unit == 2) {
    // Rounds the total seconds before splitting, so a carry reaches minutes and degrees: 45.5
    // degrees is 163800 seconds, or 45-30-00.
    const int64_t s = static_cast<int64_t>(value * 3600 + 0.5);
    std::snprintf(text, sizeof text, style == 0 ? "%3d-%02d-%02d" : "%03d-%02d-%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  } else if (unit == 4) {
    const int64_t s = static_cast<int64_t>(value * 10000 + 0.5);
    std::snprintf(text, sizeof text, "%03dg%02dc%02dcc", static_cast<int>(s / 10000), static_cast<int>(s / 100 % 100),
                  static_cast<int>(s % 100));
  } else {
    int32_t n = 0;
    CHRDBL(value, Fstr(text, 32), n);
    text[std::clamp(n, 0, 32)] = '\0';
  }
  std::string t(text);
  if (style == 0) {
    t.erase(0, t.find_first_not_of(' '));
  } else {
    const char first = quadrant == 1 || quadrant == 2 || quadrant == 5 ? 'N' : 'S';
    const char second = quadrant == 1 || quadrant == 4 ? 'E' : quadrant == 2 || quadrant == 3 ? 'W' : ' ';
    if (style <= 2 && unit == 2) {
      // A quadrant bearing stays within 90 degrees, so the first of its three digits is 0 and can
      // give way to the letter: 045-30-00 becomes N45-30-00E.
      t[0] = first;
      t += second;
    } else if (style <= 2) {
      t.erase(t.find_last_not_of(' ') + 1);
      t = first + t + second;
    } else {
      t = first + t;
    }
  }
  put_result(t, result, length, status);
}

}  // namespace qex
