// The ARC file of a coverage: open, create, read, write, close, delete, rename into place.
#include "mofeat/arc.h"

#include <unistd.h>

#include <cstring>

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;
using mofeat::kArcCount;
using mofeat::kArcHead;

namespace {

int32_t member_of(int32_t kind) {
  if (kind == 1) return mofeat::kMemArc;
  if (kind == 2) return mofeat::kMemArcTmp;
  return 0;
}

// Copies an arc into a caller's record buffer of `maxpts` vertices.
int32_t fill(const ArcRec& a, int32_t* rec, int32_t maxpts) {
  std::memcpy(rec, a.head, sizeof a.head);
  int32_t n = a.head[kArcCount];
  if (n > maxpts) return kSmall;
  if (n > 0) std::memcpy(rec + kArcHead, a.xy.data(), a.xy.size() * sizeof(double));
  return kOk;
}

// An arc from its head words (8) and its vertices; false for a negative count.
bool build(ArcRec& a, const FeatFile& f, const int32_t* head8, const int32_t* vertices) {
  std::memcpy(a.head, head8, sizeof a.head);
  int32_t n = a.head[kArcCount];
  if (n < 0) return false;
  a.xy.resize(static_cast<size_t>(n) * 2);
  if (n > 0) std::memcpy(a.xy.data(), vertices, a.xy.size() * sizeof(double));
  for (auto& v : a.xy) v = f.keep(v);
  return true;
}

}  // namespace

void ARCOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status) {
  unit = 0;
  int32_t member = member_of(kind);
  status = member ? open_feature(FKind::Arc, member, cover, {}, access, false, unit) : kRefused;
}

void ARCCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status) {
  unit = 0;
  int32_t member = member_of(kind);
  if (mode != 1 || !member) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  if (member == mofeat::kMemArc && ref.exists && is_file(ref.path(mofeat::kMemArc)) &&
      !arc_marked_deleted(ref.final)) {
    status = kRefused;  // the coverage has its arcs already
    return;
  }
  status = open_feature(FKind::Arc, member, cover, {}, 1, true, unit);
}

void ARCRD(const int32_t& unit, int32_t* rec, const int32_t& maxpts, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f) {
    status = kRefused;
    return;
  }
  if (f->next >= f->arcs.size()) {
    status = kMissing;
    return;
  }
  status = fill(f->arcs[f->next], rec, maxpts);
  if (status == kOk) f->last = static_cast<long>(f->next++);
}

void ARCRDR(const int32_t& unit, const int32_t& recno, int32_t* rec, const int32_t& maxpts, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f) {
    status = kRefused;
    return;
  }
  if (recno < 1 || static_cast<size_t>(recno) > f->arcs.size()) {
    status = kMissing;
    return;
  }
  status = fill(f->arcs[static_cast<size_t>(recno) - 1], rec, maxpts);
  if (status == kOk) {
    f->last = recno - 1;
    f->next = static_cast<size_t>(recno);
  }
}

void ARCWT(const int32_t& unit, int32_t* head, const int32_t* body, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  int32_t h[kArcHead];
  h[0] = static_cast<int32_t>(f->arcs.size()) + 1;
  h[1] = head[1];
  std::memcpy(h + 2, body, 6 * sizeof(int32_t));
  ArcRec a;
  if (!build(a, *f, h, body + 6)) {
    status = kRefused;
    return;
  }
  f->arcs.push_back(std::move(a));
  f->dirty = true;
  f->last = static_cast<long>(f->arcs.size()) - 1;
  f->next = f->arcs.size();
  head[0] = h[0];
  status = kOk;
}

void ARCWTR(const int32_t& unit, const int32_t& recno, const int32_t* rec, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f || !f->writable || recno < 1 || static_cast<size_t>(recno) > f->arcs.size() + 1) {
    status = kRefused;
    return;
  }
  ArcRec a;
  if (!build(a, *f, rec, rec + kArcHead)) {
    status = kRefused;
    return;
  }
  size_t i = static_cast<size_t>(recno) - 1;
  if (i == f->arcs.size())
    f->arcs.push_back(std::move(a));
  else
    f->arcs[i] = std::move(a);
  f->dirty = true;
  f->last = static_cast<long>(i);
  f->next = i + 1;
  status = kOk;
}

void ARCREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  count = f ? static_cast<int32_t>(f->arcs.size()) : 0;
}

void ARCMAX(const int32_t& unit, int32_t& maxpts) {
  maxpts = 0;
  if (FeatFile* f = unit_file(unit, FKind::Arc))
    for (auto& a : f->arcs)
      if (a.head[kArcCount] > maxpts) maxpts = a.head[kArcCount];
}

void ARCCLS(const int32_t& unit) { close_feature(unit, FKind::Arc); }

void ARCDEL(Fstr cover, const int32_t& kind, int32_t& status) {
  CoverRef ref;
  int32_t member = member_of(kind);
  if (!member || !cover_ref(cover, ref) || !ref.exists) {
    status = member ? kMissing : kRefused;
    return;
  }
  std::string path = ref.path(member);
  if (!is_file(path) || (member == mofeat::kMemArc && arc_marked_deleted(ref.final))) {
    status = kMissing;
    return;
  }
  std::string tmp = ref.path(mofeat::kMemArcTmp);
  if (member == mofeat::kMemArc && is_file(tmp) && (ref.pending || transient_has(tmp))) {
    // A complete temporary ARC file of this process waits: the ARC file goes when that file
    // is renamed over it.
    arc_mark_deleted(ref.final, true);
    status = kOk;
    return;
  }
  status = ::unlink(path.c_str()) == 0 ? kOk : kWriteFailed;
  if (member == mofeat::kMemArcTmp) transient_forget(path);
}

void ARCREN(Fstr cover, const int32_t& kind, int32_t& status) {
  CoverRef ref;
  if (kind != 1) {
    status = kRefused;
    return;
  }
  if (!cover_ref(cover, ref) || !ref.exists || !is_file(ref.path(mofeat::kMemArcTmp))) {
    status = kMissing;
    return;
  }
  std::string tmp = ref.path(mofeat::kMemArcTmp);
  if (::rename(tmp.c_str(), ref.path(mofeat::kMemArc).c_str()) != 0) {
    status = kWriteFailed;
    return;
  }
  transient_forget(tmp);
  arc_mark_deleted(ref.final, false);
  status = kOk;
}
