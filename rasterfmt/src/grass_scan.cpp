// Scanners of the values of GRASS cell headers: whole integers and reals, northings, eastings
// and resolutions, and latitudes, longitudes and resolutions in degrees, minutes and seconds.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grass_internal.h"
#include "rasterfmt/grass.h"

namespace {

// Marks the end of the text for the degrees scanner: the rest after the numbers must be at
// most a direction letter followed directly by it.
constexpr char kEndMark = '\x01';

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The conversions of a scanf pattern over the text from position i: a whole number after
// optional white space and a sign, a literal character, a run of digits.
struct Scan {
  std::string_view s;
  size_t i = 0;

  bool number(int64_t& v) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t start = i;
    v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      v = v * 10 + (s[i++] - '0');
      if (v > INT32_MAX) return false;  // beyond what the field holds
    }
    if (negative) v = -v;
    return i > start;
  }
  bool literal(char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  }
  bool digits(double& fraction) {
    const size_t start = i;
    double weight = 0.1;
    fraction = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      fraction += (s[i++] - '0') * weight;
      weight /= 10;
    }
    return i > start;
  }
  std::string_view rest() const { return s.substr(i); }
};

// The degrees, minutes and seconds of the text, by the first of the forms d:mm:ss.fff,
// d:mm:ss, d:mm and d that it fits; false when it fits none.
bool dms_parts(std::string_view text, int64_t& d, int64_t& m, int64_t& s, double& fraction, std::string_view& rest) {
  m = s = 0;
  fraction = 0;
  Scan a{text};
  if (a.number(d) && a.literal(':') && a.number(m) && a.literal(':') && a.number(s) && a.literal('.') &&
      a.digits(fraction) && !a.rest().empty()) {
    rest = a.rest();
    return true;
  }
  fraction = 0;
  Scan b{text};
  if (b.number(d) && b.literal(':') && b.number(m) && b.literal(':') && b.number(s) && !b.rest().empty()) {
    rest = b.rest();
    return true;
  }
  s = 0;
  Scan c{text};
  if (c.number(d) && c.literal(':') && c.number(m) && !c.rest().empty()) {
    rest = c.rest();
    return true;
  }
  m = 0;
  Scan e{text};
  if (e.number(d) && !e.rest().empty()) {
    rest = e.rest();
    return true;
  }
  return false;
}

// Minutes and seconds are written with exactly two digits: the two characters after a colon
// are digits and the one after them is not.
bool two_digits_after(std::string_view text, size_t colon) {
  auto digit = [&](size_t k) { return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); };
  return digit(colon + 1) && digit(colon + 2) && !digit(colon + 3);
}

// d, d:mm, d:mm:ss or d:mm:ss.fff, then (after optional blanks) one of the two direction
// letters; the first letter makes the value negative. max: the largest degrees, or -1.
bool grass_scan_dms(const char* input, double* value, char negative, char positive, int64_t max) {
  if (!input || !value) return false;
  const std::string text = std::string(input) + kEndMark;
  int64_t d = 0, m = 0, s = 0;
  double fraction = 0;
  std::string_view rest;
  if (!dms_parts(text, d, m, s, fraction, rest)) return false;
  if (d < 0 || m < 0 || m >= 60 || s < 0 || s >= 60) return false;
  if (max >= 0 && (d > max || (d == max && (m > 0 || s > 0 || fraction > 0)))) return false;
  const size_t first = text.find(':');
  if (first != std::string::npos) {
    if (!two_digits_after(text, first)) return false;
    const size_t second = text.find(':', first + 1);
    if (second != std::string::npos && !two_digits_after(text, second)) return false;
  }
  double v = static_cast<double>(d) + static_cast<double>(m) / 60 + (static_cast<double>(s) + fraction) / 3600;
  std::string r(rest);
  grass_strip(r);
  if (r.size() == 1 && r[0] == kEndMark) {
    if (v != 0) return false;  // only 0 stands without a letter
  } else {
    if (r.size() != 2 || r[1] != kEndMark) return false;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
    if (letter == negative) {
      v = -v;
    } else if (letter != positive) {
      return false;
    }
  }
  *value = v;
  return true;
}

}  // namespace

int32_t grass_scan_int(const char* text, int32_t* value) {
  int32_t v = 0;
  if (!text || !value || !grassimpl::whole_int32(trimmed(text), v)) return 0;
  *value = v;
  return 1;
}

int32_t grass_scan_double(const char* text, double* value) {
  if (!text || !value) return 0;
  const std::string t(trimmed(text));
  if (t.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > kGrassCoordMax) return 0;
  *value = v;
  return 1;
}

int32_t grass_scan_lat(const char* text, double* value) { return grass_scan_dms(text, value, 's', 'n', 90) ? 1 : 0; }

// Up to 360 degrees: a region east of its west edge may reach past 180 (GRASS writes 181E).
int32_t grass_scan_lon(const char* text, double* value) { return grass_scan_dms(text, value, 'w', 'e', 360) ? 1 : 0; }

int32_t grass_scan_llres(const char* text, double* value) {
  if (!text) return 0;
  const std::string east = std::string(text) + "e";
  return grass_scan_dms(east.c_str(), value, 'w', 'e', -1) ? 1 : 0;
}

int32_t grass_scan_northing(const char* text, double* value, int32_t proj) {
  if (proj != kGrassLatLon) return grass_scan_double(text, value);
  if (grass_scan_lat(text, value)) return 1;
  double v = 0;
  if (!grass_scan_double(text, &v) || v < -90 || v > 90) return 0;
  *value = v;
  return 1;
}

int32_t grass_scan_easting(const char* text, double* value, int32_t proj) {
  if (proj != kGrassLatLon) return grass_scan_double(text, value);
  if (grass_scan_lon(text, value)) return 1;
  double v = 0;
  // Bounded first, so that bringing it into -180..180 takes a few thousand steps at most.
  if (!grass_scan_double(text, &v) || std::fabs(v) > kGrassLonMax) return 0;
  while (v > 180) v -= 360;
  while (v < -180) v += 360;
  *value = v;
  return 1;
}

int32_t grass_scan_resolution(const char* text, double* value, int32_t proj) {
  double v = 0;
  if (grass_scan_double(text, &v) && v > 0) {
    *value = v;
    return 1;
  }
  return proj == kGrassLatLon && grass_scan_llres(text, value) ? 1 : 0;
}
