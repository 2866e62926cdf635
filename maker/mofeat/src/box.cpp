// Extents of coverages: the BND file, the extent of the features, box comparison.
#include "mofeat/box.h"

#include <algorithm>

#include "featfile.h"
#include "internal.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"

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

// The extent of the arcs and label points of a coverage. kOk or kCorrupt; missing files
// count as empty.
int32_t feature_extent(const CoverRef& ref, double* box) {
  Extent e;
  FeatFile arcs, labs;
  int32_t st = load_member(ref, FKind::Arc, mofeat::kMemArc, arcs);
  if (st == kCorrupt) return st;
  st = load_member(ref, FKind::Lab, mofeat::kMemLab, labs);
  if (st == kCorrupt) return st;
  for (auto& a : arcs.arcs)
    for (size_t i = 0; i + 1 < a.xy.size(); i += 2) e.add(a.xy[i], a.xy[i + 1]);
  for (auto& l : labs.labs) e.add(l.r[0], l.r[1]);
  std::copy(e.b, e.b + 4, box);
  return kOk;
}

// Writes the BND of a resolved coverage (started when it does not exist).
int32_t write_bnd(CoverRef& ref, const double* box) {
  if (!ref.exists) {
    int32_t st = start_pending(ref, session().new_precision, false);
    if (st != kOk) return st;
  } else if (!ref.pending && ref.precision == 0) {
    return kRefused;
  }
  FeatFile f;
  f.kind = FKind::Bnd;
  f.precision = ref.precision ? ref.precision : 1;
  f.bnd.assign(box, box + 4);
  std::string path = ref.path(mofeat::kMemBnd);
  if (!write_atomic(path, dump_feature(f))) {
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
  FeatFile f;
  status = load_member(ref, FKind::Bnd, mofeat::kMemBnd, f);
  if (status == kOk) std::copy(f.bnd.begin(), f.bnd.end(), box);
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
  status = load_member(ref, FKind::Arc, mofeat::kMemArc, f);
  if (status != kOk) return;
  Extent e;
  for (auto& a : f.arcs)
    for (size_t i = 0; i + 1 < a.xy.size(); i += 2) e.add(a.xy[i], a.xy[i + 1]);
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
