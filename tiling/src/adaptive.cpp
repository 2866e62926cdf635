// Adaptive tiling: the extent halved until the points of every tile weigh little enough.
#include "tiling/adaptive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "getsys/getc.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mofeat/cforms.h"
#include "tiling/scheme.h"

namespace {

constexpr int32_t kMaxDepth = 20;

// A point record of the channel: the points of a node are a doubly linked list of records.
struct PointRec {
  double x, y;
  int32_t prev, next;  // record numbers, 0 for none
  int32_t weight;
  int32_t unused;
};
static_assert(sizeof(PointRec) == 32, "point records are 32 bytes");

struct TilingNode {
  double box[4];
  int32_t number = 1, depth = 0, axis = 0, count = 0;
  int64_t weight = 0;      // total weight of its points (duplicates merged away included)
  int32_t first = 0;       // its first point, 0 for none
  bool unsearched = true;  // its points have not been searched for duplicates yet
};

struct OutOfMemory {};

// The state of one run: the point channel, the two node stacks and the duplicate tolerances.
struct Adaptive {
  int32_t channel = 0;
  std::vector<TilingNode> work, done;
  double dx = 0, dy = 0;
  int64_t limit = 0;

  PointRec get(int32_t r) const {
    PointRec p;
    if (MEM_Get(channel, r, &p) != 0) throw OutOfMemory{};
    return p;
  }
  void put(int32_t r, const PointRec& p) const {
    if (MEM_Put(channel, r, &p) != 0) throw OutOfMemory{};
  }
  void unlink(TilingNode& n, int32_t r) const {
    const PointRec p = get(r);
    if (p.prev) {
      PointRec q = get(p.prev);
      q.next = p.next;
      put(p.prev, q);
    } else {
      n.first = p.next;
    }
    if (p.next) {
      PointRec q = get(p.next);
      q.prev = p.prev;
      put(p.next, q);
    }
  }
  void push_front(TilingNode& n, int32_t r) const {
    PointRec p = get(r);
    p.prev = 0;
    p.next = n.first;
    put(r, p);
    if (n.first) {
      PointRec q = get(n.first);
      q.prev = r;
      put(n.first, q);
    }
    n.first = r;
  }
  bool needs_split(const TilingNode& n) const { return n.count > 1 && n.weight > limit; }
  void push(const TilingNode& n) { (needs_split(n) ? work : done).push_back(n); }

  // Drops the points of a node that lie within the tolerances of an earlier one (their weight
  // stays with the node), once per node line: whether one point is left.
  bool merge_duplicates(TilingNode& a) const {
    if (a.unsearched) {
      a.unsearched = false;
      std::vector<PointRec> kept;
      for (int32_t r = a.first; r;) {
        const PointRec p = get(r);
        bool duplicate = false;
        for (const PointRec& q : kept)
          if (std::fabs(p.x - q.x) < dx && std::fabs(p.y - q.y) < dy) duplicate = true;
        if (duplicate) {
          unlink(a, r);
          --a.count;
        } else {
          kept.push_back(p);
        }
        r = p.next;
      }
    }
    return a.count == 1;
  }

  // Halves a node: its lower half as a new node, the node keeping the upper half; nothing when
  // the node holds at most one point, is 20 deep, or its points all lie in one half and are one
  // point once duplicates are merged (the split is then undone).
  std::optional<TilingNode> split(TilingNode& a) const {
    if (a.count <= 1 || a.depth >= kMaxDepth) return std::nullopt;
    const int32_t axis = a.axis;
    const double middle = (a.box[axis] + a.box[axis + 2]) * 0.5;
    TilingNode b = a;
    b.count = 0;
    b.weight = 0;
    b.first = 0;
    b.box[axis + 2] = middle;
    a.box[axis] = middle;
    a.axis = b.axis = 1 - axis;
    a.depth = b.depth = a.depth + 1;
    b.number = 2 * a.number + 1;
    a.number = 2 * a.number;
    for (int32_t r = a.first; r;) {
      const PointRec p = get(r);
      const int32_t next = p.next;
      if ((axis == 0 ? p.x : p.y) < middle) {
        unlink(a, r);
        --a.count;
        a.weight -= p.weight;
        push_front(b, r);
        ++b.count;
        b.weight += p.weight;
      }
      r = next;
    }
    if (a.count == 0 || b.count == 0) {
      TilingNode& full = a.count == 0 ? b : a;
      if (merge_duplicates(full)) {
        a.box[axis] = b.box[axis];
        a.axis = axis;
        a.depth -= 1;
        a.number /= 2;
        if (a.count == 0) {
          a.first = b.first;
          a.count = b.count;
          a.weight = b.weight;
          a.unsearched = b.unsearched;
        }
        return std::nullopt;
      }
    }
    return b;
  }

