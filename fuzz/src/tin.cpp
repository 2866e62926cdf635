// Fuzz target: the TIN store: a file set of fuzzed components opened read-only, every record
// read, the neighbours and mask of every triangle asked, and 100 points located.
// Input: a control byte (bit 0 the 6.0 component names, bit 1 a battery of 9 cursors), then
// the header, node coordinates, node heights, triangle nodes, triangle neighbours, hull list
// and mask files, each part after a line "--".
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "tinio/cursor.h"
#include "tinio/edges.h"
#include "tinio/fileset.h"
#include "tinio/options.h"
#include "tinio/records.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void exercise(TinContext* tin) {
  const int32_t n = tin->nodes, t = tin->triangles;
  for (int32_t k = 1; k <= n; ++k) {
    double xy[2];
    float z;
    check(TIN_GetXY(tin, k, xy) == 0 && TIN_GetZ(tin, k, &z) == 0);
  }
  for (int32_t i = 1; i <= t; ++i) {
    int32_t nodes[3], edges[3];
    check(TIN_GetTriNodes(tin, i, nodes) == 0 && TIN_GetTriEdges(tin, i, edges) == 0);
    for (int32_t k : nodes) check(k >= 1 && k <= n);
    TIN_IsVisible(tin, i);
    for (int32_t s = 1; s <= 3; ++s) {
      const TinEdgeRef r = TIN_Neighbor(tin, i, s);
      check(r.triangle >= 0 && r.triangle <= t);
      TIN_DataNeighbor(tin, i, s);
    }
  }
  int32_t word = 0;
  for (int32_t i = 1; i <= tin->boundary_nodes && i <= 100000; ++i) TIN_GetHullWord(tin, i, &word);
  double area[4];
  for (int32_t item = 0; item <= 11; ++item) TIN_GetItem(tin, item, area);
  if (tin->battery) TIN_SeedBattery(tin);
  // 100 points over the box and a quarter beyond each side.
  const double w = tin->box[2] - tin->box[0], h = tin->box[3] - tin->box[1];
  if (!std::isfinite(w) || !std::isfinite(h)) return;
  for (int i = 0; i < 100; ++i) {
    const double p[2] = {tin->box[0] - w / 4 + (i % 10) * w * 0.15, tin->box[1] - h / 4 + (i / 10) * h * 0.15};
    const TinCursor* c = TIN_Locate(tin, p);
    if (t > 0) check(c->triangle >= 1 && c->triangle <= t);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const auto parts = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 8);
  const uint8_t control = parts[0].empty() ? 0 : static_cast<uint8_t>(parts[0][0]);
  const int32_t generation = (control & 1) ? kTinVersion60 : kTinVersion61;
  const std::string dir = fuzz::scratch() + "/t";
  fuzz::clear(fuzz::scratch());
  ::mkdir(dir.c_str(), 0700);
  const TinPart order[] = {TinPart::kHeader, TinPart::kXY, TinPart::kZ, TinPart::kTriNodes,
                           TinPart::kTriEdges, TinPart::kHull, TinPart::kMask};
  for (size_t i = 1; i < parts.size() && i <= 7; ++i)
    fuzz::put(TIN_PartPath(dir, TIN_PartCode(order[i - 1], generation)), parts[i]);
  fuzz::guarded([&] {
    const TinOption options[] = {{kTinOptAccess, 1}, {kTinOptBattery, (control & 2) ? 9 : 1}};
    TinContext* tin = TIN_OpenTin(dir.c_str(), options, 2);
    if (!tin) return;
    exercise(tin);
    check(TIN_CloseTin(tin) == 1);
  });
  return 0;
}
