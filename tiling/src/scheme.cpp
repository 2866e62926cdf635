// Tiling schemes: the scheme file, the regular scheme, and tile boxes, locations and overlaps.
#include "tiling/scheme.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "mobase/intr.h"
#include "mobase/maplib.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/swap.h"
#include "mobase/temps.h"
#include "mobase/vfile.h"

namespace {

// The last Tiling_Open's error.
int32_t tilerr = 0;

// Four doubles fill eight words; the level and the node count take one each.
constexpr int32_t kHeadWords = 10;

[[noreturn]] void fatal(const char* routine, const char* text) {
  MESRTN(Fstr(routine));
  FATAL(Fstr(text), -1);
}

bool good_extent(const double* e) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(e[i])) return false;
  // Equal bounds pass: an extent of zero width or height is accepted, only an inverted one is
  // refused.
  return e[0] <= e[2] && e[1] <= e[3];
}

// The header words: the extent, the level and the node count, big-endian.
void pack_header(const double* extent, int32_t level, int32_t nodes, int32_t* words) {
  // The byte order is changed in place, so the work is done on copies and the caller's extent
  // stays as it is.
  double e[4] = {extent[0], extent[1], extent[2], extent[3]};
  int32_t n[2] = {level, nodes};
  SWD8NB(e, 4);
  SWI4NB(n, 2);
  std::memcpy(words, e, sizeof e);
  std::memcpy(words + 8, n, sizeof n);
}

void unpack_header(const int32_t* words, double* extent, int32_t& level, int32_t& nodes) {
  int32_t n[2];
  std::memcpy(extent, words, 4 * sizeof(double));
  std::memcpy(n, words + 8, sizeof n);
  SWD8BN(extent, 4);
  SWI4BN(n, 2);
  level = n[0];
  nodes = n[1];
}