  void split_all(TilingNode root) {
    if (!needs_split(root)) {
      done.push_back(root);
      return;
    }
    for (TilingNode current = root;;) {
      if (std::optional<TilingNode> b = split(current)) {
        push(current);
        push(*b);
      } else {
        done.push_back(current);
      }
      if (work.empty()) return;
      current = work.back();
      work.pop_back();
    }
  }
};

// Releases what a run holds, on every path.
struct Held {
  int32_t labels = 0, get = 0, channel = 0, bits = 0;
  ~Held() {
    if (labels > 0) labclsC(labels);
    if (get > 0) getclsC(get);
    if (channel > 0) MEM_CloseChannel(channel, 2);
    if (bits > 0) BITCLS(bits);
  }
};

[[noreturn]] void fatal(const char* text) {
  MESRTN(Fstr("Tiling_Adaptive"));
  FATAL(Fstr(text), -1);
}

int32_t weight_of(double v) {
  if (!(v == v)) return 0;
  const double t = std::trunc(v);
  if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

}  // namespace

int32_t Tiling_Adaptive(const char* path, const char* location, const char* cover, const char* item, int32_t limit,
                        const double* extent) {
  Held held;
  held.labels = labopnC(cover, 1, 1);
  if (held.labels <= 0) return 2;
  held.get = getopnC(cover, 3, item, "", "");
  if (held.get < 1) return 9;
  if (!location || std::string_view(location).find_first_not_of(' ') == std::string_view::npos)
    fatal("Blank location.");
  if (!extent || !std::isfinite(extent[0]) || !std::isfinite(extent[1]) || !std::isfinite(extent[2]) ||
      !std::isfinite(extent[3]) || extent[2] < extent[0] || extent[3] < extent[1])
    fatal("Empty Extent.");
  held.channel = MEM_OpenChannel("tiling points", 0, static_cast<int32_t>(sizeof(PointRec)));
  if (held.channel <= 0) return 5;
  Adaptive run;
  run.channel = held.channel;
  run.limit = limit;
  TilingNode root;
  std::memcpy(root.box, extent, sizeof root.box);
  root.axis = extent[2] - extent[0] >= extent[3] - extent[1] ? 0 : 1;
  try {
    int32_t ipart[2];
    double rpart[4];
    int32_t last = 0;
    for (;;) {
      const int32_t st = labrdC(held.labels, ipart, rpart);
      if (st == -1) break;
      double v = 0;
      if (st != 0 || getvalC(held.get, ipart[0], &v) != 0) return 10;
      const int32_t r = root.count + 1;
      const PointRec p{rpart[0], rpart[1], last, 0, weight_of(v), 0};
      run.put(r, p);
      if (last) {
        PointRec q = run.get(last);
        q.next = r;
        run.put(last, q);
      } else {
        root.first = r;
      }
      last = r;
      ++root.count;
      root.weight += p.weight;
    }
    labclsC(held.labels);
    held.labels = 0;
    getclsC(held.get);
    held.get = 0;
    run.dx = (extent[2] - extent[0]) / 1024;
    run.dy = (extent[3] - extent[1]) / 1024;
    run.split_all(root);
  } catch (const OutOfMemory&) {
    return 5;
  } catch (const std::bad_alloc&) {
    return 5;
  }
  int32_t st = 0;
  BITCRE(held.bits, st);
  if (st != 0) return 5;
  int32_t tiles = 0, largest = 0;
  for (; !run.done.empty(); run.done.pop_back()) {
    const int32_t k = run.done.back().number;
    if (k < 1) {
      MESINT(k);
      fatal("Illegal node ID (%1%).");
    }
    ++tiles;
    largest = std::max(largest, k);
    BITSET(held.bits, k, 1);
  }
  if (BITMAX(held.bits) != largest) return 5;
  const int32_t level = std::bit_width(static_cast<uint32_t>(largest)) - 1;
  return tiling_write_scheme(path, extent, level, largest, held.bits, tiles);
}
