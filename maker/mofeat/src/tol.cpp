// Tolerances of a coverage (the TOL file).
#include "mofeat/tol.h"

#include "featfile.h"
#include "internal.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;

void TOLGET(Fstr cover, const int32_t& kind, double& tolerance, int32_t& status) {
  tolerance = 0;
  if (kind < 1 || kind > mofeat::kTolKinds) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  FeatFile f;
  int32_t st = load_member(ref, FKind::Tol, mofeat::kMemTol, f);
  if (st == kCorrupt) {
    status = st;
    return;
  }
  status = 1;
  for (auto& t : f.tols) {
    if (t.kind == kind && t.set) {
      tolerance = t.value;
      status = kOk;
    }
  }
}

void TOLSET(Fstr cover, const int32_t& kind, const double& tolerance, int32_t& status) {
  if (kind < 1 || kind > mofeat::kTolKinds) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  if (!ref.exists) {
    if ((status = start_pending(ref, session().new_precision, false)) != kOk) return;
  } else if (!ref.pending && ref.precision == 0) {
    status = kRefused;
    return;
  }
  FeatFile f;
  int32_t st = load_member(ref, FKind::Tol, mofeat::kMemTol, f);
  if (st == kCorrupt) {
    status = st;
    return;
  }
  f.kind = FKind::Tol;
  f.precision = ref.precision ? ref.precision : 1;
  bool found = false;
  for (auto& t : f.tols) {
    if (t.kind == kind) {
      t.set = 1;
      t.value = tolerance;
      found = true;
    }
  }
  if (!found) f.tols.push_back({kind, 1, tolerance});
  std::string path = ref.path(mofeat::kMemTol);
  status = write_atomic(path, dump_feature(f)) ? kOk : kWriteFailed;
  if (status != kOk && ref.pending) ref.pending->spoiled = true;
}
