// Polygons: the PAL file, region subclass PAL files and their RXP files.
#include "mofeat/pal.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "featfile.h"
#include "mofeat/cover.h"

using namespace mofeat_impl;
using mofeat::kPalHead;
using mofeat::kPalPart;

namespace {

std::string sub_of(Fstr subclass) { return lower(subclass.str()); }

void fill(const PalRec& p, int32_t* ipart, double* rpart) {
  int32_t n = static_cast<int32_t>(p.ent.size() / 3);
  ipart[0] = p.number;
  ipart[1] = n;
  size_t k = static_cast<size_t>(std::min(n, kPalPart)) * 3;
  if (k) std::memcpy(ipart + kPalHead, p.ent.data(), k * 4);
  for (int i = 0; i < mofeat::kPalReal; ++i) rpart[i] = p.box[i];
}

int32_t create_pal(int32_t& unit, Fstr cover, int32_t member, const std::string& sub) {
  CoverRef ref;
  if (!cover_ref(cover, ref)) return kMissing;
  if (member == mofeat::kMemSubPal && !ref.exists) return kMissing;  // subclasses of a coverage
  return open_feature(FKind::Pal, member, cover, sub, 1, true, unit);
}

int32_t delete_member(Fstr cover, int32_t member, const std::string& sub) {
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return kMissing;
  std::string file = member_file(ref.conv, ref.precision ? ref.precision : 1, member, sub);
  if (file.empty()) return kRefused;
  std::string path = join(ref.dir, file);
  if (!is_file(path)) return kMissing;
  return ::unlink(path.c_str()) == 0 ? kOk : kWriteFailed;
}

}  // namespace

void PALOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status) {
  unit = 0;
  status = kind == 1 ? open_feature(FKind::Pal, mofeat::kMemPal, cover, {}, access, false, unit) : kRefused;
}

void PALCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status) {
  unit = 0;
  status = (mode == 1 && kind == 1) ? create_pal(unit, cover, mofeat::kMemPal, {}) : kRefused;
}

void PALOPN3(int32_t& unit, Fstr cover, Fstr subclass, const int32_t& access, int32_t& status) {
  unit = 0;
  status = open_feature(FKind::Pal, mofeat::kMemSubPal, cover, sub_of(subclass), access, false, unit);
}

void PALCRE3(int32_t& unit, Fstr cover, Fstr subclass, const int32_t& mode, int32_t& status) {
  unit = 0;
  status = mode == 1 ? create_pal(unit, cover, mofeat::kMemSubPal, sub_of(subclass)) : kRefused;
}

void PALRD(const int32_t& unit, int32_t* ipart, double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  if (!f) {
    status = kRefused;
    return;
  }
  if (f->next >= f->pals.size()) {
    status = kMissing;
    return;
  }
  fill(f->pals[f->next], ipart, rpart);
  f->last = static_cast<long>(f->next++);
  status = kOk;
}

void PALRDM(const int32_t& unit, const int32_t& first, int32_t* entries, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  if (!f || f->last < 0 || static_cast<size_t>(f->last) >= f->pals.size()) {
    status = kRefused;
    return;
  }
  const PalRec& p = f->pals[static_cast<size_t>(f->last)];
  int32_t n = static_cast<int32_t>(p.ent.size() / 3);
  if (first < 1 || first > n) {
    status = kMissing;
    return;
  }
  int32_t k = std::min(kPalPart, n - first + 1);
  std::memcpy(entries, p.ent.data() + static_cast<size_t>(first - 1) * 3, static_cast<size_t>(k) * 12);
  status = kOk;
}

void PALWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  int32_t n = ipart[1];
  if (!f || !f->writable || n < 0 || n > kPalPart) {
    status = kRefused;
    return;
  }
  PalRec p;
  p.number = ipart[0];
  p.ent.assign(ipart + kPalHead, ipart + kPalHead + static_cast<size_t>(n) * 3);
  for (int i = 0; i < mofeat::kPalReal; ++i) p.box[i] = f->keep(rpart[i]);
  f->pals.push_back(std::move(p));
  f->dirty = true;
  f->last = static_cast<long>(f->pals.size()) - 1;
  f->next = f->pals.size();
  status = kOk;
}

void PALWTM(const int32_t& unit, const int32_t& first, const int32_t* entries, const int32_t& count,
            int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  if (!f || !f->writable || f->pals.empty() || count < 0 || count > kPalPart) {
    status = kRefused;
    return;
  }
  PalRec& p = f->pals.back();
  if (static_cast<size_t>(first) != p.ent.size() / 3 + 1) {
    status = kRefused;
    return;
  }
  p.ent.insert(p.ent.end(), entries, entries + static_cast<size_t>(count) * 3);
  f->dirty = true;
  status = kOk;
}

void PALREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  count = f ? static_cast<int32_t>(f->pals.size()) : 0;
}

void PALCLS(const int32_t& unit) { close_feature(unit, FKind::Pal); }

void PALDEL2(Fstr cover, Fstr subclass, int32_t& status) {
  status = delete_member(cover, mofeat::kMemSubPal, sub_of(subclass));
}

void PALCPY2(Fstr from, Fstr to, Fstr subclass, int32_t& status) {
  std::string sub = sub_of(subclass);
  CoverRef src, dst;
  if (!cover_ref(from, src) || !src.exists || !cover_ref(to, dst) || !dst.exists) {
    status = kMissing;
    return;
  }
  std::string sfile = member_file(src.conv, src.precision ? src.precision : 1, mofeat::kMemSubPal, sub);
  std::string dfile = member_file(dst.conv, dst.precision ? dst.precision : 1, mofeat::kMemSubPal, sub);
  if (sfile.empty() || dfile.empty()) {
    status = kRefused;
    return;
  }
  FeatFile f;
  status = load_feature(join(src.dir, sfile), FKind::Pal, f);
  if (status != kOk) return;
  // The copy takes the target's precision; it replaces the target's file in one step.
  f.precision = dst.precision ? dst.precision : 1;
  for (auto& p : f.pals)
    for (auto& v : p.box) v = f.keep(v);
  status = write_atomic(join(dst.dir, dfile), dump_feature(f)) ? kOk : kWriteFailed;
}

void RXPCRE(int32_t& unit, Fstr cover, Fstr subclass, int32_t& status) {
  unit = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  status = open_feature(FKind::Rxp, mofeat::kMemRxp, cover, sub_of(subclass), 1, true, unit);
}

void RXPCLS(const int32_t& unit) { close_feature(unit, FKind::Rxp); }

void RXPDEL(Fstr cover, Fstr subclass, int32_t& status) {
  status = delete_member(cover, mofeat::kMemRxp, sub_of(subclass));
}
