// Fuzz target: the support files of GRASS maps in a small data base: the cell header of map m,
// its colour table, a reclass header and table (map r), its range file and its secondary colour
// table; the answers of both maps; what was read written back and read again.
// Input: cellhd/m, "\n--\n", colr/m, "\n--\n", cellhd/r, "\n--\n", range of m, "\n--\n",
// colr2/PERMANENT/m, "\n--\n", the floating-point format file of m (m's cells are also its
// fcell file). A part that is one of the harness's special marks puts a link to /dev/zero, a
// FIFO or a directory there. The last byte of the input chooses the old colour format for the
// copy.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/grass.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool finite(double v) { return std::isfinite(v); }

void check_header(const CellHead& h) {
  check(h.rows >= 1 && h.cols >= 1 && int64_t{h.rows} * h.cols <= kGrassMaxCells);
  check(finite(h.north) && finite(h.south) && finite(h.east) && finite(h.west));
  check(h.north > h.south && h.east > h.west && h.ns_res > 0 && h.ew_res > 0);
  if (h.proj == kGrassLatLon) check(h.north <= 90 && h.south >= -90 && h.east - h.west <= 360 + 1e-9);
}

// A header written back reads again with the same rows and columns, when its numbers survive
// their text forms.
void header_round_trip(const CellHead& h) {
  const double box[4] = {h.west, h.south, h.east, h.north};
  if (grass_put_cellhd("copy", "PERMANENT", h.proj, h.zone, box, h.ew_res, h.ns_res, h.format, h.compressed) != 1)
    return;
  CellHead back;
  const bool read = grass_get_cellhd("copy", "PERMANENT", &back) == 1;
  const double scale = std::max({1.0, std::fabs(h.north), std::fabs(h.south), std::fabs(h.east), std::fabs(h.west)});
  const bool plain = h.north - h.south > 1e-3 && h.east - h.west > 1e-3 && h.ns_res > 1e-6 && h.ew_res > 1e-6 &&
                     scale < 1e7 && (h.proj != kGrassLatLon || h.east - h.west < 359);
  if (plain) check(read);
  if (!read) return;
  check_header(back);
  check(back.rows == h.rows && back.cols == h.cols && back.format == h.format && back.compressed == h.compressed);
  check(back.proj == h.proj && back.zone == h.zone);
}

std::vector<int32_t> categories_of(const ColorTable& t) {
  std::vector<int32_t> cats = {0, 1, -1, 2, 255, 256, INT32_MAX, INT32_MIN, INT32_MIN + 1, 1000, -1000};
  for (int64_t c : {int64_t{t.min} - 1, int64_t{t.min}, int64_t{t.min} + 1, int64_t{t.max} - 1, int64_t{t.max},
                    int64_t{t.max} + 1})
    if (c >= INT32_MIN && c <= INT32_MAX) cats.push_back(static_cast<int32_t>(c));
  return cats;
}

