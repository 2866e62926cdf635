// The TIC file of a coverage.
#include "mofeat/tic.h"

#include <cstring>

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;

// The unit given here carries a single position, f->next, shared by reading and writing: TICRD
// moves it one record on, and TICWT sets it past the last record, so a TICRD right after a TICWT
// reports kMissing.
void TICOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status) {
  unit = 0;
  if (kind != 1 || (access != 1 && access != 2)) {
    status = kRefused;
    return;
  }
  status = open_feature(FKind::Tic, mofeat::kMemTic, cover, {}, 1, access == 2, unit);
}

void TICRD(const int32_t& unit, int32_t& id, double& x, double& y, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Tic);
  if (!f) {
    status = kRefused;
    return;
  }
  if (f->next >= static_cast<size_t>(f->nrec)) {
    status = kMissing;
    return;
  }
  size_t n = 0;
  // The position counts from 0 and records from 1, so a position of 0 reads record 1. It advances
  // only after the record was obtained.
  const char* p = record(*f, static_cast<int32_t>(f->next) + 1, n);
  if (!p) {
    status = kCorrupt;
    return;
  }
  ++f->next;
  std::memcpy(&id, p, 4);
  x = f->coord(p + 4);
  y = f->coord(p + 4 + f->cs());
  status = kOk;
}

void TICWT(const int32_t& unit, const int32_t& id, const double& x, const double& y, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Tic);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  if (!f->holds(x) || !f->holds(y)) {
    status = kBadCoord;
    return;
  }
  // Room for the id and two 8-byte coordinates: 4 + 2 * 8 = 20. When cs() is 4, only the first 12
  // bytes are appended.
  char rec[20];
  std::memcpy(rec, &id, 4);
  f->put_coord(rec + 4, x);
  f->put_coord(rec + 4 + f->cs(), y);
  status = append_record(*f, rec, 4 + 2 * f->cs());
  if (status == kOk) f->next = static_cast<size_t>(f->nrec);
}

void TICREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Tic);
  count = f ? f->nrec : 0;
}

void TICCLS(const int32_t& unit) { close_feature(unit, FKind::Tic); }
