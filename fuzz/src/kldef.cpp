// Fuzz target: Kelvarn database definitions, tiling-scheme files and qualified table names.
// Input: three parts separated by "\n--\n": the definition file of the database "fz"; a
// scheme file (tiles.ts), opened and asked for its tile boxes, locations and the tiles that
// boxes overlap; qualified table names, one a line, parsed, split and built again. A fixed
// database "good" with one library and a table stands beside "fz" for the names to find.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "kllib/kldef.h"
#include "mobase/mem.h"
#include "tiling/scheme.h"
#include "wrksys/wrkparse.h"

namespace {

constexpr int32_t kMaxTiles = 64;
constexpr size_t kMaxNames = 32;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Home {
  std::string zemhome, location;
};

// The installation tree, made once: definitions under zemhome/kelvarn, and the library "lib"
// of the database "good" with a table ROADS in sub-directory 1.
const Home& home() {
  static Home h = [] {
    Home made;
    const std::string& s = fuzz::scratch();
    made.zemhome = s + "/zemhome";
    made.location = s + "/gooddb";
    for (const std::string& d : {made.zemhome, made.zemhome + "/kelvarn", made.location, made.location + "/lib",
                                 made.location + "/lib/qirotabs", made.location + "/lib/qirotabs/1",
                                 made.location + "/lib/qirotabs/1/qiro"})
      ::mkdir(d.c_str(), 0755);
    fuzz::put(made.zemhome + "/kelvarn/good", "LOCATION " + made.location + "\nNODE n1\nDATABASE# 3\n");
    ::setenv("ZEMHOME", made.zemhome.c_str(), 1);
    wrk_add_library("good", "lib");
    return made;
  }();
  return h;
}

// A path that stays where it was joined: no ".." part.
bool contained(const std::string& path, const std::string& root) {
  return path.compare(0, root.size(), root) == 0 && path.find("/../") == std::string::npos &&
         (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
}

void definition(std::string_view text) {
  const Home& h = home();
  fuzz::put(h.zemhome + "/kelvarn/fz", text);
  const KlDbRec* rec = kl_read_dbdef("fz", h.zemhome.c_str());
  if (rec) {
    check(rec->location[0] != '\0' && rec->node[0] != '\0' && rec->number != 0);
    check(std::memchr(rec->location, '\0', sizeof rec->location) != nullptr);
    check(std::memchr(rec->node, '\0', sizeof rec->node) != nullptr);
    check(std::memchr(rec->name, '\0', sizeof rec->name) != nullptr);
    check(rec->charset == kKlExtended || rec->charset == kKlPosix);
  }
  std::string path;
  const int32_t st = kl_library_path("fz.lib", path);
  check((st == 0) == (rec != nullptr));
}

void scheme(std::string_view bytes) {
  const std::string path = fuzz::scratch() + "/tiles.ts";
  fuzz::put(path, bytes);
  TilingScheme* s = Tiling_Open(path.c_str());
  check((s != nullptr) == (Tiling_OpenError() == 0));
  if (!s) return;
  double e[4];
  Tiling_Extent(s, e);
  check(e[0] <= e[2] && e[1] <= e[3]);
  check(Tiling_Information(s, 1) == s->tiles && Tiling_Information(s, 2) == s->level);
  char text[256];
  for (int32_t t = 0; t <= s->tiles + 1 && t <= kMaxTiles; ++t) {
    double box[4];
    const int32_t r = Tiling_TileBox(s, t, box);
    check(r == ((t >= 1 && t <= s->tiles) ? 0 : 6));
    const int32_t l = Tiling_TileLocation(s, t, text, (t % 3 == 0) ? 8 : static_cast<int32_t>(sizeof text));
    check(l == 0 || l == 6 || l == 7);
    if (l == 0) check(std::strlen(text) < sizeof text);
  }
  // Boxes: the extent, its centre, a quarter, and one beside it.
  const double cx = e[0] / 2 + e[2] / 2, cy = e[1] / 2 + e[3] / 2;
  const double boxes[][4] = {{e[0], e[1], e[2], e[3]},
                             {cx, cy, cx, cy},
                             {e[0], e[1], cx, cy},
                             {e[2] + 1, e[3] + 1, e[2] + 2, e[3] + 2}};
  for (const auto& b : boxes) {
    const int32_t r = Tiling_OverlapBox(s, b);
    if (r > 0) {
      int32_t n = 0;
      for (BITNXT(r, 1, n); n != 0; BITNXT(r, n + 1, n)) check(n >= 1 && n <= s->tiles);
      BITCLS(r);
    } else {
      check(r >= -s->tiles);
    }
  }
  Tiling_Close(s);
}

void names(std::string_view text) {
  const Home& h = home();
  size_t count = 0;
  for (size_t at = 0; at <= text.size() && count < kMaxNames; ++count) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string name(text.substr(at, end - at));
    at = end + 1;
    WrkTable t;
    if (wrk_parse_table(name.c_str(), t) == 0) {
      check(!t.table.empty() && !t.dir.empty());
      // A name found in the database "good" stays inside its location.
      if (t.database == "GOOD") check(contained(t.dir, h.location + "/"));
      std::string again;
      check(wrk_qualify_table(t.database.c_str(), t.library.c_str(), t.dir.c_str(), t.owner.c_str(),
                              t.table.c_str(), again) == 0);
    } else {
      check(t.dir.empty() && t.table.empty() && t.database.empty());
    }
    WrkTable split;
    if (wrk_split_table(name.c_str(), split) == 0) check(!split.table.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::vector<std::string_view> p = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  fuzz::guarded([&] {
    if (!p.empty()) definition(p[0]);
    if (p.size() > 1) scheme(p[1]);
    if (p.size() > 2) names(p[2]);
  });
  return 0;
}
