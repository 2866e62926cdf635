// GRASS colour tables in memory: rules and fixed colours of the two rule sets, the lookup
// arrays, and the lookup of categories with shift, inversion and modular rules.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "grass_internal.h"
#include "rasterfmt/grass.h"

using grassimpl::clamp_component;
using grassimpl::in_int32;

namespace {

// Rule sets spanning at most this many categories get lookup arrays when organised.
constexpr int64_t kOrganizeSpan = 2047;
// Lookup arrays grow by this many entries.
constexpr int64_t kLookupStep = 256;
// Up to this many category-rule pairs a lookup searches the rules of each category in turn.
constexpr size_t kDirectSearch = size_t{1} << 16;

// The remainder of a by a positive b, never negative.
int64_t modulo(int64_t a, int64_t b) {
  const int64_t r = a % b;
  return r < 0 ? r + b : r;
}

void widen(int32_t& min, int32_t& max, int64_t low, int64_t high) {
  if (max < min) {
    min = static_cast<int32_t>(low);
    max = static_cast<int32_t>(high);
  } else {
    min = static_cast<int32_t>(std::min<int64_t>(min, low));
    max = static_cast<int32_t>(std::max<int64_t>(max, high));
  }
}

void free_lookup(ColorRules* set) {
  GVector<uint8_t>().swap(set->red);
  GVector<uint8_t>().swap(set->green);
  GVector<uint8_t>().swap(set->blue);
  GVector<uint8_t>().swap(set->set);
  set->lookup_size = 0;
  set->lookup_present = 0;
}

// Room for n entries (in steps), new entries white and unset.
void grow_lookup(ColorRules* set, int64_t n) {
  const int64_t room = (n + kLookupStep - 1) / kLookupStep * kLookupStep;
  if (room <= set->lookup_size) return;
  const size_t r = static_cast<size_t>(room);
  set->red.resize(r, 255);
  set->green.resize(r, 255);
  set->blue.resize(r, 255);
  set->set.resize(r, 0);
  set->lookup_size = static_cast<int32_t>(room);
}

// The first rule, newest first, whose categories hold c.
const ColorRule* rule_for(const ColorRules& set, int64_t c) {
  for (const ColorRule& r : set.rules)
    if (r.low <= c && c <= r.high) return &r;
  return nullptr;
}

// Lookup arrays of a set spanning 1 to kOrganizeSpan categories, from its rules alone.
void grass_organize_table(ColorRules* set) {
  if (set->lookup_present) return;
  const int64_t span = static_cast<int64_t>(set->max) - set->min + 1;
  if (span < 1 || span > kOrganizeSpan) return;
  free_lookup(set);
  grow_lookup(set, span);
  for (int64_t k = 0; k < span; ++k) {
    if (const ColorRule* r = rule_for(*set, set->min + k)) {
      const size_t i = static_cast<size_t>(k);
      grass_rule_color(set->min + k, *r, &set->red[i], &set->green[i], &set->blue[i]);
      set->set[i] = 1;
    }
  }
  if (!set->zero_set) {
    if (const ColorRule* r = rule_for(*set, 0)) {
      grass_rule_color(0, *r, &set->zero_red, &set->zero_green, &set->zero_blue);
      set->zero_set = 1;
    }
  }
  set->lookup_present = 1;
}

// Looks up every category not yet set in one rule set.
void grass_lookup_table(const int32_t* cats, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* set, size_t n,
                  const ColorRules& rules, const ColorTable& table, bool modular) {
  const int64_t tmin = table.min, tmax = table.max, span = tmax - tmin + 1;
  const int64_t smin = rules.min, sspan = static_cast<int64_t>(rules.max) - rules.min + 1;
  if (modular && sspan < 1) return;  // no modular rules
  struct Pending {
    int64_t category;
    size_t index;
  };
  std::vector<Pending> pending;
  for (size_t i = 0; i < n; ++i) {
    if (set[i]) continue;
    int64_t c = cats[i];
    if (c != 0 && table.shift != 0 && c >= tmin && c <= tmax) c = tmin + modulo(c + table.shift - tmin, span);
    if (table.invert && c != 0) c = tmin + tmax - c;
    if (modular && c != 0) c = smin + modulo(c - smin, sspan);
    if (rules.lookup_present) {
      if (c != 0 && c >= rules.min && c <= rules.max) {
        const size_t k = static_cast<size_t>(c - rules.min);
        if (rules.set[k]) {
          red[i] = rules.red[k];
          green[i] = rules.green[k];
          blue[i] = rules.blue[k];
          set[i] = 1;
          continue;
        }
      } else if (c == 0 && rules.zero_set) {
        red[i] = rules.zero_red;
        green[i] = rules.zero_green;
        blue[i] = rules.zero_blue;
        set[i] = 1;
        continue;
      }
    }
    pending.push_back({c, i});
  }
  // The rest from the rules, newest first; white and unset where no rule holds them.
  for (const Pending& p : pending) red[p.index] = green[p.index] = blue[p.index] = 255;
  auto give = [&](const Pending& p, const ColorRule& r) {
    grass_rule_color(p.category, r, &red[p.index], &green[p.index], &blue[p.index]);
    set[p.index] = 1;
  };
  if (pending.size() * rules.rules.size() <= kDirectSearch) {
    for (const Pending& p : pending)
      if (const ColorRule* r = rule_for(rules, p.category)) give(p, *r);
    return;
  }
  // Many categories against many rules: the categories in order, and each rule, newest first,
  // takes those of its span that no newer rule took (each category is taken once).
  std::sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.category < b.category; });
  std::vector<size_t> next(pending.size() + 1);  // the first position from k not yet taken
  for (size_t k = 0; k < next.size(); ++k) next[k] = k;
  auto first_free = [&](size_t k) {
    size_t root = k;
    while (next[root] != root) root = next[root];
    while (next[k] != root) k = std::exchange(next[k], root);
    return root;
  };
  for (const ColorRule& r : rules.rules) {
    auto from = std::lower_bound(pending.begin(), pending.end(), r.low,
                                 [](const Pending& p, int64_t low) { return p.category < low; });
    for (size_t k = first_free(static_cast<size_t>(from - pending.begin()));
         k < pending.size() && pending[k].category <= r.high; k = first_free(k + 1)) {
      give(pending[k], r);
      next[k] = k + 1;
    }
  }
}

}  // namespace

