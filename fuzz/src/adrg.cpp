// Fuzz target: the ISO 8211 description files of ADRG images: the general information file
// (read for an image and for an overview), the transmittal header file (for a .CPH file) and the
// source graphic file (for a legend); the general information, tile index maps, size and
// transform answers and the zone, and a walk over the records of each file.
// Input: ABCDEF01.GEN, "\n--\n", TRANSH01.THF, "\n--\n", ABCDEF01/ABCDEF01.SOU.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/adrg.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every record skipped moves on: a file of n bytes holds at most n / 24 records.
void walk(const std::string& path, size_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  size_t records = 0;
  while (iso8211_skip_record(f) == 0) {
    ++records;
    check(records <= bytes / 24);
  }
  std::rewind(f);
  std::string area;
  while (iso8211_read_field_area(f, area)) check(area.size() < 100000);
  std::fclose(f);
}

void exercise(const std::string& dir, const std::vector<std::string_view>& parts) {
  ::mkdir((dir + "/ABCDEF01").c_str(), 0777);
  const std::string files[3] = {dir + "/ABCDEF01.GEN", dir + "/TRANSH01.THF", dir + "/ABCDEF01/ABCDEF01.SOU"};
  for (size_t i = 0; i < parts.size() && i < 3; ++i) {
    fuzz::put(files[i], parts[i]);
    walk(files[i], parts[i].size());
  }
  for (const char* f : {"/ABCDEF01.IMG", "/ABCDEF01.OVR", "/TESTPA01.CPH", "/ABCDEF01/ABCDEF01.L01"})
    fuzz::put(dir + f, "");

  for (const char* f : {"/ABCDEF01.IMG", "/ABCDEF01.OVR", "/TESTPA01.CPH", "/ABCDEF01/ABCDEF01.L01"}) {
    const std::string path = dir + f;
    const int32_t kind = adrg_identify(path.c_str());
    check(kind >= 1 && kind <= 4);
    AdrgGeneral g;
    const int32_t got = adrg_read_general(path.c_str(), &g);
    int32_t rows = 0, cols = 0;
    const int32_t size = adrg_size(path.c_str(), &rows, &cols);
    check(size == got);
    ImageTransform t;
    const int32_t transform = adrg_transform(path.c_str(), &t);
    if (got != 1) {
      check(transform == -1);
      continue;
    }
    check(g.rows >= 1 && g.rows <= kAdrgMaxTiles && g.cols >= 1 && g.cols <= kAdrgMaxTiles);
    check(rows == 128 * g.rows && cols == 128 * g.cols);
    if (kind == kAdrgCph || kind == kAdrgLegend) {
      check(transform == -1 && g.x0 == kAdrgNoCorner && g.y1 == kAdrgNoCorner);
    } else {
      check(transform == 1 && std::isfinite(t.a) && std::isfinite(t.e) && t.a > 0 && t.e < 0);
      check(std::isfinite(t.c) && std::isfinite(t.f));
      double lat = 0;
      int32_t flag = -1;
      check(adrg_zone_latitude(&lat, &flag) == 0 && (flag == 0 || flag == 1) && std::fabs(lat) <= 1.6);
    }
    std::vector<int32_t> map(static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols), -1);
    const int32_t m = adrg_read_tile_map(path.c_str(), map.data(), g.rows, g.cols);
    check(m == 1 || m == -1);
    if (kind == kAdrgCph) check(m == -1);
    if (m == 1)
      for (int32_t v : map) check(v >= 0 && v <= 99999);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch();
  fuzz::clear(dir);
  const auto parts = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  fuzz::guarded([&] { exercise(dir, parts); });
  return 0;
}
