// zemfix: polygons given as rings turned into arcs, nodes and PAL records.
//
// Rings of neighbouring polygons must share their common boundary vertex for vertex. Each
// boundary segment then has one polygon on each side (the universe, polygon 1, where no
// polygon is given); arcs are the longest chains of segments with the same two polygons,
// broken at nodes (where three or more segments meet or the polygons change). A closed chain
// without a node gets one at its lowest vertex.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "internal.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

using Pt = std::pair<double, double>;
using Seg = std::pair<Pt, Pt>;  // lower point first

struct SegInfo {
  int32_t right = 0, left = 0;  // polygons right and left of the segment lower -> higher
  int32_t arc = 0;              // the arc that holds it, once made
};

double ring_area(const std::vector<Pt>& r) {
  double a = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const Pt& p = r[i];
    const Pt& q = r[(i + 1) % r.size()];
    a += p.first * q.second - q.first * p.second;
  }
  return a / 2;
}

std::string pt_text(const Pt& p) { return "(" + num(p.first) + " " + num(p.second) + ")"; }

struct Half {
  int32_t arc;  // signed: negative when the arc is walked backwards
  int32_t start, end;
  int32_t other;  // the polygon on the other side
};

}  // namespace

void build_topology(Coverage& c) {
  if (c.polygons.empty()) return;
  const std::string src = c.source.empty() ? c.name : c.source;
  // Rings as point lists: closing vertex and repeated vertices dropped; outer rings clockwise
  // and holes anticlockwise, so that the polygon lies right of every segment.
  std::vector<std::vector<std::vector<Pt>>> rings(c.polygons.size());
  std::map<Seg, SegInfo> segs;
  for (size_t p = 0; p < c.polygons.size(); ++p) {
    const int32_t poly = static_cast<int32_t>(p) + 2;
    for (auto& ring : c.polygons[p].rings) {
      std::vector<Pt> r;
      for (size_t i = 0; i + 1 < ring.xy.size(); i += 2) {
        Pt q{ring.xy[i], ring.xy[i + 1]};
        if (r.empty() || r.back() != q) r.push_back(q);
      }
      while (r.size() > 1 && r.back() == r.front()) r.pop_back();
      std::set<Pt> distinct(r.begin(), r.end());
      if (distinct.size() != r.size())
        throw Error(where(src, ring.line) + "a ring passes through a vertex twice; split the polygon");
      if (r.size() < 3) throw Error(where(src, ring.line) + "a ring needs three different vertices");
      double a = ring_area(r);
      if (a == 0) throw Error(where(src, ring.line) + "a ring without area");
      if ((a > 0) != ring.hole) std::reverse(r.begin(), r.end());
      for (size_t i = 0; i < r.size(); ++i) {
        const Pt& s = r[i];
        const Pt& e = r[(i + 1) % r.size()];
        bool forward = s < e;
        SegInfo& info = segs[forward ? Seg{s, e} : Seg{e, s}];
        int32_t& side = forward ? info.right : info.left;
        if (side != 0)
          throw Error(where(src, ring.line) + "polygons " + std::to_string(side) + " and " + std::to_string(poly) +
                      " overlap along " + pt_text(s) + "-" + pt_text(e));
        side = poly;
      }
      rings[p].push_back(std::move(r));
    }
  }
  for (auto& [k, info] : segs) {
    if (info.right == 0) info.right = 1;
    if (info.left == 0) info.left = 1;
  }

  // Nodes: vertices where other than two segments meet, or where the polygons change.
  std::map<Pt, std::vector<const SegInfo*>> at;
  for (auto& [k, info] : segs) {
    at[k.first].push_back(&info);
    at[k.second].push_back(&info);
  }
  std::set<Pt> nodes;
  for (auto& [p, list] : at) {
    if (list.size() != 2) {
      nodes.insert(p);
      continue;
    }
    auto pair_of = [](const SegInfo* s) { return std::minmax(s->left, s->right); };
    if (pair_of(list[0]) != pair_of(list[1])) nodes.insert(p);
  }

  // Arcs, walked along the rings of the polygons in order; each arc keeps the direction of
  // the first polygon that meets it, which lies on its right.
  std::map<Pt, int32_t> node_no;
  auto node_of = [&](const Pt& p) {
    auto it = node_no.find(p);
    if (it != node_no.end()) return it->second;
    int32_t n = static_cast<int32_t>(node_no.size()) + 1;
    node_no[p] = n;
    return n;
  };
  c.arcs.clear();
  for (size_t p = 0; p < rings.size(); ++p) {
    for (auto& r : rings[p]) {
      size_t start = r.size();
      for (size_t i = 0; i < r.size() && start == r.size(); ++i)
        if (nodes.count(r[i])) start = i;
      if (start == r.size()) {
        start = static_cast<size_t>(std::min_element(r.begin(), r.end()) - r.begin());
        nodes.insert(r[start]);
      }
      Arc cur;
      std::vector<SegInfo*> cur_segs;
      for (size_t k = 0; k < r.size(); ++k) {
        const Pt& s = r[(start + k) % r.size()];
        const Pt& e = r[(start + k + 1) % r.size()];
        SegInfo& info = segs[s < e ? Seg{s, e} : Seg{e, s}];
        if (info.arc == 0) {
          if (cur.xy.empty()) {
            cur.xy = {s.first, s.second};
            cur.right = static_cast<int32_t>(p) + 2;
            cur.left = s < e ? info.left : info.right;
          }
          cur.xy.push_back(e.first);
          cur.xy.push_back(e.second);
          cur_segs.push_back(&info);
        }
        if (nodes.count(e) && !cur.xy.empty()) {
          cur.number = cur.id = static_cast<int32_t>(c.arcs.size()) + 1;
          cur.from = node_of({cur.xy[0], cur.xy[1]});
          cur.to = node_of(e);
          for (SegInfo* si : cur_segs) si->arc = cur.number;
          c.arcs.push_back(cur);
          cur = Arc{};
          cur_segs.clear();
        }
      }
    }
  }

  // PAL: per polygon, its arcs chained into rings (the outer boundary first, then the holes,
  // separated by an entry of zeros); +arc when the polygon is on the arc's right.
  const int32_t npoly = static_cast<int32_t>(c.polygons.size()) + 1;
  std::vector<std::vector<Half>> halves(static_cast<size_t>(npoly) + 1);
  for (auto& a : c.arcs) {
    halves[a.right].push_back({a.number, a.from, a.to, a.left});
    halves[a.left].push_back({-a.number, a.to, a.from, a.right});
  }
  c.pals.clear();
  double all[4] = {0, 0, 0, 0};
  bool any = false;
  for (auto& a : c.arcs)
    for (size_t i = 0; i + 1 < a.xy.size(); i += 2) {
      if (!any || a.xy[i] < all[0]) all[0] = a.xy[i];
      if (!any || a.xy[i + 1] < all[1]) all[1] = a.xy[i + 1];
      if (!any || a.xy[i] > all[2]) all[2] = a.xy[i];
      if (!any || a.xy[i + 1] > all[3]) all[3] = a.xy[i + 1];
      any = true;
    }
  for (int32_t poly = 1; poly <= npoly; ++poly) {
    auto& hs = halves[poly];
    std::vector<bool> used(hs.size(), false);
    std::map<int32_t, std::vector<size_t>> leaving;  // half-arcs by their start node, in order
    for (size_t k = 0; k < hs.size(); ++k) leaving[hs[k].start].push_back(k);
    struct RingOut {
      std::vector<PalEntry> e;
      double area;
    };
    std::vector<RingOut> out;
    for (size_t first = 0; first < hs.size(); ++first) {
      if (used[first]) continue;
      RingOut ro{{}, 0};
      std::vector<Pt> pts;
      size_t h = first;
      while (true) {
        used[h] = true;
        ro.e.push_back({hs[h].arc, hs[h].start, hs[h].other});
        const Arc& a = c.arcs[static_cast<size_t>(std::abs(hs[h].arc)) - 1];
        const size_t n = a.xy.size() / 2;
        for (size_t k = 0; k + 1 < n; ++k) {
          size_t v = hs[h].arc > 0 ? k : n - 1 - k;
          pts.push_back({a.xy[2 * v], a.xy[2 * v + 1]});
        }
        if (hs[h].end == hs[first].start) break;
        size_t next = hs.size();
        for (size_t k : leaving[hs[h].end])
          if (!used[k]) {
            next = k;
            break;
          }
        if (next == hs.size())
          throw Error(where(src, c.line) + "the boundary of polygon " + std::to_string(poly) +
                      " does not close; rings must share boundaries vertex for vertex");
        h = next;
      }
      ro.area = ring_area(pts);
      out.push_back(std::move(ro));
    }
    // Outer boundaries run clockwise (negative area): the largest first.
    std::stable_sort(out.begin(), out.end(), [](const RingOut& a, const RingOut& b) {
      bool oa = a.area < 0, ob = b.area < 0;
      if (oa != ob) return oa;
      return oa && std::fabs(a.area) > std::fabs(b.area);
    });
    Pal pal;
    pal.number = poly;
    for (size_t k = 0; k < out.size(); ++k) {
      if (k) pal.entries.push_back({0, 0, 0});
      pal.entries.insert(pal.entries.end(), out[k].e.begin(), out[k].e.end());
    }
    if (poly == 1) {
      std::copy(all, all + 4, pal.box);
    } else {
      bool first = true;
      for (auto& ring : rings[static_cast<size_t>(poly) - 2])
        for (auto& q : ring) {
          if (first || q.first < pal.box[0]) pal.box[0] = q.first;
          if (first || q.second < pal.box[1]) pal.box[1] = q.second;
          if (first || q.first > pal.box[2]) pal.box[2] = q.first;
          if (first || q.second > pal.box[3]) pal.box[3] = q.second;
          first = false;
        }
    }
    c.pals.push_back(std::move(pal));
  }
  c.polygons.clear();
}

}  // namespace zemfix