void grass_init_colors(ColorTable* table) { *table = ColorTable{}; }

void grass_free_colors(ColorTable* table) { grass_init_colors(table); }

void grass_rule_color(int64_t c, const ColorRule& r, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (r.low == r.high) {
    *red = r.low_red;
    *green = r.low_green;
    *blue = r.low_blue;
    return;
  }
  const int64_t dc = c - r.low, span = static_cast<int64_t>(r.high) - r.low;
  auto part = [&](int64_t lo, int64_t hi) { return clamp_component(lo + dc * (hi - lo) / span); };
  *red = part(r.low_red, r.high_red);
  *green = part(r.low_green, r.high_green);
  *blue = part(r.low_blue, r.high_blue);
}

bool grass_set_fixed_color(int64_t c, int32_t red, int32_t green, int32_t blue, ColorRules* set) {
  if (c == 0) {
    set->zero_red = clamp_component(red);
    set->zero_green = clamp_component(green);
    set->zero_blue = clamp_component(blue);
    set->zero_set = 1;
    return true;
  }
  if (!in_int32(c)) return false;
  if (!set->lookup_present) {
    free_lookup(set);
    grow_lookup(set, kLookupStep);
    set->min = set->max = static_cast<int32_t>(c);
    set->lookup_present = 1;
  } else if (c > set->max) {
    const int64_t span = c - set->min + 1;
    if (span > kGrassMaxColorSpan) return false;
    grow_lookup(set, span);
    set->max = static_cast<int32_t>(c);
  } else if (c < set->min) {
    const int64_t span = static_cast<int64_t>(set->max) - c + 1;
    if (span > kGrassMaxColorSpan) return false;
    const size_t old = static_cast<size_t>(static_cast<int64_t>(set->max) - set->min + 1);
    const size_t by = static_cast<size_t>(set->min - c);
    grow_lookup(set, span);
    // The old entries move up to make room below them.
    for (GVector<uint8_t>* a : {&set->red, &set->green, &set->blue, &set->set}) {
      std::move_backward(a->begin(), a->begin() + static_cast<ptrdiff_t>(old),
                         a->begin() + static_cast<ptrdiff_t>(old + by));
      std::fill(a->begin(), a->begin() + static_cast<ptrdiff_t>(by), a == &set->set ? 0 : 255);
    }
    set->min = static_cast<int32_t>(c);
  }
  const size_t k = static_cast<size_t>(c - set->min);
  set->red[k] = clamp_component(red);
  set->green[k] = clamp_component(green);
  set->blue[k] = clamp_component(blue);
  set->set[k] = 1;
  return true;
}

