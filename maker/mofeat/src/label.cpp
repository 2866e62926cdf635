// Label points of a coverage.
#include "mofeat/label.h"

#include <cstring>

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;

namespace {

// Reads and appends fixed-size label records through units that LABOPN and LABCRE hand out and
// LABCLS gives back. Every routine taking a unit looks it up as kind Lab, so a unit of another
// feature kind is not accepted. LABRD, LABRDR and LABWT share one position in the file: each
// success moves it, so LABRD after LABRDR of record 5 returns record 6. Coordinates are in the
// file's precision on disk and double in the caller's arrays.
void fill(const FeatFile& f, const char* p, int32_t* ipart, double* rpart) {
  std::memcpy(ipart, p, 4 * mofeat::kLabInt);
  for (int k = 0; k < mofeat::kLabReal; ++k) rpart[k] = f.coord(p + 4 * mofeat::kLabInt + k * f.cs());
}

void read_at(FeatFile& f, int32_t r, int32_t* ipart, double* rpart, int32_t& status) {
  size_t n = 0;
  const char* p = record(f, r, n);
  if (!p) {
    status = kCorrupt;
    return;
  }
  fill(f, p, ipart, rpart);
  // Record numbers count from 1 but last and next from 0: reading record 5 leaves last at 4 and
  // next at 5, which is record 6.
  f.last = r - 1;
  f.next = static_cast<size_t>(r);
  status = kOk;
}

}  // namespace

void LABOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status) {
  unit = 0;
  status = kind == 1 ? open_feature(FKind::Lab, mofeat::kMemLab, cover, {}, access, false, unit) : kRefused;
}

void LABCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status) {
  unit = 0;
  CoverRef ref;
  if (mode != 1 || kind != 1) {
    status = kRefused;
    return;
  }
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  // ref.exists is also true for a coverage this process is still building, so a second LAB file is
  // refused there too.
  if (ref.exists && is_file(ref.path(mofeat::kMemLab))) {
    status = kRefused;
    return;
  }
  status = open_feature(FKind::Lab, mofeat::kMemLab, cover, {}, 1, true, unit);
}

void LABRD(const int32_t& unit, int32_t* ipart, double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  if (!f) {
    status = kRefused;
    return;
  }
  if (f->next >= static_cast<size_t>(f->nrec)) {
    status = kMissing;
    return;
  }
  read_at(*f, static_cast<int32_t>(f->next) + 1, ipart, rpart, status);
}

void LABRDR(const int32_t& unit, const int32_t& recno, int32_t* ipart, double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  if (!f) {
    status = kRefused;
    return;
  }
  if (recno < 1 || recno > f->nrec) {
    status = kMissing;
    return;
  }
  read_at(*f, recno, ipart, rpart, status);
}

void LABWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  const size_t cs = f->cs();
  char rec[4 * mofeat::kLabInt + 8 * mofeat::kLabReal];
  std::memcpy(rec, ipart, 4 * mofeat::kLabInt);
  for (int k = 0; k < mofeat::kLabReal; ++k) {
    // The record is composed completely before it is appended, so a coordinate the file's
    // precision cannot hold leaves the file unchanged.
    if (!f->holds(rpart[k])) {
      status = kBadCoord;
      return;
    }
    f->put_coord(rec + 4 * mofeat::kLabInt + k * cs, rpart[k]);
  }
  status = append_record(*f, rec, 4 * mofeat::kLabInt + mofeat::kLabReal * cs);
  if (status != kOk) return;
  f->last = f->nrec - 1;
  f->next = static_cast<size_t>(f->nrec);
}

void LABREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  count = f ? f->nrec : 0;
}

void LABCLS(const int32_t& unit) { close_feature(unit, FKind::Lab); }
