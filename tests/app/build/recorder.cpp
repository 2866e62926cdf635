// Recording stand-ins for the builder's hooks.
#include "recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/segtab.h"
#include "build/sweep.h"
#include "cross/anc.h"
#include "cross/cross.h"
#include "mobase/exit.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace rec {

// Feeds the topology builder from memory and collects its output, so a sweep can be checked
// without coverages. install() stores the segments and registers the hooks; run() then steps
// through the sweep, during which the builder pulls segments through inppek and inpget, orders
// active ones with komtre and hands finished arcs to arcwrt. listing() turns the collected arcs
// and the returned nodes into text. The hooks share this one object, so install() has to come
// before run() and starts each build afresh.
Recorder recorder;

namespace {

// Sweep order: larger y first, then smaller x. Equal points give false both ways, as stable_sort
// requires.
bool before(const double* p, const double* q) { return p[1] > q[1] || (p[1] == q[1] && p[0] < q[0]); }

std::string f15(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%15.5f", v);
  std::string s = buf;
  // A number too wide for its field becomes asterisks: 1234567890.5 would need 16 characters.
  return s.size() > 15 ? std::string(15, '*') : s;
}

void exit_routine(const int32_t& kind) {
  const char* word = kind == 1 ? "AOK" : (kind == 2 ? "ERROR" : "FATAL");
  std::printf("completion: %s\n", word);
  // Flushed so that the completion word is out before the process ends.
  std::fflush(stdout);
  EXIT(kind == 1 ? 0 : 1);
}

}  // namespace

void sort_input(std::vector<Segment>& segments) {
  for (Segment& s : segments)
    if (before(s.far, s.near)) std::swap(s.near, s.far);
  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return before(a.near, b.near); });
}

void install(std::vector<Segment> segments) {
  // Also resets the komtre switches to their defaults, so a caller that changes them must do so
  // after install().
  recorder = Recorder{};
  recorder.input = std::move(segments);
  BuildHooks h;
  h.inppek = inppek;
  h.inpget = inpget;
  h.arcwrt = arcwrt;
  h.komtre = komtre;
  BLDHOK(h);
}

void inppek(double& x, double& y, int32_t& eof) {
  // Looks without advancing, so repeated calls give the same point. At the end x and y are left
  // untouched.
  eof = recorder.next < recorder.input.size() ? 0 : 1;
  if (eof == 0) x = recorder.input[recorder.next].near[0], y = recorder.input[recorder.next].near[1];
}

void inpget(int32_t& side, int32_t& sequence, int32_t& value, int32_t& near_flag, int32_t& far_flag,
            int32_t* pair1, int32_t* pair2, double* near_pt, double* far_pt) {
  if (recorder.next >= recorder.input.size()) FATAL("READING PAST EOF (INPGET)", -1);
  const Segment& s = recorder.input[recorder.next++];
  side = s.side, sequence = s.sequence, value = s.value;
  near_flag = s.near_flag, far_flag = s.far_flag;
  pair1[0] = s.pair1[0], pair1[1] = s.pair1[1];
  pair2[0] = s.pair2[0], pair2[1] = s.pair2[1];
  near_pt[0] = s.near[0], near_pt[1] = s.near[1];
  far_pt[0] = s.far[0], far_pt[1] = s.far[1];
}

void arcwrt(const int32_t& arc, const int32_t& left, const int32_t& right, const int32_t& side,
            const int32_t& sequence) {
  Arc a;
  a.value = ARCFLD(arc, kArcValue, "ARCWRT");
  a.from = ARCFLD(arc, kArcFrom, "ARCWRT");
  a.to = ARCFLD(arc, kArcTo, "ARCWRT");
  int32_t npts = ARCFLD(arc, kArcPoints, "ARCWRT");
  int32_t p = ARCFLD(arc, kArcFirst, "ARCWRT");
  int32_t anc = ARCFLD(arc, kArcAncestors, "ARCWRT");
  if (npts > 500) FATAL("Too many points (ARCWRT).", -1);
  // The record is released here, so its fields were copied first. The points and ancestors are
  // separate lists and remain readable through p and anc.
  ARCDLT(arcblk.base, arc);
  while (p != 0) {
    double xy[2];
    int32_t next = 0;
    PNTGET(p, xy, next);
    PNTDEL(p);
    // Only consecutive, exactly equal points are merged.
    if (!a.points.empty() && a.points.back().first == xy[0] && a.points.back().second == xy[1]) {
      --npts;
    } else {
      a.points.emplace_back(xy[0], xy[1]);
    }
    p = next;
  }
  a.left = left, a.right = right;
  // A nonzero side overrides one polygon: 7 sets right to 7, -7 sets left to 7.
  if (side > 0) a.right = side;
  if (side < 0) a.left = -side;
  // A negative sequence means the arc was built against its input direction, so points, polygons
  // and nodes are all turned. This follows the side override so that the override is swapped too.
  if (sequence < 0) {
    std::reverse(a.points.begin(), a.points.end());
    std::swap(a.left, a.right);
    std::swap(a.from, a.to);
  }
  int32_t list[kAncestorMax];
  int32_t n = 0;
  ANCGET(anc, kAncestorMax, list, n);
  // Ancestor signs flip with the arc: -10, 20 under sequence -7 is recorded as 10, -20, then 7.
  for (int32_t i = 0; i < n; ++i) a.ancestry.push_back(sequence < 0 ? -list[i] : list[i]);
  a.ancestry.push_back(sequence < 0 ? -sequence : sequence);
  a.recno = static_cast<int32_t>(recorder.arcs.size()) + 1;
  recorder.arcs.push_back(std::move(a));
}

