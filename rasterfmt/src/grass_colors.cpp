// GRASS colour files: the secondary table before the map's own, and the readers of the new
// (rule) and old (one colour a line) formats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bil_internal.h"
#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

using grassimpl::clamp_component;
using grassimpl::Line;

namespace {

// Loads a map's colours from whichever colour file can be read. grass_read_colors tries two places
// through grass_read_colr_file, which peeks at the first line, rewinds, and hands the stream to
// the new-format reader when that line begins with '%' and to the old-format one otherwise. Both
// readers reset the table first, then feed grass_add_color_rule or grass_set_fixed_color. Result
// codes pass upward: 1 for new format, 0 for old, -1 for unreadable and -2 for absent, until
// grass_read_colors folds them into its own three.
constexpr size_t kColorLine = 1023;

struct Colour {
  int64_t category = 0;
  int64_t red = 0, green = 0, blue = 0;
};

// A rule word: category:red:green:blue, or category:grey.
bool rule_word(std::string_view word, Colour& c) {
  int64_t part[4];
  int n = 0;
  size_t i = 0;
  for (;;) {
    const size_t colon = word.find(':', i);
    // A fifth part is refused before it could be stored past the end of part.
    if (n == 4) return false;
    if (!grassimpl::whole_int64(word.substr(i, colon == std::string_view::npos ? colon : colon - i), part[n++]))
      return false;
    if (colon == std::string_view::npos) break;
    i = colon + 1;
  }
  // "5:128" and "5:10:20:30" pass; "5" and "5:10:20" do not.
  if (n != 2 && n != 4) return false;
  if (!grassimpl::in_int32(part[0])) return false;
  c.category = part[0];
  c.red = part[1];
  c.green = n == 4 ? part[2] : part[1];
  c.blue = n == 4 ? part[3] : part[1];
  return true;
}

// Up to three whole numbers at the start of a line (fewer where a word is not one).
int numbers(const std::string& line, int64_t v[3]) {
  int n = 0;
  // The count tells the caller how much of v was filled; "12 34 x" gives 2 and leaves v[2] unset.
  for (std::string_view w : bilimpl::words(line, 3)) {
    if (!grassimpl::whole_int64(w, v[n])) break;
    ++n;
  }
  return n;
}

// Three fractions of full intensity, as components (x 256, cut to whole numbers).
bool fractions(const std::string& line, int64_t v[3]) {
  const auto words = bilimpl::words(line, 3);
  if (words.size() != 3) return false;
  for (int k = 0; k < 3; ++k) {
    const std::string w(words[static_cast<size_t>(k)]);
    char* end = nullptr;
    const double f = std::strtod(w.c_str(), &end);
    // The whole word must be a finite number, so "0.5x", "inf" and "nan" fail the line.
    if (end != w.c_str() + w.size() || !std::isfinite(f)) return false;
    // 0.5 gives 128, and 1.0 gives 256, which is held to 255. The limits are applied while x is
    // still a double, so a huge value never reaches the integer conversion.
    const double x = std::trunc(f * 256);
    v[k] = x < 0 ? 0 : x > 255 ? 255 : static_cast<int64_t>(x);
  }
  return true;
}

}  // namespace

// Returns 1, or -1 when there is not even a first line. Later lines that cannot be understood are
// skipped and do not fail the file.
int32_t grass_read_new_colors(std::FILE* f, ColorTable* t) {
  grass_init_colors(t);
  std::string line;
  if (grassimpl::next_line(f, line, kColorLine) == Line::kEnd) return -1;
  // "%" and, when present, the table's span in either order.
  grass_strip(line);
  const auto span = bilimpl::words(std::string_view(line).substr(line.empty() ? 0 : 1), 2);
  int64_t a = 0, b = 0;
  // "% 10 1" gives the span 1 to 10. Without two valid numbers the initial span stays, and rules
  // added below widen it as they come.
  if (span.size() == 2 && grassimpl::whole_int64(span[0], a) && grassimpl::whole_int64(span[1], b) &&
      grassimpl::in_int32(a) && grassimpl::in_int32(b)) {
    t->min = static_cast<int32_t>(std::min(a, b));
    t->max = static_cast<int32_t>(std::max(a, b));
  }
  ColorRules* rules = &t->fixed;
  for (Line got; (got = grassimpl::next_line(f, line, kColorLine)) != Line::kEnd;) {
    if (got == Line::kTooLong) continue;
    const auto words = bilimpl::words(line, 2);
    if (words.empty()) continue;
    const std::string_view first = words[0];
    if (first.substr(0, 6) == "shift:") {
      int64_t shift = 0;
      // Both "shift:5" and "shift: 5" are accepted. Repeated shifts add up; one that would take
      // the sum out of 32 bits falls through to rule_word, which rejects the word, so the line is
      // skipped.
      const bool given = first.size() > 6 ? grassimpl::whole_int64(first.substr(6), shift)
                                          : words.size() > 1 && grassimpl::whole_int64(words[1], shift);
      if (given && grassimpl::in_int32(t->shift + shift)) {
        t->shift += static_cast<int32_t>(shift);
        continue;
      }
    } else if (first == "invert") {
      // A second "invert" cancels the first.
      t->invert = !t->invert;
      continue;
    } else if (first == "%%") {
      // Each "%%" switches the set that the following rules go to, starting from the fixed one.
      rules = rules == &t->fixed ? &t->modular : &t->fixed;
      continue;
    }
    Colour lo, hi;
    if (!rule_word(first, lo)) continue;
    // A line with one word is a rule for a single category, so both ends share its colour.
    hi = lo;
    if (words.size() > 1 && !rule_word(words[1], hi)) continue;
    // Components beyond 0..255 are held to it by the rule; kept within 32 bits on the way.
    auto c = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1, 256)); };
    // New rules go to the front of the set, so where two lines cover the same category the later
    // line wins.
    grass_add_color_rule(lo.category, c(lo.red), c(lo.green), c(lo.blue), hi.category, c(hi.red), c(hi.green),
                         c(hi.blue), rules, t->version, &t->min, &t->max);
  }
  return 1;
}

