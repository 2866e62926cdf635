// GRASS range files: the smallest and largest negative and positive categories of a map.
#include <string>

#include "bil_internal.h"
#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

namespace {

constexpr size_t kRangeLine = 199;

void widen(int32_t& low, int32_t& high, int32_t v) {
  if (low == 0 || v < low) low = v;
  if (high == 0 || v > high) high = v;
}

}  // namespace

int32_t grass_read_range(const char* name, const char* mapset, CellRange* range) {
  *range = CellRange{};
  const std::string path = grassimpl::map_path("cell_misc", (std::string(name ? name : "") + "/range").c_str(), mapset);
  if (path.empty() || !raster_file_exists(path.c_str())) return 0;
  const RasterText f = raster_open_text(path.c_str(), kGrassSmallFileBytes);
  if (!f) return -1;
  std::string line;
  if (grassimpl::next_line(f.get(), line, kRangeLine) == grassimpl::Line::kEnd) return -1;
  // Up to four whole numbers; the first word that is none ends them.
  int32_t v[4];
  int n = 0;
  for (std::string_view w : bilimpl::words(line, 4)) {
    if (!grassimpl::whole_int32(w, v[n])) break;
    ++n;
  }
  if (n == 0) return -1;
  for (int k = n - 1; k >= 0; --k) {
    if (v[k] < 0) widen(range->nmin, range->nmax, v[k]);
    if (v[k] > 0) widen(range->pmin, range->pmax, v[k]);
  }
  return 1;
}