// The colours of a window of the table's categories written as a table and read again.
void colour_round_trip(ColorTable& t, bool old) {
  if (t.max < t.min) return;
  const int64_t lo = t.min, hi = std::min<int64_t>(t.max, lo + 255);
  const size_t n = static_cast<size_t>(hi - lo + 1);
  std::vector<int32_t> cats(n);
  for (size_t i = 0; i < n; ++i) cats[i] = static_cast<int32_t>(lo + static_cast<int64_t>(i));
  std::vector<uint8_t> r(n), g(n), b(n), set(n);
  grass_lookup_colors(cats.data(), r.data(), g.data(), b.data(), set.data(), n, &t);
  // A batch looks up what each category alone does.
  for (size_t i = 0; i < n; ++i) {
    uint8_t r1, g1, b1, s1;
    grass_lookup_colors(&cats[i], &r1, &g1, &b1, &s1, 1, &t);
    check(r1 == r[i] && g1 == g[i] && b1 == b[i] && s1 == set[i]);
  }
  // The entry of category c at index c - lo + 1.
  RgbTable rgb;
  rgb.red.assign(1, 0);
  rgb.green.assign(1, 0);
  rgb.blue.assign(1, 0);
  rgb.red.insert(rgb.red.end(), r.begin(), r.end());
  rgb.green.insert(rgb.green.end(), g.begin(), g.end());
  rgb.blue.insert(rgb.blue.end(), b.begin(), b.end());
  if (old) setenv("FORCE_GRASS3_COLORS", "", 1);
  const int32_t written = grass_write_colors("copy", "PERMANENT", &rgb, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
  unsetenv("FORCE_GRASS3_COLORS");
  check(written == 1);
  ColorTable back;
  check(grass_read_colors("copy", "PERMANENT", &back) == 1);
  std::vector<uint8_t> r2(n), g2(n), b2(n), set2(n);
  grass_lookup_colors(cats.data(), r2.data(), g2.data(), b2.data(), set2.data(), n, &back);
  for (size_t i = 0; i < n; ++i) {
    // With the first category 0 the written table begins at 1, category 0 taking its colour.
    check(r2[i] == r[i] && g2[i] == g[i] && b2[i] == b[i]);
  }
}

void exercise(const std::string& dir, const std::vector<std::string_view>& parts, bool old) {
  const std::string loc = dir + "/loc", mapset = loc + "/PERMANENT";
  ::mkdir(loc.c_str(), 0777);
  for (const char* d :
       {"", "/cell", "/fcell", "/cellhd", "/colr", "/colr2", "/colr2/PERMANENT", "/cell_misc", "/cell_misc/m"})
    ::mkdir((mapset + d).c_str(), 0777);
  const char* files[6] = {"/cellhd/m", "/colr/m", "/cellhd/r", "/cell_misc/m/range", "/colr2/PERMANENT/m",
                          "/cell_misc/m/f_format"};
  for (size_t i = 0; i < parts.size() && i < 6; ++i) fuzz::put_or_special(mapset + files[i], parts[i]);
  fuzz::put(mapset + "/cell/m", "\xfb\xff\xfb cells");
  fuzz::put(mapset + "/fcell/m", "\xfb\xff\xfb cells");
  fuzz::put(mapset + "/cell/r", "");
  grass_state.location = loc;

  CellHead h;
  if (grass_cellhd_of_path((mapset + "/cell/m").c_str(), &h) == 1) {
    check(grass_state.location == loc);
    check_header(h);
    header_round_trip(h);
  }

  Reclass rc;
  const int32_t type = grass_get_reclass("r", "PERMANENT", &rc);
  check(type >= -1 && type <= 1);
  if (type == 1) {
    check(!rc.name.empty() && rc.name.size() <= kGrassNameMax && rc.mapset.size() <= kGrassNameMax);
    check(rc.name.find('/') == std::string::npos && rc.mapset.find('/') == std::string::npos);
    check(rc.num == static_cast<int32_t>(rc.table.size()) && int64_t{rc.max} == int64_t{rc.min} + rc.num - 1);
  }

  ColorTable t;
  const int32_t colours = grass_read_colors("m", "PERMANENT", &t);
  check(colours >= -1 && colours <= 1);
  if (colours == 1) {
    const std::vector<int32_t> cats = categories_of(t);
    std::vector<uint8_t> r(cats.size()), g(cats.size()), b(cats.size()), set(cats.size());
    grass_lookup_colors(cats.data(), r.data(), g.data(), b.data(), set.data(), cats.size(), &t);
    for (size_t i = 0; i < cats.size(); ++i) check(set[i] || (r[i] == 255 && g[i] == 255 && b[i] == 255));
    std::string text;
    grass_write_new_colors(t, text);
    colour_round_trip(t, old);
  }

  CellRange range;
  if (grass_read_range("m", "PERMANENT", &range) == 1) {
    check(range.nmin <= range.nmax && range.nmax <= 0);
    check(range.pmin <= range.pmax && range.pmin >= 0);
  }

  for (const char* map : {"/cell/m", "/cell/r"}) {
    const std::string path = mapset + map;
    std::string method;
    int32_t bits = 0, rows = 0, cols = 0;
    ImageTransform tr;
    const int32_t c = grass_compression(path.c_str(), method);
    check(c >= -1 && c <= 1 && (c == 1) == !method.empty());
    check(grass_has_colormap(path.c_str()) >= -1);
    if (grass_depth(path.c_str(), &bits) == 1) check(bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64);
    if (grass_size(path.c_str(), &rows, &cols) == 1) check(rows >= 1 && cols >= 1);
    if (grass_transform(path.c_str(), &tr) == 1) check(tr.a > 0 && tr.e < 0 && finite(tr.c) && finite(tr.f));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch();
  fuzz::clear(dir);
  const auto parts = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 6);
  const bool old = size > 0 && (data[size - 1] & 1);
  fuzz::guarded([&] { exercise(dir, parts, old); });
  return 0;
}
