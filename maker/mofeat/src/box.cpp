// Extents of coverages: the BND file, the extent of the features, box comparison.
#include "mofeat/box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "featfile.h"
#include "internal.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"

namespace mofeat_impl {

// Extent accumulated point by point; empty until the first point.
struct Extent {
  double b[4] = {0, 0, 0, 0};
  bool any = false;
  void add(double x, double y) {
    if (!any) {
      b[0] = b[2] = x;
      b[1] = b[3] = y;
      any = true;
      return;
    }
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
  }
};

// Adds the vertices of every arc of an open ARC file. False when a record cannot be read.
bool add_arcs(FeatFile& f, Extent& e) {
  const size_t cs = f.cs();
  for (int32_t r = 1; r <= f.nrec; ++r) {
    size_t n = 0;
    const char* p = record(f, r, n);
    if (!p) return false;
    int32_t count;
    std::memcpy(&count, p + 4 * mofeat::kArcCount, 4);
    const char* xy = p + 4 * mofeat::kArcHead;
    for (int32_t i = 0; i < count; ++i) e.add(f.coord(xy + 2 * i * cs), f.coord(xy + (2 * i + 1) * cs));
  }
  return true;
}

// The extent of the arcs and label points of a coverage, read record by record. kOk or
// kCorrupt; missing files count as empty.
int32_t feature_extent(const CoverRef& ref, double* box) {
  Extent e;
  {
    FeatFile arcs;
    int32_t st = open_member(ref, FKind::Arc, mofeat::kMemArc, arcs);
    if (st == kCorrupt) return st;
    if (st == kOk && !add_arcs(arcs, e)) return kCorrupt;
  }
  FeatFile labs;
  int32_t st = open_member(ref, FKind::Lab, mofeat::kMemLab, labs);
  if (st == kCorrupt) return st;
  if (st == kOk) {
    const size_t cs = labs.cs();
    for (int32_t r = 1; r <= labs.nrec; ++r) {
      size_t n = 0;
      const char* p = record(labs, r, n);
      if (!p) return kCorrupt;
      e.add(labs.coord(p + 4 * mofeat::kLabInt), labs.coord(p + 4 * mofeat::kLabInt + cs));
    }
  }
  std::copy(e.b, e.b + 4, box);
  return kOk;
}

// Writes the BND of a resolved coverage (started when it does not exist).
int32_t write_bnd(CoverRef& ref, const double* box) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(box[i])) return kBadCoord;
  if (!ref.exists) {
    int32_t st = start_pending(ref, new_precision(), false);
    if (st != kOk) return st;
  } else if (!ref.pending && ref.precision == 0) {
    return kRefused;
  }
  std::string path = ref.path(mofeat::kMemBnd);
  if (!write_atomic(path, bnd_bytes(ref.precision ? ref.precision : 1, box))) {
    report("Cannot write file", path);
    if (ref.pending) ref.pending->spoiled = true;
    return kWriteFailed;
  }
  return kOk;
}

}  // namespace mofeat_impl

using namespace mofeat_impl;

void BNDGET(Fstr cover, double* box, int32_t& status) {
  std::fill(box, box + 4, 0.0);
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  status = read_bnd(ref, box);
  if (status != kOk) std::fill(box, box + 4, 0.0);
}

void BOXGET(Fstr cover, double* box, int32_t& status) {
  BNDGET(cover, box, status);
  if (status != kMissing) return;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return;
  status = feature_extent(ref, box);
}

void BOXARC(Fstr cover, double* box, int32_t& status) {
  std::fill(box, box + 4, 0.0);
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  FeatFile f;
  status = open_member(ref, FKind::Arc, mofeat::kMemArc, f);
  if (status != kOk) return;
  Extent e;
  if (!add_arcs(f, e)) {
    status = kCorrupt;
    return;
  }
  std::copy(e.b, e.b + 4, box);
}

void BOXSET(Fstr cover, const double* box, int32_t& status) {
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  status = write_bnd(ref, box);
}

void BOXCMP(const double* a, const double* b, int32_t& result) {
  if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]) {
    result = 0;
    return;
  }
  bool apart = a[2] < b[0] || b[2] < a[0] || a[3] < b[1] || b[3] < a[1];
  result = apart ? 2 : 1;
}