void grass_add_color_rule(int64_t low, int32_t r1, int32_t g1, int32_t b1, int64_t high, int32_t r2, int32_t g2,
                          int32_t b2, ColorRules* set, int32_t version, int32_t* table_min, int32_t* table_max) {
  if (!in_int32(low) || !in_int32(high)) return;
  ColorRule rule;
  uint8_t lo[3] = {clamp_component(r1), clamp_component(g1), clamp_component(b1)};
  uint8_t hi[3] = {clamp_component(r2), clamp_component(g2), clamp_component(b2)};
  if (low == high) {
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = static_cast<uint8_t>((lo[k] + hi[k]) / 2);
  } else if (low > high) {
    std::swap(low, high);
    std::swap(lo, hi);
  }
  rule.low = static_cast<int32_t>(low);
  rule.high = static_cast<int32_t>(high);
  rule.low_red = lo[0], rule.low_green = lo[1], rule.low_blue = lo[2];
  rule.high_red = hi[0], rule.high_green = hi[1], rule.high_blue = hi[2];

  // Category 0 never widens a span.
  const int64_t from = low == 0 ? 1 : low, to = high == 0 ? -1 : high;
  if (version < 0) {
    // Fixed colours: the set's span follows the categories stored.
    if (low == 0) grass_set_fixed_color(0, lo[0], lo[1], lo[2], set);
    if (high == 0) grass_set_fixed_color(0, hi[0], hi[1], hi[2], set);
    if (from <= to && to - from + 1 <= kGrassMaxColorSpan) {
      for (int64_t c = from; c <= to; ++c) {
        uint8_t r, g, b;
        grass_rule_color(c, rule, &r, &g, &b);
        grass_set_fixed_color(c, r, g, b, set);
      }
    }
    if (set->lookup_present) widen(*table_min, *table_max, set->min, set->max);
    return;
  }

  // Where older rules can lie: within the set's span, or at category 0 (fixed colours can have
  // moved the span: then anywhere).
  const bool anywhere = set->lookup_present != 0, empty = set->max < set->min;
  const int64_t reach_low = empty ? 0 : std::min<int64_t>(set->min, 0);
  const int64_t reach_high = empty ? 0 : std::max<int64_t>(set->max, 0);
  if (from <= to) {
    widen(set->min, set->max, from, to);
    widen(*table_min, *table_max, set->min, set->max);
  }
  if (anywhere || (high >= reach_low && low <= reach_high))
    set->rules.remove_if([&](const ColorRule& old) { return old.low >= low && old.high <= high; });
  set->rules.push_front(rule);
  free_lookup(set);
}

void grass_organize_colors(ColorTable* table) {
  if (table->organizing) return;
  table->organizing = 1;
  grass_organize_table(&table->fixed);
  grass_organize_table(&table->modular);
  table->organizing = 0;
}

void grass_lookup_colors(const int32_t* cats, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* set, size_t n,
                         ColorTable* table) {
  grass_organize_colors(table);
  std::fill(set, set + n, 0);
  grass_lookup_table(cats, red, green, blue, set, n, table->fixed, *table, false);
  grass_lookup_table(cats, red, green, blue, set, n, table->modular, *table, true);
}