// A tile's name record: its characters padded with blanks to whole words.
std::vector<int32_t> name_record(const std::string& name) {
  // The length is rounded up to whole words: "tile_1" has 6 characters, (6 + 3) / 4 = 2 words, so
  // two blanks follow it. Tiling_TileLocation strips them again.
  std::vector<int32_t> words((name.size() + 3) / 4);
  std::vector<char> bytes(words.size() * 4, ' ');
  std::memcpy(bytes.data(), name.data(), name.size());
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

// Box comparison: 0 the first box contains the second; 1 they overlap (touching edges count);
// 2 they are apart.
int32_t compare(const double* a, const double* b) {
  // The comparisons are strict, so boxes that share just an edge or a corner are not apart.
  if (b[0] > a[2] || b[2] < a[0] || b[1] > a[3] || b[3] < a[1]) return 2;
  if (a[0] <= b[0] && a[1] <= b[1] && a[2] >= b[2] && a[3] >= b[3]) return 0;
  return 1;
}

// The bounds along axis a of the cells start .. end (cells counted from the minimum): below
// the maximum by the cell size added (cells - start) and (cells - end) times; a range from the
// first cell ends on the extent's minimum exactly.
void bounds(const TilingScheme* s, int32_t a, int32_t start, int32_t end, double* box) {
  const int32_t c = s->cells[a];
  // Both edges are measured down from the maximum through the same table, so the end of one tile
  // and the start of the next are the same number. With 4 cells on 0 to 8, cells 1 to 2 run from 8
  // - 6 = 2 to 8 - 4 = 4. The first cell takes the minimum itself, because the summed cell sizes
  // may miss the full width by rounding.
  box[a] = start == 0 ? s->extent[a] : s->extent[a + 2] - s->steps[a][static_cast<size_t>(c - start)];
  box[a + 2] = s->extent[a + 2] - s->steps[a][static_cast<size_t>(c - end)];
}

struct Overlap {
  const TilingScheme* s;
  const double* box;
  int32_t set = 0;  // the tiles found, made on first use
};

// Searches node k over the cells lo .. hi per axis, split along `axis`: the tile holding the
// box (> 0), else 0 with the overlapped tiles added to the set.
int32_t search(Overlap& q, int32_t k, const int32_t* lo, const int32_t* hi, int32_t axis) {
  const TilingScheme* s = q.s;
  double node[4];
  bounds(s, 0, lo[0], hi[0], node);
  bounds(s, 1, lo[1], hi[1], node);
  const int32_t c = compare(node, q.box);
  // Nothing below a node that is apart from the box can touch it, so the whole subtree is skipped.
  if (c == 2) return 0;
  const int32_t rec = s->rec_of_node[static_cast<size_t>(k)];
  // A node with a name record is a tile, and the search goes no deeper there. The record number is
  // the tile number plus 2.
  if (rec > 0) {
    const int32_t tile = rec - 2;
    // A positive result ends the search: each caller up the recursion returns it at once.
    if (c == 0) return tile;
    if (q.set == 0) {
      int32_t st = 0;
      BITCRE(q.set, st);
      if (st != 0) q.set = 0;
    }
    if (q.set > 0) BITSET(q.set, tile, 1);
    return 0;
  }
  // The range can be halved whenever the node has children: load() keeps node numbers below
  // 2^(level + 1), so a node at the deepest level, down to single cells, has none.
  const int32_t middle = (lo[axis] + hi[axis]) / 2;
  const int32_t other = 1 - axis;
  // Numbers above the node count have no entry in rec_of_node. This test keeps the index in range
  // and ends the recursion.
  if (2 * k <= s->nodes) {
    int32_t l[2] = {lo[0], lo[1]}, h[2] = {hi[0], hi[1]};
    // Node 2k is the half toward the larger coordinate, so it takes the cells from the middle up;
    // 2k + 1 below takes the rest.
    l[axis] = middle;
    if (const int32_t t = search(q, 2 * k, l, h, other); t > 0) return t;
  }
  if (2 * k + 1 <= s->nodes) {
    int32_t l[2] = {lo[0], lo[1]}, h[2] = {hi[0], hi[1]};
    h[axis] = middle;
    if (const int32_t t = search(q, 2 * k + 1, l, h, other); t > 0) return t;
  }
  return 0;
}

// Loads the scheme file into s: the last-open error.
int32_t load(const char* path, TilingScheme& s) {
  s.unit = VopenC(path, 0, 1);
  if (s.unit < 1) return 2;
  if (VheadrC(s.unit) != kTilingMagic) return 3;
  int32_t head[kHeadWords];
  if (VheadrC(s.unit, head, kHeadWords) != kHeadWords) return 4;
  unpack_header(head, s.extent, s.level, s.nodes);
  // The level is tested before it is used as a shift count. A tree of level 2 may have nodes up to
  // 7, as 2 << 2 is 8.
  if (s.level < 0 || s.level > kTilingMaxLevel || s.nodes < 1 || s.nodes > kTilingMaxNodes ||
      s.nodes >= (int32_t{2} << s.level) || !good_extent(s.extent))
    return 4;
  // The axis is not stored in the header but derived from the extent. Tiling_Adaptive applies the
  // same rule, a square counting as x; if the two differed, its tiles would be read back in the
  // wrong places.
  s.axis = s.extent[2] - s.extent[0] >= s.extent[3] - s.extent[1] ? 0 : 1;
  const int32_t set = bitrdrC(s.unit, 1);
  if (set < 0) return 4;
  // Names start at record 3, so the record count less 2 is the number of tiles.
  s.tiles = VnrecC(s.unit) - 2;
  // From here on failures are kept in result instead of returned, so that the bit set is closed at
  // the end.
  int32_t result = 0;
  try {
    s.rec_of_node.assign(static_cast<size_t>(s.nodes) + 1, 0);
    // Entry 0 is a filler that lets tile t sit at index t; the size is therefore the number of the
    // next tile.
    s.node_of_tile.assign(1, 0);
    int32_t n = 0;
    // Bits come in increasing order, which is what numbers the tiles by increasing node number.
    for (BITNXT(set, 1, n); n != 0; BITNXT(set, n + 1, n)) {
      // Every set bit names a node of the tree and has its name record.
      if (n > s.nodes || static_cast<int32_t>(s.node_of_tile.size()) > s.tiles) {
        result = 4;
        break;
      }
      s.rec_of_node[static_cast<size_t>(n)] = static_cast<int32_t>(s.node_of_tile.size()) + 2;
      s.node_of_tile.push_back(n);
    }
    // Too few set bits are refused as well: a name record would be left without a node.
    if (result == 0 && static_cast<int32_t>(s.node_of_tile.size()) - 1 != s.tiles) result = 4;
    if (result == 0) {
      // The root axis is split first and gets the extra halving of an odd level: level 3 gives 4
      // cells along it and 2 along the other.
      const int32_t per_axis[2] = {int32_t{1} << ((s.level + 1) / 2), int32_t{1} << (s.level / 2)};
      for (int32_t a = 0; a < 2; ++a) {
        const int32_t c = per_axis[a == s.axis ? 0 : 1];
        s.cells[a] = c;
        s.cell_size[a] = (s.extent[a + 2] - s.extent[a]) / c;
        std::vector<double>& steps = s.steps[a];
        steps.assign(static_cast<size_t>(c) + 1, 0.0);
        double sum = 0;
        for (int32_t i = 1; i <= c; ++i) steps[static_cast<size_t>(i)] = sum += s.cell_size[a];
      }
    }
  } catch (const std::bad_alloc&) {
    result = 5;
  }
  BITCLS(set);
  return result;
}

}  // namespace

