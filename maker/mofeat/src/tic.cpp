// The TIC file of a coverage.
#include "mofeat/tic.h"

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;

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
  if (f->next >= f->tics.size()) {
    status = kMissing;
    return;
  }
  const TicRec& t = f->tics[f->next++];
  id = t.id;
  x = t.x;
  y = t.y;
  status = kOk;
}

void TICWT(const int32_t& unit, const int32_t& id, const double& x, const double& y, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Tic);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  f->tics.push_back({id, f->keep(x), f->keep(y)});
  f->dirty = true;
  f->next = f->tics.size();
  status = kOk;
}

void TICREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Tic);
  count = f ? static_cast<int32_t>(f->tics.size()) : 0;
}

void TICCLS(const int32_t& unit) { close_feature(unit, FKind::Tic); }