int32_t komtre(const int32_t& a, const int32_t& b) {
  if (a == b) return 0;
  double ak[2], an[2], bk[2], bn[2];
  SEGKEY(a, ak, an);
  SEGKEY(b, bk, bn);
  // Segments whose x ranges are apart need no geometry: a over 0 to 1 and b over 2 to 3 gives -1.
  // Ranges that touch go on to CROSS.
  if (std::max(an[0], ak[0]) < std::min(bn[0], bk[0])) return -1;
  if (std::max(bn[0], bk[0]) < std::min(an[0], ak[0])) return 1;
  double x = 0, y = 0;
  int32_t side = 0;
  CROSS(an[0], an[1], ak[0], ak[1], bn[0], bn[1], bk[0], bk[1], x, y, side);
  if (side != 0) return side;
  // A side of 0 is an intersection. With reporting off, a is simply placed after b.
  if (recorder.komtre_report == 0) return 1;
  NONFTL("An intersection was detected while assembling lines.", -1);
  std::string seg1 = "Seg1 = " + f15(an[0]) + f15(an[1]) + f15(ak[0]) + f15(ak[1]);
  std::string seg2 = "Seg2 = " + f15(bn[0]) + f15(bn[1]) + f15(bk[0]) + f15(bk[1]);
  std::string at = "Intersection coordinate =" + f15(x) + f15(y);
  NONFTL(seg1, -1);
  NONFTL(seg2, -1);
  NONFTL(at, -1);
  // Quiet mode keeps the messages but records the crossing instead of raising the error, and
  // returns 0 as for equal entries.
  if (recorder.komtre_quiet == 0)
    ERROR("Use THIN option instead of NOTHIN or increase the thickness if using THIN option.", -1);
  else
    recorder.komtre_crossed = 1;
  return 0;
}

void install_exit() { CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(exit_routine))); }

std::vector<Node> run(int32_t maxpts) {
  CNTINI(0, 0);
  HEPINI(1, kHeapArea);
  NODINI(" ", " ", "trace", 1);
  ARCRIN(0, 0, kArcBase, kArcArea, kArcCapacity);
  for (;;) {
    double x = 0, y = 0;
    int32_t knext = 0, status = 0;
    // Each event is gathered, sorted by angle and then turned into arcs, in that order. A knext of
    // 0 ends the sweep.
    SWPNXT(x, y, knext);
    if (knext == 0) break;
    NODGET(x, y, knext);
    NODSRT(knext);
    NODARC(knext, 0, maxpts, 0, 0, status);
  }
  ANCEND();
  std::vector<Node> nodes;
  // The counter is the next free number, so the nodes are 1 to counter - 1.
  for (int32_t k = 1; k < nodblk.counter; ++k) {
    int32_t w[2] = {0, 0}, status = 0;
    MEMGET(nodblk.channel, k, w, status);
    nodes.push_back(Node{k, w[0], w[1]});
  }
  float stats[20];
  NODEND(stats);
  return nodes;
}

std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating null, so the end comes from r.ptr.
  return std::string(buf, r.ptr);
}

std::string listing(const std::vector<Node>& nodes, bool brief) {
  std::string out;
  for (const Arc& a : recorder.arcs) {
    out += "arc " + std::to_string(a.recno) + " value " + std::to_string(a.value) + " from " +
           std::to_string(a.from) + " to " + std::to_string(a.to) + " left " + std::to_string(a.left) +
           " right " + std::to_string(a.right) + " points " + std::to_string(a.points.size()) + ":";
    for (size_t i = 0; i < a.points.size(); ++i) {
      if (brief && i > 0 && i + 1 < a.points.size()) {
        if (i == 1) out += " ...";
        continue;
      }
      out += " (" + num(a.points[i].first) + "," + num(a.points[i].second) + ")";
    }
    out += "\n  ancestry";
    for (size_t i = 0; i < a.ancestry.size(); ++i) {
      // Shortens lists of more than 8 to the first and last three: of 10 entries, 0 to 2 and 7 to
      // 9 are printed.
      if (brief && a.ancestry.size() > 8 && i >= 3 && i + 3 < a.ancestry.size()) {
        if (i == 3) out += " ...";
        continue;
      }
      // The last entry is the arc's own sequence, set off by a bar.
      out += (i + 1 == a.ancestry.size() ? " | " : " ") + std::to_string(a.ancestry[i]);
    }
    out += "\n";
  }
  for (const Node& n : nodes)
    out += "node " + std::to_string(n.number) + " value " + std::to_string(n.value) + " segments " +
           std::to_string(n.segments) + "\n";
  return out;
}

}  // namespace rec