int32_t Tiling_OpenError() { return tilerr; }

int32_t tiling_write_scheme(const char* path, const double* extent, int32_t level, int32_t nodes, int32_t bits,
                            int32_t tiles) {
  const std::string place(path ? path : "");
  if (place.empty()) return 1;
  // Written whole under a temporary name beside its place, then moved there.
  const std::string temp = BASE_TempName(edir_of(place), efile_of(place), "tmp");
  BASE_TempAdd(temp);
  const int32_t unit = VcreatC(temp.c_str(), kTilingMagic);
  bool ok = unit >= 1;
  if (ok) {
    int32_t head[kHeadWords];
    pack_header(extent, level, nodes, head);
    ok = VheadwC(unit, head, kHeadWords) == 0 && bitwtrC(unit, 1, bits) == 0;
    char name[32];
    for (int32_t t = 1; ok && t <= tiles; ++t) {
      std::snprintf(name, sizeof name, "tile_%d", t);
      const std::vector<int32_t> rec = name_record(name);
      ok = VwritrC(unit, t + 2, rec.data(), static_cast<int32_t>(rec.size())) == 0;
    }
    // The close comes first in the expression so that it runs even after a failed write; its own
    // failure also counts.
    ok = VcloseC(unit) == 0 && ok;
  }
  // Renaming within one directory replaces the old scheme in a single step, and a failure before
  // this point leaves that scheme untouched.
  ok = ok && std::rename(temp.c_str(), place.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  BASE_TempDrop(temp);
  return ok ? 0 : 1;
}

int32_t Tiling_Default(const char* path, const char* location, const double* extent, int32_t level) {
  if (!location || std::string_view(location).find_first_not_of(' ') == std::string_view::npos)
    fatal("Tiling_Default", "Blank location.");
  if (!extent || !good_extent(extent)) fatal("Tiling_Default", "Empty Extent.");
  if (level < 0 || level > kTilingMaxLevel) fatal("Tiling_Default", "Illegal level.");
  const int32_t n = int32_t{1} << level;
  int32_t bits = 0, st = 0;
  BITCRE(bits, st);
  if (st != 0) return 1;
  // The nodes of the deepest level are n to 2n - 1: level 2 marks nodes 4 to 7.
  for (int32_t k = n; k <= 2 * n - 1; ++k) BITSET(bits, k, 1);
  // The highest bit is read back, and the file is written only if it is there.
  const int32_t result = BITMAX(bits) == 2 * n - 1 ? tiling_write_scheme(path, extent, level, 2 * n - 1, bits, n) : 1;
  BITCLS(bits);
  return result;
}

TilingScheme* Tiling_Open(const char* path) {
  // The pointer frees the scheme on a failed load, but the struct does not close its record file;
  // that is done separately below.
  std::unique_ptr<TilingScheme> s;
  try {
    s = std::make_unique<TilingScheme>();
  } catch (const std::bad_alloc&) {
    tilerr = 5;
    return nullptr;
  }
  tilerr = path ? load(path, *s) : 2;
  if (tilerr != 0) {
    if (s->unit >= 1) VcloseC(s->unit);
    return nullptr;
  }
  const std::string p(path);
  const size_t slash = p.rfind('/');
  // "a/b/tiles.ts" gives "a/b", "/tiles.ts" gives "/", and a bare file name gives an empty
  // directory.
  s->dir = slash == std::string::npos ? std::string() : (slash == 0 ? std::string("/") : p.substr(0, slash));
  return s.release();
}

void Tiling_Extent(const TilingScheme* s, double* extent) { std::memcpy(extent, s->extent, sizeof s->extent); }

int32_t Tiling_Information(const TilingScheme* s, int32_t code) {
  if (code == 1) return s->tiles;
  if (code == 2) return s->level;
  MESRTN(Fstr("Tiling_Information"));
  MESINT(code);
  FATAL(Fstr("Illegal information code %1%."), -1);
}

int32_t Tiling_TileBox(const TilingScheme* s, int32_t t, double* box) {
  if (t < 1 || t > s->tiles) return 6;
  const int32_t k = s->node_of_tile[static_cast<size_t>(t)];
  const int32_t depth = std::bit_width(static_cast<uint32_t>(k)) - 1;
  // The path from the root, first split first: the splits along the root axis give the index
  // i, the others j (0 at the larger coordinate).
  int32_t index[2] = {0, 0}, splits[2] = {0, 0};
  // The bits below the leading one spell the path. Node 5 is binary 101: first 0, the upper half
  // along the root axis, then 1, the lower half along the other.
  for (int32_t b = depth - 1, step = 0; b >= 0; --b, ++step) {
    const int32_t which = step % 2;
    index[which] = index[which] * 2 + ((k >> b) & 1);
    ++splits[which];
  }
  for (int32_t which = 0; which < 2; ++which) {
    const int32_t a = which == 0 ? s->axis : 1 - s->axis;
    // For node 5 in a level 2 scheme with 2 by 2 cells, each part is 2 >> 1 = 1 cell long: cells 1
    // to 2 along the root axis, 0 to 1 along the other. A shallower tile spans more cells.
    const int32_t length = s->cells[a] >> splits[which];  // cells of a part at this depth
    const int32_t end = s->cells[a] - index[which] * length;
    bounds(s, a, end - length, end, box);
  }
  return 0;
}

int32_t Tiling_TileLocation(const TilingScheme* s, int32_t t, char* text, int32_t len) {
  if (t < 1 || t > s->tiles) return 6;
  const int32_t words = VrlenC(s->unit, t + 2);
  if (words < 0) return 6;
  // The record is measured with its padding, so "tile_1" needs a capacity of at least 8 here.
  if (static_cast<int64_t>(words) * 4 > len) return 7;
  std::vector<int32_t> rec(static_cast<size_t>(words) + 1, 0);
  if (words > 0 && VreadrC(s->unit, t + 2, rec.data(), words) != words) return 6;
  std::string name(reinterpret_cast<const char*>(rec.data()), static_cast<size_t>(words) * 4);
  // The name ends at the first NUL, if there is one, and then loses its trailing blanks.
  name.resize(std::strlen(name.c_str()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::vector<char> buf(name.size() + s->dir.size() + 2, '\0');
  std::memcpy(buf.data(), name.data(), name.size());
  ConvertUNIX2WINPath(buf.data(), static_cast<int32_t>(buf.size()));
  name = buf.data();
  const std::string location = name.find('/') != std::string::npos || s->dir.empty() ? name : s->dir + "/" + name;
  if (!text || static_cast<int64_t>(location.size()) >= len) return 7;
  std::memcpy(text, location.c_str(), location.size() + 1);
  return 0;
}

int32_t Tiling_OverlapBox(const TilingScheme* s, const double* box) {
  // The query box is the first argument here, unlike in search(), so 0 means that it covers the
  // whole extent and every tile is overlapped.
  const int32_t c = compare(box, s->extent);
  if (c == 2) return 0;
  if (c == 0) {
    const double* e = s->extent;
    // Equal boxes contain each other, so the box that is exactly the single tile has to be picked
    // out before the set is made.
    if (s->level == 0 && box[0] == e[0] && box[1] == e[1] && box[2] == e[2] && box[3] == e[3]) return -1;
    int32_t set = 0, st = 0;
    BITCRE(set, st);
    if (st != 0) return 0;
    for (int32_t t = 1; t <= s->tiles; ++t) BITSET(set, t, 1);
    return set;
  }
  Overlap q{s, box};
  const int32_t lo[2] = {0, 0}, hi[2] = {s->cells[0], s->cells[1]};
  const int32_t t = search(q, 1, lo, hi, s->axis);
  if (t > 0) {
    // Tiles that were merely touched may have been collected before the holder was found. On an
    // extent 0 to 8 wide and 4 high, cut at x = 4, the box 3, 1, 4, 2 touches tile 1 and then lies
    // inside tile 2: the set is dropped and -2 returned.
    if (q.set > 0) BITCLS(q.set);
    return -t;
  }
  return q.set;
}

void Tiling_Close(TilingScheme* s) {
  if (!s) return;
  // The unit number is held only in the scheme, so the file is closed before the scheme is
  // deleted.
  if (s->unit >= 1) VcloseC(s->unit);
  delete s;
}
