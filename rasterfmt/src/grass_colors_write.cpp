// The GRASS colour-table writer: a table built from consecutive colours, written in the new
// format, or in the old one (from the fixed colours, or by looking up every category).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "grass_internal.h"
#include "mobase/textfn.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

namespace {

// Categories looked up at a time by the old-format writer.
constexpr int64_t kLookupBatch = 4096;

void append_colour(std::string& text, int r, int g, int b) {
  char buf[48];
  // A grey takes one number, which the old-format reader spreads over all three components.
  if (r == g && g == b)
    std::snprintf(buf, sizeof buf, "%d", r);
  else
    std::snprintf(buf, sizeof buf, "%d %d %d", r, g, b);
  text += buf;
  text += '\n';
}

void append_rule(std::string& text, const ColorRule& r) {
  char buf[96];
  // Each end chooses its short form separately, so a rule from grey to colour prints as "1:0
  // 10:255:0:0".
  auto end = [&](int64_t cat, int red, int green, int blue) {
    std::snprintf(buf, sizeof buf, "%lld:%d", static_cast<long long>(cat), red);
    text += buf;
    if (!(red == green && green == blue)) {
      std::snprintf(buf, sizeof buf, ":%d:%d", green, blue);
      text += buf;
    }
  };
  end(r.low, r.low_red, r.low_green, r.low_blue);
  // A single category is written as one word, which the reader takes for both ends.
  if (r.high != r.low) {
    text += ' ';
    end(r.high, r.high_red, r.high_green, r.high_blue);
  }
  text += '\n';
}

void append_rules(std::string& text, const ColorRules& set) {
  // The list holds the newest rule first, and reading pushes each rule to the front. Writing the
  // oldest first therefore restores the same order, and with it which rule wins.
  for (auto it = set.rules.rbegin(); it != set.rules.rend(); ++it) append_rule(text, *it);
}

// The old-format reader takes only the number after '#', so the words behind it are free text.
std::string first_line(int64_t min) { return "#" + std::to_string(min) + " first color\n"; }

}  // namespace

void grass_write_new_colors(const ColorTable& t, std::string& text) {
  text = "% " + std::to_string(t.min) + " " + std::to_string(t.max) + "\n";
  if (t.shift) text += "shift:" + std::to_string(t.shift) + "\n";
  if (t.invert) text += "invert\n";
  if (!t.modular.rules.empty()) {
    text += "%%\n";
    append_rules(text, t.modular);
    // The second "%%" switches the reader back to the fixed set for the rules that follow.
    text += "%%\n";
  }
  append_rules(text, t.fixed);
}

void grass_write_old_colors(const ColorTable& t, std::string& text) {
  const ColorRules& f = t.fixed;
  text = first_line(f.min);
  append_colour(text, f.zero_red, f.zero_green, f.zero_blue);
  // Without lookup arrays only the colour of category 0 is written.
  if (!f.lookup_present) return;
  // The counter has 64 bits so that it can step past a max of INT32_MAX and end the loop.
  // Categories in the span that were never set come out white, the fill value of the arrays.
  for (int64_t c = f.min; c <= f.max; ++c) {
    const size_t k = static_cast<size_t>(c - f.min);
    append_colour(text, f.red[k], f.green[k], f.blue[k]);
  }
}

void grass_write_colors_v3(ColorTable* t, std::string& text) {
  text = first_line(t->min);
  std::vector<int32_t> cats;
  std::vector<uint8_t> r, g, b, set;
  // Writes one line for each category from from to to, inclusive; those that no rule holds come
  // back white from the lookup.
  auto look = [&](int64_t from, int64_t to) {
    const size_t n = static_cast<size_t>(to - from + 1);
    cats.resize(n);
    r.resize(n), g.resize(n), b.resize(n), set.resize(n);
    for (size_t i = 0; i < n; ++i) cats[i] = static_cast<int32_t>(from + static_cast<int64_t>(i));
    grass_lookup_colors(cats.data(), r.data(), g.data(), b.data(), set.data(), n, t);
    for (size_t i = 0; i < n; ++i) append_colour(text, r[i], g[i], b[i]);
  };
  // The old format wants the colour of category 0 straight after the first line, ahead of the
  // span.
  look(0, 0);
  // A span of 1 to 5000 is looked up as 1 to 4096, then 4097 to 5000; an empty span adds nothing.
  for (int64_t c = t->min; c <= t->max; c += kLookupBatch) look(c, std::min<int64_t>(c + kLookupBatch - 1, t->max));
}

int32_t grass_write_colors(const char* name, const char* mapset, const RgbTable* colours, int32_t min, int32_t max) {
  if (!colours) return -1;
  // The entry of category c is at index c - min + 1; every category to max must have one.
  const size_t entries = std::min({colours->red.size(), colours->green.size(), colours->blue.size()});
  // For min 1 and max 3 the indices used are 1 to 3, so four entries are needed. The shortest of
  // the three components decides.
  if (max >= min && static_cast<int64_t>(max) - min + 2 > static_cast<int64_t>(entries)) return -1;
  auto entry = [&](int64_t c, int i) {
    const size_t k = static_cast<size_t>(c - min + 1);
    return i == 0 ? colours->red[k] : i == 1 ? colours->green[k] : colours->blue[k];
  };
  ColorTable t;
  grass_init_colors(&t);
  // Category 0 is this grey unless the table supplies a colour for it.
  int32_t zero[3] = {170, 170, 170};
  int64_t start = min;
  if (min == 0) {
    // The size check above is passed over when max is below min, so the entry at index 1 needs its
    // own check.
    if (entries < 2) return -1;
    for (int i = 0; i < 3; ++i) zero[i] = entry(0, i);
    start = 1;
  }
  // A rule for category 0 does not widen the span. If min is negative, the loop below reaches 0
  // and its rule replaces this one.
  grass_add_color_rule(0, zero[0], zero[1], zero[2], 0, zero[0], zero[1], zero[2], &t.fixed, t.version, &t.min, &t.max);
  for (int64_t c = start; c <= max; ++c)
    grass_add_color_rule(c, entry(c, 0), entry(c, 1), entry(c, 2), c, entry(c, 0), entry(c, 1), entry(c, 2), &t.fixed,
                         t.version, &t.min, &t.max);
  std::string text;
  // When this variable is set, the table is written in the old format by lookup, whatever its
  // version.
  if (VELK_getenv("FORCE_GRASS3_COLORS"))
    grass_write_colors_v3(&t, text);
  else if (t.version < 0)
    grass_write_old_colors(t, text);
  else
    grass_write_new_colors(t, text);
  const std::string path = grassimpl::map_path("colr", name, mapset);
  // An empty path counts as a failure, like a failed write: 1 on success, -1 otherwise.
  return !path.empty() && rasterimpl::write_whole_file(path.c_str(), text) ? 1 : -1;
}
