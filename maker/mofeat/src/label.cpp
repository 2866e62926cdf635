// Label points of a coverage.
#include "mofeat/label.h"

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;

namespace {
void fill(const LabRec& l, int32_t* ipart, double* rpart) {
  for (int k = 0; k < mofeat::kLabInt; ++k) ipart[k] = l.i[k];
  for (int k = 0; k < mofeat::kLabReal; ++k) rpart[k] = l.r[k];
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
  if (f->next >= f->labs.size()) {
    status = kMissing;
    return;
  }
  fill(f->labs[f->next], ipart, rpart);
  f->last = static_cast<long>(f->next++);
  status = kOk;
}

void LABRDR(const int32_t& unit, const int32_t& recno, int32_t* ipart, double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  if (!f) {
    status = kRefused;
    return;
  }
  if (recno < 1 || static_cast<size_t>(recno) > f->labs.size()) {
    status = kMissing;
    return;
  }
  fill(f->labs[static_cast<size_t>(recno) - 1], ipart, rpart);
  f->last = recno - 1;
  f->next = static_cast<size_t>(recno);
  status = kOk;
}

void LABWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  if (!f || !f->writable) {
    status = kRefused;
    return;
  }
  LabRec l;
  for (int k = 0; k < mofeat::kLabInt; ++k) l.i[k] = ipart[k];
  for (int k = 0; k < mofeat::kLabReal; ++k) l.r[k] = f->keep(rpart[k]);
  f->labs.push_back(l);
  f->dirty = true;
  f->last = static_cast<long>(f->labs.size()) - 1;
  f->next = f->labs.size();
  status = kOk;
}

void LABREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Lab);
  count = f ? static_cast<int32_t>(f->labs.size()) : 0;
}

void LABCLS(const int32_t& unit) { close_feature(unit, FKind::Lab); }
