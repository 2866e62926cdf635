// Text forms of GRASS cell-header values (numbers, and latitudes, longitudes and resolutions in
// degrees, minutes and seconds) and the cell-header writer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

namespace {

// Turns header values into text and writes the cell header from them. grass_put_cellhd checks that
// the row and column counts fit, then uses the degree forms for kGrassLatLon and plain decimals
// for other projections. Latitudes, longitudes and resolutions share degrees_text, which differs
// only by direction letters and longitude wrapping, and which hands values beyond its range to
// grass_format_number. Numbers are printed by measuring the length first and then filling a string
// of that size, and trailing zeros are trimmed afterwards.
std::string printed(const char* format, double v) {
  const int n = std::snprintf(nullptr, 0, format, v);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(s.data(), s.size() + 1, format, v);
  return s;
}

// Trailing zeros after the point go, and the point too when nothing follows it.
void grass_trim_zeros(std::string& s) {
  // Zeros in a whole number such as "100" count and must stay. With a point, "12.500000" becomes
  // "12.5" and "3.000000" becomes "3".
  if (s.find('.') == std::string::npos) return;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
}

// Degrees, minutes and seconds with a direction letter (none for a resolution).
std::string degrees_text(double v, char positive, char negative, bool longitude) {
  // Beyond this range, or for infinity and NaN, the value is written as a plain number, which
  // keeps the wrapping and the integer conversions below within bounds.
  if (!std::isfinite(v) || std::fabs(v) > kGrassCoordMax) {
    std::string s;
    grass_format_number(v, s);
    return s;
  }
  if (longitude) {
    // The remainder comes first so that the loops take few steps: 725 becomes 5, and -190 becomes
    // 170. Both 180 and -180 stay as they are.
    if (std::fabs(v) > 540) v = std::fmod(v, 360);
    while (v > 180) v -= 360;
    while (v < -180) v += 360;
  }
  char letter = 0;
  // With letters the sign moves into the letter, so -12.5 becomes 12.5 with the negative one.
  if (positive) {
    letter = v < 0 ? negative : positive;
    if (v < 0) v = -v;
  }
  int64_t d = 0, m = 0;
  double s = 0;
  if (v != 0) {
    // 12.5125 splits into 12 degrees, 30 minutes and 45 seconds, printed as "12:30:45" and the
    // letter.
    d = static_cast<int64_t>(v);
    m = static_cast<int64_t>((v - static_cast<double>(d)) * 60);
    if (m < 0) m = 0;
    s = ((v - static_cast<double>(d)) * 60 - static_cast<double>(m)) * 60;
    if (s < 0) s = 0;
  }
  // The seconds as they print; 60 of them carry a minute, 60 minutes a degree.
  s = std::atof(printed("%lf", s).c_str());
  // 0.9999999999 degrees leaves 59 minutes and seconds that print as 60.000000. The carry makes
  // that 60 minutes, then 1 degree, where otherwise "0:59:60" would appear.
  if (s >= 60) {
    s = 0;
    ++m;
  }
  if (m >= 60) {
    m = 0;
    ++d;
  }
  // The leading 0 keeps two digits before the point: 5.25 becomes "05.25", and zero seconds become
  // "00" once trimmed.
  std::string seconds = printed(s >= 10 ? "%lf" : "0%lf", s);
  grass_trim_zeros(seconds);
  std::string out;
  char buf[64];
  // Parts that are zero at the end are left out: 45.5 gives "45:30" and 45 gives "45", each
  // followed by its letter if there is one.
  if (seconds != "00" && seconds != "0") {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:", static_cast<long long>(d), static_cast<long long>(m));
    out = buf + seconds;
  } else if (m > 0) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(d), static_cast<long long>(m));
    out = buf;
  } else if (d <= 0) {
    // Zero is written without a direction letter, even for a latitude or longitude.
    return "0";
  } else {
    out = std::to_string(d);
  }
  if (letter) out += letter;
  return out;
}

}  // namespace

// Eight decimals at most, so 0.123456789 is written as "0.12345679".
void grass_format_number(double value, std::string& text) {
  text = printed("%.8lf", value);
  grass_trim_zeros(text);
}

void grass_format_lat(double value, std::string& text) { text = degrees_text(value, 'N', 'S', false); }
void grass_format_lon(double value, std::string& text) { text = degrees_text(value, 'E', 'W', true); }
// A resolution of 0.0083333333 comes out as "0:00:30", since the seconds are rounded to six
// decimals.
void grass_format_llres(double value, std::string& text) { text = degrees_text(value, 0, 0, false); }

const char* grass_lat_format() { return "dd:mm:ss{N|S}"; }
const char* grass_lon_format() { return "ddd:mm:ss{E|W}"; }
const char* grass_llres_format() { return "dd:mm:ss"; }

// box holds west, south, east and north in that order. Returns 1 when the file was written, -1
// otherwise.
int32_t grass_put_cellhd(const char* name, const char* mapset, int32_t proj, int32_t zone, const double box[4],
                         double ew_res, double ns_res, int32_t format, int32_t compressed) {
  if (!box) return -1;
  const double west = box[0], south = box[1], east = box[2], north = box[3];
  // Columns and rows as the header will state them; a region whose counts no integer holds
  // cannot be written.
  const double cols = std::trunc((east - west) / ew_res + 0.5), rows = std::trunc((north - south) / ns_res + 0.5);
  // Written as a negated test so that NaN fails too: a zero resolution gives infinity, or NaN when
  // the extent is also zero. The conversions to int32_t below rely on this check.
  if (!(cols >= INT32_MIN && cols <= INT32_MAX && rows >= INT32_MIN && rows <= INT32_MAX)) return -1;
  const bool ll = proj == kGrassLatLon;
  auto northing = [&](double v) {
    std::string s;
    ll ? grass_format_lat(v, s) : grass_format_number(v, s);
    return s;
  };
  auto easting = [&](double v) {
    std::string s;
    ll ? grass_format_lon(v, s) : grass_format_number(v, s);
    return s;
  };
  auto resolution = [&](double v) {
    std::string s;
    ll ? grass_format_llres(v, s) : grass_format_number(v, s);
    return s;
  };
  std::string text;
  text += "proj:       " + std::to_string(proj) + "\n";
  text += "zone:       " + std::to_string(zone) + "\n";
  text += "north:      " + northing(north) + "\n";
  text += "south:      " + northing(south) + "\n";
  text += "east:       " + easting(east) + "\n";
  text += "west:       " + easting(west) + "\n";
  text += "cols:       " + std::to_string(static_cast<int32_t>(cols)) + "\n";
  text += "rows:       " + std::to_string(static_cast<int32_t>(rows)) + "\n";
  // The resolutions are written as given, not recomputed from the rounded counts. An extent of 10
  // at resolution 3 states 3 columns and still a resolution of 3.
  text += "e-w resol:  " + resolution(ew_res) + "\n";
  text += "n-s resol:  " + resolution(ns_res) + "\n";
  text += "format:     " + std::to_string(format) + "\n";
  text += "compressed: " + std::to_string(compressed) + "\n";
  const std::string path = grassimpl::map_path("cellhd", name, mapset);
  return !path.empty() && rasterimpl::write_whole_file(path.c_str(), text) ? 1 : -1;
}
