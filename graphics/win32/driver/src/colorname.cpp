// The colour-name file.
#include "driver/colorname.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mobase/dirs.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/textfn.h"
#include "xlib/userfile.h"

namespace {

// Looks colours up by name or by CMYK percentages in a text file, and turns colour records into
// text. Lookups go through each_color, which reads the whole file again on each call and hands
// over one parsed line at a time, so nothing is cached. Records hold percentages times 320, so
// 32000 is 100 percent, and the text functions divide by 320 first. A record kind of 0 or more is
// a device colour number, and its CMYK fields are then ignored.
constexpr size_t kLineMax = 256;
// Colour-name files are a few kilobytes; anything beyond this is not one.
constexpr size_t kFileMax = 16 << 20;

struct NamedColor {
  float cmyk[4];
  std::string name;
};

// Key for comparing names: blanks, underscores and hyphens go and ASCII letters become capitals,
// so "Dark-Blue" and "dark blue" both give DARKBLUE.
std::string folded(const std::string& name) {
  std::string out;
  for (char ch : name) {
    if (ch == ' ' || ch == '_' || ch == '-') continue;
    out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  return out;
}

// A line's four numbers and its name; false for a line that does not give both.
bool parse(std::string line, NamedColor* out) {
  if (line.size() > kLineMax) line.resize(kLineMax);
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    std::string token = line.substr(at, end - at);
    if (token.empty()) return false;
    char* stop = nullptr;
    out->cmyk[i] = std::strtof(token.c_str(), &stop);
    // strtof must use up the whole token, so "12x" rejects the line instead of reading as 12.
    if (*stop != '\0') return false;
    at = end;
  }
  while (at < line.size() && line[at] == ' ') ++at;
  std::string name = line.substr(at);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (!name.empty() && (name.front() == '\'' || name.front() == '"')) name.erase(0, 1);
  if (!name.empty() && (name.back() == '\'' || name.back() == '"')) name.pop_back();
  if (name.empty()) return false;
  out->name = name;
  return true;
}

// Calls `take` for each usable line until it returns true; false when the file cannot be read.
template <typename Take>
bool each_color(Take take) {
  std::string path = colorfile_path();
  std::string text;
  if (path.empty() || !xlib::read_user_file(path, kFileMax, &text)) return false;
  NamedColor c;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // take sees just the lines that parse accepted. Its true ends the walk, yet the function
    // returns true either way, so callers keep their own found flag.
    if (parse(text.substr(at, end - at), &c) && take(c)) break;
    at = end + 1;
  }
  return true;
}

struct Strength {
  double pct[4];
  double t;
  bool masked, knockout;
};

// Undoes the tint contained in the CMYK fields: cyan 16000 with tint 16000 is 50 / 0.5 = 100
// percent at strength 50. A tint of 0 leaves the percentages as they are and avoids a division by
// zero.
Strength strength_of(const ColorSpec& s) {
  Strength st{{s.cyan / 320.0, s.magenta / 320.0, s.yellow / 320.0, s.black / 320.0}, s.tint / 320.0, false, false};
  // The sign goes first, so a tint of -32320 becomes 101 and is both masked and knockout.
  if (st.t < 0) {
    st.masked = true;
    st.t = -st.t;
  }
  if (st.t > 100) {
    st.knockout = true;
    st.t = 100;
  }
  if (st.t > 0)
    for (double& p : st.pct) p /= st.t / 100;
  return st;
}

std::string format(const char* fmt, double a, double b, double c, double d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

std::string spot(const Strength& st, bool percent) {
  if (st.knockout) return "KNOCKOUT";
  char buf[32];
  if (percent)
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(st.t));
  else
    std::snprintf(buf, sizeof buf, "%.3f", st.t);
  return buf;
}

}  // namespace

std::string colorfile_path() {
  if (const char* v = VELK_getenv("MOCOLORFILE")) {
    // The empty path makes each_color fail, so lookups report an unreadable file.
    if (std::strlen(v) > kColorFilePathMax) {
      std::string text = "MOCOLORFILE names a path longer than " + std::to_string(kColorFilePathMax) +
                         " characters: no colour names are read";
      warnC(text.c_str(), -1);
      return "";
    }
    return v;
  }
  char path[kColorFilePathMax + 1];
  anameC("colorfile", path, sizeof path, kNameSymbols);
  return path;
}

