// The ARC file of a coverage: open, create, read, write, close, delete, rename into place.
#include "mofeat/arc.h"

#include <unistd.h>

#include <cstring>

#include "featfile.h"
#include "mobase/fault.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;
using mofeat::kArcCount;
using mofeat::kArcHead;

namespace {

// Returns 0 for a kind other than 1 and 2. Callers test for that 0 and answer kRefused, so it must
// never become a real member code.
int32_t member_of(int32_t kind) {
  if (kind == 1) return mofeat::kMemArc;
  if (kind == 2) return mofeat::kMemArcTmp;
  return 0;
}

// Copies an arc record of the file into a caller's buffer of `maxpts` vertices.
int32_t fill(const FeatFile& f, const char* p, int32_t* rec, int32_t maxpts) {
  // The head is copied before the size test, so on kSmall the caller still gets the vertex count
  // and can size a larger buffer. The buffer must therefore hold the head even when maxpts is 0.
  std::memcpy(rec, p, 4 * kArcHead);
  int32_t n = rec[kArcCount];
  if (n > maxpts) return kSmall;
  const size_t cs = f.cs();
  p += 4 * kArcHead;
  for (size_t i = 0; i < 2 * static_cast<size_t>(n); ++i) {
    double v = f.coord(p + i * cs);
    // Each coordinate takes two words of the caller's buffer, whatever its size in the file: with
    // n = 3, six values fill 12 words after the head. memcpy is used because an int32_t buffer
    // need not be aligned for a double.
    std::memcpy(rec + kArcHead + 2 * i, &v, 8);
  }
  return kOk;
}

// An arc in the file's form, from its head words (8) and its vertices, into f.scratch.
// kOk; kRefused for a negative count; kBadCoord for a vertex the precision cannot hold.
int32_t build(FeatFile& f, const int32_t* head8, const int32_t* vertices) {
  int32_t n = head8[kArcCount];
  // Must come before the cast to size_t, which would turn a negative count into a huge size.
  if (n < 0) return kRefused;
  const size_t cs = f.cs(), values = 2 * static_cast<size_t>(n);
  f.scratch.resize(4 * kArcHead + values * cs);
  std::memcpy(f.scratch.data(), head8, 4 * kArcHead);
  char* p = f.scratch.data() + 4 * kArcHead;
  for (size_t i = 0; i < values; ++i) {
    double v;
    std::memcpy(&v, vertices + 2 * i, 8);
    // Only the scratch buffer has changed by now, so a vertex that is refused leaves the file as
    // it was.
    if (!f.holds(v)) return kBadCoord;
    f.put_coord(p + i * cs, v);
  }
  return kOk;
}

// Reads record r into a caller's buffer and makes it the record read last.
void read_at(FeatFile& f, int32_t r, int32_t* rec, int32_t maxpts, int32_t& status) {
  size_t n = 0;
  const char* p = record(f, r, n);
  if (!p) {
    // A record past the count is simply missing; one within the count that cannot be had means a
    // damaged file.
    status = r > f.nrec ? kMissing : kCorrupt;
    return;
  }
  status = fill(f, p, rec, maxpts);
  // The position moves only on success. After kSmall the same ARCRD call can be repeated with a
  // larger buffer and gets the same arc.
  if (status == kOk) {
    // Both positions count from 0 while r counts from 1: reading record 5 sets last to 4 and next
    // to 5, and ARCRD then reads 5 + 1 = 6.
    f.last = r - 1;
    f.next = static_cast<size_t>(r);
  }
}

// Writes record r (1 .. count + 1) from the arc in f.scratch.
int32_t store_at(FeatFile& f, int32_t r) {
  // Callers keep r within 1 .. nrec + 1, so anything but nrec + 1 is an existing record to
  // rewrite.
  int32_t st = r == f.nrec + 1 ? append_record(f, f.scratch.data(), f.scratch.size())
                               : rewrite_record(f, r, f.scratch.data(), f.scratch.size());
  if (st != kOk) return st;
  // Writing moves the sequential position too: an ARCRD after this goes on behind the record just
  // written.
  f.last = r - 1;
  f.next = static_cast<size_t>(r);
  return kOk;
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
  // Only a live ARC file blocks creation. One that ARCDEL has marked deleted is still on disk but
  // counts as gone, and an existing temporary file (kind 2) is not refused here.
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
  // next counts from 0, so next equal to nrec means that the last record has been read.
  if (f->next >= static_cast<size_t>(f->nrec)) {
    status = kMissing;
    return;
  }
  read_at(*f, static_cast<int32_t>(f->next) + 1, rec, maxpts, status);
}

void ARCRDR(const int32_t& unit, const int32_t& recno, int32_t* rec, const int32_t& maxpts, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f) {
    status = kRefused;
    return;
  }
  if (recno < 1 || recno > f->nrec) {
    status = kMissing;
    return;
  }
  read_at(*f, recno, rec, maxpts, status);
}

void ARCWT(const int32_t& unit, int32_t* head, const int32_t* body, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  int32_t h[kArcHead];
  // The record number is always the next free one; whatever the caller has in head[0] is ignored.
  // Words 2 to 7 come from the first six of the body (user id, two nodes, two polygons, count),
  // and the vertices follow at body + 6.
  h[0] = f->nrec + 1;
  h[1] = head[1];
  std::memcpy(h + 2, body, 6 * sizeof(int32_t));
  if ((status = build(*f, h, body + 6)) != kOk) return;
  if ((status = store_at(*f, f->nrec + 1)) != kOk) return;
  // The caller learns the number only once the record is stored; after a failure head is
  // unchanged.
  head[0] = h[0];
}

void ARCWTR(const int32_t& unit, const int32_t& recno, const int32_t* rec, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  // Record nrec + 1 is allowed and appends; a higher number would leave a gap and is refused.
  if (!f || !f->writable || recno < 1 || recno > f->nrec + 1) {
    status = kRefused;
    return;
  }
  // Unlike in ARCWT, the head is stored as the caller gave it, its first word included, whatever
  // recno is.
  if ((status = build(*f, rec, rec + kArcHead)) != kOk) return;
  status = store_at(*f, recno);
}

void ARCREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  count = f ? f->nrec : 0;
}

void ARCMAX(const int32_t& unit, int32_t& maxpts) {
  FeatFile* f = unit_file(unit, FKind::Arc);
  maxpts = f ? arc_maxpts(*f) : 0;
}

void ARCCLS(const int32_t& unit) { close_feature(unit, FKind::Arc); }

void ARCDEL(Fstr cover, const int32_t& kind, int32_t& status) {
  CoverRef ref;
  int32_t member = member_of(kind);
  // The kind is tested first, so a bad kind gives kRefused whether or not the coverage exists.
  if (!member || !cover_ref(cover, ref) || !ref.exists) {
    status = member ? kMissing : kRefused;
    return;
  }
  std::string path = ref.path(member);
  // An ARC file already marked deleted counts as missing, so a second ARCDEL gives kMissing
  // although the file is still there.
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
  // The rename replaces an ARC file that is still in place, which is why ARCDEL can leave a marked
  // one on disk until now.
  if (fault_rename(tmp.c_str(), ref.path(mofeat::kMemArc).c_str()) != 0) {
    status = kWriteFailed;
    return;
  }
  transient_forget(tmp);
  // Cleared only after the rename has succeeded. If the mark stayed, ARCCRE and ARCDEL would take
  // the new ARC file for a deleted one.
  arc_mark_deleted(ref.final, false);
  status = kOk;
}
