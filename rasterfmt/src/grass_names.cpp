// GRASS names and paths: the current location, map paths split and joined, the identification
// probe of location:mapset:name, and the line and number helpers of the support-file readers.
#include <charconv>
#include <cstring>
#include <string>

#include "grass_internal.h"
#include "mobase/dirs.h"
#include "mobase/env.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/textfn.h"
#include "rasterfmt/grass.h"

// Turns GRASS map names into file paths and back, and supplies the number parsing that the
// support-file readers share. Paths have the shape location/mapset/element/name: grass_join_path
// builds them from the location held in grass_state, while grass_split_name takes a cell path
// apart without touching that state. grass_probe does not use the state either; it derives the
// location from the identifier it is given.
GrassState grass_state;

namespace {

constexpr int32_t kPathCapacity = 4096;
constexpr int32_t kUserName = 0;  // anameC: a user's name as a full path

// dir joined with name by the base library's joiner; empty when it does not fit.
std::string join(const std::string& dir, const std::string& name) {
  char out[kPathCapacity];
  return ejoinC(dir.c_str(), name.c_str(), out, kPathCapacity) == 0 ? std::string(out) : std::string();
}

}  // namespace

namespace grassimpl {

// from_chars takes a minus sign but no plus, so one leading plus is dropped first. The end check
// refuses trailing text: for "12a" parsing stops at the a and the result is false, though value
// already holds 12, so read value only after true.
bool whole_int64(std::string_view word, int64_t& value) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty() || word[0] == '+') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

bool whole_int32(std::string_view word, int32_t& value) {
  int64_t v = 0;
  if (!whole_int64(word, v) || !in_int32(v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

void inform(const std::string& text) { informC(text.c_str(), -1); }

std::string map_path(const char* element, const char* name, const char* mapset) {
  std::string path;
  grass_join_path(element, name, mapset, path);
  return path;
}

}  // namespace grassimpl

int32_t grass_split_name(const char* path, std::string& location, std::string& name, std::string& mapset) {
  location.clear();
  name.clear();
  mapset.clear();
  const std::string p = path ? path : "";
  const size_t last = p.rfind('/');
  if (last == std::string::npos || last + 1 == p.size()) return -1;
  std::string head = p.substr(0, last);
  constexpr std::string_view kCell = "/cell";
  // At least one character must precede "/cell". For "/gis/spear/PERMANENT/cell/elev" head shrinks
  // to "/gis/spear/PERMANENT", which then splits into location "/gis/spear" and mapset
  // "PERMANENT".
  if (head.size() <= kCell.size() || head.compare(head.size() - kCell.size(), kCell.size(), kCell) != 0) return -1;
  head.resize(head.size() - kCell.size());
  const size_t m = head.rfind('/');
  if (m == std::string::npos || m == 0 || m + 1 == head.size()) return -1;
  location = head.substr(0, m);
  mapset = head.substr(m + 1);
  name = p.substr(last + 1);
  return 0;
}

void grass_join_path(const char* element, const char* name, const char* mapset, std::string& path) {
  path = join(join(join(grass_state.location, mapset ? mapset : ""), element ? element : ""), name ? name : "");
}

int32_t grass_probe(const char* name, std::string& found) {
  found.clear();
  char text[kPathCapacity];
  // The length test leaves room for the terminator that strcpy adds.
  if (!name || std::strlen(name) >= sizeof text) return -1;
  std::strcpy(text, name);
  if (sub_env(text, kPathCapacity) != 0) return -1;
  const std::string n = text;
  // Split from the right, so the location may itself contain colons: "a:b:PERMANENT:elev" gives
  // location "a:b", mapset "PERMANENT" and map "elev". A colon at position 0 is refused before
  // second - 1 could wrap round.
  const size_t second = n.rfind(':');
  if (second == std::string::npos || second == 0) return -1;
  const size_t first = n.rfind(':', second - 1);
  if (first == std::string::npos) return -1;
  const std::string location = n.substr(0, first), mapset = n.substr(first + 1, second - first - 1),
                    map = n.substr(second + 1);
  if (location.empty() || mapset.empty() || map.empty()) return -1;
  std::string base;
  const char* gisdbase = VELK_getenv("GISDBASE");
  if (gisdbase && *gisdbase) {
    base = join(gisdbase, location);
  } else {
    char full[kPathCapacity];
    anameC(location.c_str(), full, kPathCapacity, kUserName);
    base = full;
  }
  if (base.empty()) return -1;
  const std::string cell = join(join(join(base, mapset), "cell"), map);
  if (cell.empty() || !raster_file_exists(cell.c_str())) return -1;
  found = cell;
  return 1;
}
