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
  // Only kCorrupt ends the call here; after any other result the search runs over whatever records
  // were read.
  std::vector<TolRec> tols;
  int32_t st = read_tols(ref, tols);
  if (st == kCorrupt) {
    status = st;
    return;
  }
  // 1 stays when the coverage exists but holds no set value of this kind; the tolerance is then 0.
  status = 1;
  for (auto& t : tols) {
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
    // Setting a tolerance on a coverage that does not exist starts one being built, so the file
    // below goes into its hidden directory.
    if ((status = start_pending(ref, new_precision(), false)) != kOk) return;
  } else if (!ref.pending && ref.precision == 0) {
    status = kRefused;
    return;
  }
  // The whole file is rewritten below, so the tolerances of the other kinds must be read first or
  // they would be lost.
  std::vector<TolRec> tols;
  int32_t st = read_tols(ref, tols);
  if (st == kCorrupt) {
    status = st;
    return;
  }
  bool found = false;
  for (auto& t : tols) {
    if (t.kind == kind) {
      t.set = 1;
      t.value = tolerance;
      found = true;
    }
  }
  if (!found) tols.push_back({kind, 1, tolerance});
  std::string path = ref.path(mofeat::kMemTol);
  status = write_atomic(path, tol_bytes(ref.precision ? ref.precision : 1, tols)) ? kOk : kWriteFailed;
  // A coverage being built is marked so that its failed file is remembered after this call
  // returns.
  if (status != kOk && ref.pending) ref.pending->spoiled = true;
}