// Returns 0 when found, 1 when the file cannot be read and 2 when no line has the name; out is
// written only on 0. The first matching line wins.
int32_t colorname_to_cmyk(const char* name, double tintPercent, ColorSpec* out) {
  std::string want = folded(name ? name : "");
  bool found = false;
  NamedColor hit{};
  if (!each_color([&](const NamedColor& c) {
        if (folded(c.name) != want) return false;
        hit = c;
        return found = true;
      }))
    return 1;
  if (!found) return 2;
  // A file's percentages outside 0..100 (or not numbers) are held to that range, so that every
  // value fits the colour record.
  auto scaled = [](double p) {
    // A NaN fails p >= 0 and so becomes 0; 12.5 gives 4000.
    p = p >= 0 ? std::min(p, 100.0) : 0.0;
    return static_cast<int16_t>(std::trunc(p / 100 * 32000));
  };
  *out = ColorSpec{-1, scaled(hit.cmyk[0]), scaled(hit.cmyk[1]), scaled(hit.cmyk[2]), scaled(hit.cmyk[3]),
                   scaled(tintPercent)};
  return 0;
}

int32_t cmyk_to_colorname(double c, double m, double y, double k, std::string* name) {
  const double want[4] = {c, m, y, k};
  bool found = false;
  if (!each_color([&](const NamedColor& nc) {
        // A record step is 1/320, about 0.003, so a percentage cut down to a record value still
        // matches within 0.01.
        for (int i = 0; i < 4; ++i)
          if (std::fabs(nc.cmyk[i] - want[i]) > 0.01) return false;
        *name = nc.name;
        return found = true;
      }))
    return 1;
  // Unlike colorname_to_cmyk, an unknown colour and an unreadable file both give 1.
  return found ? 0 : 1;
}

int16_t colorrec_to_name(const ColorSpec& s, std::string* text, double* percent) {
  *percent = s.tint > 0 ? s.tint / 320.0 : 100;
  if (s.kind >= 0) {
    *text = "HARDWARE" + std::to_string(s.kind);
    return 1;
  }
  double p[4] = {s.cyan / 320.0, s.magenta / 320.0, s.yellow / 320.0, s.black / 320.0};
  if (cmyk_to_colorname(p[0], p[1], p[2], p[3], text) == 0) return 1;
  char buf[64];
  // Fractions are cut off: cyan 4000 is 12.5 percent and appears as C12.
  std::snprintf(buf, sizeof buf, "C%d_M%d_Y%d_K%d", static_cast<int>(p[0]), static_cast<int>(p[1]),
                static_cast<int>(p[2]), static_cast<int>(p[3]));
  *text = buf;
  return 1;
}

int16_t colorrec_to_value_text(const ColorSpec& s, std::string* text) {
  if (s.kind >= 0) {
    *text = std::to_string(s.kind);
    return 1;
  }
  Strength st = strength_of(s);
  std::string name;
  bool named = cmyk_to_colorname(st.pct[0], st.pct[1], st.pct[2], st.pct[3], &name) == 0;
  // A tint of 0 means no SPOT part. Strength 50 on a colour named Sky gives ''Sky',SPOT,50.000',
  // and without a tint the text is 'Sky'.
  std::string spotText = st.t > 0 ? spot(st, false) + (st.masked ? ",MASK" : "") : "";
  if (named)
    *text = st.t > 0 ? "''" + name + "',SPOT," + spotText + "'" : "'" + name + "'";
  else
    *text = format("'CMYK,%.3f,%.3f,%.3f,%.3f", st.pct[0], st.pct[1], st.pct[2], st.pct[3]) +
            (st.t > 0 ? ",SPOT," + spotText : "") + "'";
  return 1;
}

int16_t colorrec_to_description(const ColorSpec& s, std::string* text) {
  if (s.kind >= 0) {
    *text = "Color: Device color index " + std::to_string(s.kind);
    return 1;
  }
  Strength st = strength_of(s);
  std::string name;
  bool named = cmyk_to_colorname(st.pct[0], st.pct[1], st.pct[2], st.pct[3], &name) == 0;
  *text = format("Color: C-%.3f%% M-%.3f%% Y-%.3f%% K-%.3f%%", st.pct[0], st.pct[1], st.pct[2], st.pct[3]);
  if (named) *text += " (" + name + ")";
  if (st.t > 0) *text += " SPOT " + spot(st, true) + (st.masked ? " MASK" : "");
  return 1;
}