// Returns 0, or -1 at the first bad line, with the colours stored so far left in the table.
int32_t grass_read_old_colors(std::FILE* f, ColorTable* t) {
  grass_init_colors(t);
  std::string line;
  if (grassimpl::next_line(f, line, kColorLine) == Line::kEnd) return -1;
  grass_strip(line);
  int64_t v[3];
  int64_t min = 0, category = 0;
  // Without '#', categories count from 0 and each following line holds three fractions.
  const bool numbered = !line.empty() && line[0] == '#';
  if (numbered) {
    // "#" and the first category, then the colour of category 0.
    const auto after = bilimpl::words(std::string_view(line).substr(1), 1);
    if (after.empty() || !grassimpl::whole_int64(after[0], min) || !grassimpl::in_int32(min)) return -1;
    category = min;
    if (grassimpl::next_line(f, line, kColorLine) != Line::kEnd) {
      const int n = numbers(line, v);
      if (n == 0) return -1;
      // One number is a grey; with two, the second serves for green and blue, so "10 20" becomes
      // 10, 20, 20.
      if (n == 1) v[1] = v[2] = v[0];
      if (n == 2) v[2] = v[1];
      grass_set_fixed_color(0, clamp_component(v[0]), clamp_component(v[1]), clamp_component(v[2]), &t->fixed);
    }
  }
  // Stays below min until a colour line has been stored, which marks the table as empty.
  int64_t last = min - 1;
  for (Line got; (got = grassimpl::next_line(f, line, kColorLine)) != Line::kEnd; ++category) {
    // Each line's position gives its category, so an overlong line fails the file here rather than
    // being skipped.
    if (got == Line::kTooLong || !grassimpl::in_int32(category)) return -1;
    if (numbered) {
      const int n = numbers(line, v);
      if (n == 0) return -1;
      if (n == 1) v[1] = v[2] = v[0];
      if (n == 2) v[2] = v[1];
    } else if (!fractions(line, v)) {
      return -1;
    }
    if (!grass_set_fixed_color(category, clamp_component(v[0]), clamp_component(v[1]), clamp_component(v[2]),
                               &t->fixed))
      return -1;
    last = category;
  }
  // "#5" with three colour lines gives the span 5 to 7; with none it gives 5 to 4, which counts as
  // empty. At INT32_MIN there is no min - 1 to store, so the initial span stays.
  if (last >= min) {
    t->min = static_cast<int32_t>(min);
    t->max = static_cast<int32_t>(last);
  } else if (min > INT32_MIN) {
    t->min = static_cast<int32_t>(min);
    t->max = static_cast<int32_t>(min - 1);
  }
  return 0;
}

// The table is left untouched when the file cannot be opened or is empty.
int32_t grass_read_colr_file(const char* element, const char* name, const char* mapset, ColorTable* t) {
  const std::string path = grassimpl::map_path(element, name, mapset);
  const RasterText f = raster_open_text(path.c_str(), kGrassSupportBytes);
  // One that is there and cannot be read (not a regular file, too large) is unreadable.
  if (!f) return raster_file_exists(path.c_str()) ? -1 : -2;
  std::string first;
  if (grassimpl::next_line(f.get(), first, kColorLine) == Line::kEnd) return -1;
  // The chosen reader expects to read the first line itself.
  std::rewind(f.get());
  grass_strip(first);
  int32_t r;
  if (!first.empty() && first[0] == '%') {
    r = grass_read_new_colors(f.get(), t);
    // Must follow the reader, whose reset would overwrite a version set earlier.
    t->version = 0;
  } else {
    r = grass_read_old_colors(f.get(), t);
    t->version = -1;
  }
  return r;
}

int32_t grass_read_colors(const char* name, const char* mapset, ColorTable* t) {
  grass_init_colors(t);
  const std::string secondary = std::string("colr2/") + (mapset ? mapset : "");
  // Any failure here, whether the file is absent or malformed, falls back to the map's own table.
  if (grass_read_colr_file(secondary.c_str(), name, mapset, t) >= 0) return 1;
  const int32_t r = grass_read_colr_file("colr", name, mapset, t);
  // 1 means colours were read, 0 that the map has no colour file, and -1 that the file could not
  // be read.
  return r == -2 ? 0 : r == -1 ? -1 : 1;
}
