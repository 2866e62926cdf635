// GRASS reclass descriptions: the header naming the map that a map renumbers, and the table of
// new categories that follows it.
#include <cstdio>
#include <string>

#include "bil_internal.h"
#include "grass_internal.h"
#include "raster_file.h"
#include "rasterfmt/grass.h"

using grassimpl::Line;

namespace {

constexpr size_t kFirstLine = 127;
constexpr size_t kTableLine = 1023;

}  // namespace

// Returns 0 when the file is empty or its first line lacks the mark, -1 when the labels are bad
// and 1 otherwise. On 1 the stream stands just after the label lines, where grass_reclass_table
// must start, so nothing may be read in between.
int32_t grass_reclass_header(std::FILE* f, Reclass* r) {
  r->name.clear();
  r->mapset.clear();
  std::string first;
  if (grassimpl::next_line(f, first, kFirstLine) == Line::kEnd || !grassimpl::reclass_mark(first)) return 0;
  if (!grassimpl::reclass_labels(f, r->name, r->mapset)) return -1;
  return r->name.empty() || r->mapset.empty() ? -1 : 1;
}

// The entry at index i is the new category of old category min + i. The lines "#5", "1", "1", "3"
// give min 5, num 3, max 7 and a table of 1, 1, 3; without the "#" line min stays 0.
int32_t grass_reclass_table(std::FILE* f, Reclass* r) {
  r->num = 0;
  r->min = 0;
  r->table.clear();
  std::string line;
  bool first = true;
  for (Line got; (got = grassimpl::next_line(f, line, kTableLine)) != Line::kEnd; first = false) {
    if (got == Line::kTooLong) return -1;
    // Only the first line may give the first old category, as "#" and a number.
    int64_t v = 0;
    if (first && !line.empty() && line[0] == '#') {
      const auto after = bilimpl::words(std::string_view(line).substr(1), 1);
      if (!after.empty() && grassimpl::whole_int64(after[0], v)) {
        if (!grassimpl::in_int32(v)) return -1;
        r->min = static_cast<int32_t>(v);
        continue;
      }
    }
    // A blank line, a second "#" line or a "#" without a number ends up here and fails the whole
    // table, since none of them starts with a whole number.
    const auto words = bilimpl::words(line, 1);
    if (words.empty() || !grassimpl::whole_int64(words[0], v) || !grassimpl::in_int32(v)) return -1;
    // The last old category must stay a category.
    if (static_cast<int64_t>(r->table.size()) >= kGrassMaxReclass ||
        static_cast<int64_t>(r->min) + static_cast<int64_t>(r->table.size()) > INT32_MAX)
      return -1;
    r->table.push_back(static_cast<int32_t>(v));
  }
  r->num = static_cast<int32_t>(r->table.size());
  r->max = r->min + r->num - 1;
  return 1;
}

int32_t grass_get_reclass(const char* name, const char* mapset, Reclass* r) {
  r->type = 0;
  const RasterText f = raster_open_text(grassimpl::map_path("cellhd", name, mapset).c_str(), kGrassSupportBytes);
  if (!f) {
    r->type = -1;
    return -1;
  }
  r->type = grass_reclass_header(f.get(), r);
  if (r->type <= 0) return r->type;
  if (grass_reclass_table(f.get(), r) != 1) {
    grassimpl::inform(std::string("Illegal reclass format in cell header for [") + (name ? name : "") + " in " +
                      (mapset ? mapset : "") + "]");
    return -1;
  }
  return 1;
}

void grass_free_reclass(Reclass* r) {
  // The swap hands the storage to a temporary that releases it at once; clear could keep the
  // capacity.
  if (r->type == 1 && r->num > 0) GVector<int32_t>().swap(r->table);
  r->num = 0;
}
