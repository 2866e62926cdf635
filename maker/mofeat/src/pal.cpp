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

// Reads, writes, copies and deletes polygon files, for the whole coverage or for a subclass whose
// name is lowered first. A record is its number and entry count, a box in the file's precision,
// then entries of three 4-byte integers. At most kPalPart entries pass in one call, so longer
// records are read by PALRD followed by PALRDM, and written by PALWT followed by PALWTM. PALRDM
// works on the record that was read or written last, PALWTM on the last record of the file.
std::string sub_of(Fstr subclass) { return lower(subclass.str()); }

// Number, entry count and first kPalPart entries, and the box, of a record of the file.
void fill(const FeatFile& f, const char* p, int32_t* ipart, double* rpart) {
  int32_t n;
  std::memcpy(ipart, p, 4);
  std::memcpy(&n, p + 4, 4);
  ipart[1] = n;
  const char* box = p + 8;
  for (int i = 0; i < mofeat::kPalReal; ++i) rpart[i] = f.coord(box + i * f.cs());
  // ipart[1] keeps the full count even when fewer entries are copied. With n = kPalPart + 5 the
  // caller gets kPalPart entries here and fetches the other 5 by PALRDM with first = kPalPart + 1.
  size_t k = static_cast<size_t>(std::min(n, kPalPart)) * 3;
  if (k) std::memcpy(ipart + kPalHead, box + mofeat::kPalReal * f.cs(), k * 4);
}

int32_t entry_count(const char* p) {
  int32_t n;
  std::memcpy(&n, p + 4, 4);
  return n;
}

int32_t create_pal(int32_t& unit, Fstr cover, int32_t member, const std::string& sub) {
  CoverRef ref;
  if (!cover_ref(cover, ref)) return kMissing;
  // The main PAL file may be the first file of a new coverage, so only the subclass member insists
  // on an existing one.
  if (member == mofeat::kMemSubPal && !ref.exists) return kMissing;  // subclasses of a coverage
  return open_feature(FKind::Pal, member, cover, sub, 1, true, unit);
}

int32_t delete_member(Fstr cover, int32_t member, const std::string& sub) {
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return kMissing;
  // A coverage without a known precision is treated as single. The names of subclass PAL and RXP
  // files do not depend on it.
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
  if (f->next >= static_cast<size_t>(f->nrec)) {
    status = kMissing;
    return;
  }
  int32_t r = static_cast<int32_t>(f->next) + 1;
  size_t n = 0;
  const char* p = record(*f, r, n);
  if (!p) {
    status = kCorrupt;
    return;
  }
  fill(*f, p, ipart, rpart);
  f->last = r - 1;
  f->next = static_cast<size_t>(r);
  status = kOk;
}

void PALRDM(const int32_t& unit, const int32_t& first, int32_t* entries, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  size_t size = 0;
  // A negative last means that no record has been read or written on this unit yet, so there is
  // nothing to continue.
  const char* p = f && f->last >= 0 ? record(*f, static_cast<int32_t>(f->last) + 1, size) : nullptr;
  if (!p) {
    status = kRefused;
    return;
  }
  int32_t n = entry_count(p);
  if (first < 1 || first > n) {
    status = kMissing;
    return;
  }
  int32_t k = std::min(kPalPart, n - first + 1);
  // Skips number and count (8 bytes), the box, and the entries before first at 12 bytes each:
  // first = 4 starts 36 bytes after the box.
  const char* at = p + 8 + mofeat::kPalReal * f->cs() + static_cast<size_t>(first - 1) * 12;
  std::memcpy(entries, at, static_cast<size_t>(k) * 12);
  status = kOk;
}

void PALWT(const int32_t& unit, const int32_t* ipart, const double* rpart, int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  int32_t n = ipart[1];
  // The count is checked before anything is copied from ipart. Entries beyond kPalPart have to
  // follow through PALWTM.
  if (!f || !f->writable || n < 0 || n > kPalPart) {
    status = kRefused;
    return;
  }
  const size_t cs = f->cs();
  f->scratch.resize(8 + mofeat::kPalReal * cs + static_cast<size_t>(n) * 12);
  char* p = f->scratch.data();
  std::memcpy(p, ipart, 8);
  for (int i = 0; i < mofeat::kPalReal; ++i) {
    // Nothing has reached the file yet, so a value that does not fit leaves only the scratch
    // buffer changed.
    if (!f->holds(rpart[i])) {
      status = kBadCoord;
      return;
    }
    f->put_coord(p + 8 + i * cs, rpart[i]);
  }
  if (n) std::memcpy(p + 8 + mofeat::kPalReal * cs, ipart + kPalHead, static_cast<size_t>(n) * 12);
  status = append_record(*f, f->scratch.data(), f->scratch.size());
  if (status != kOk) return;
  // The new record becomes the current one, so PALRDM can read it back, while PALRD finds the end
  // of the file.
  f->last = f->nrec - 1;
  f->next = static_cast<size_t>(f->nrec);
}

void PALWTM(const int32_t& unit, const int32_t& first, const int32_t* entries, const int32_t& count,
            int32_t& status) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  size_t size = 0;
  const char* p = f && f->writable && f->nrec > 0 ? record(*f, f->nrec, size) : nullptr;
  if (!p || count < 0 || count > kPalPart) {
    status = kRefused;
    return;
  }
  int32_t n = entry_count(p);
  // Entries can only continue the record without gap or overlap: after PALWT with 100 entries,
  // first must be 101.
  if (first != n + 1) {
    status = kRefused;
    return;
  }
  // The count at the front of the record has to grow with the entries, so the new total goes along
  // with them.
  status = extend_last(*f, 1, n + count, reinterpret_cast<const char*>(entries),
                       static_cast<size_t>(count) * 12);
}

void PALREC(const int32_t& unit, int32_t& count) {
  FeatFile* f = unit_file(unit, FKind::Pal);
  count = f ? f->nrec : 0;
}

void PALCLS(const int32_t& unit) { close_feature(unit, FKind::Pal); }

void PALDEL2(Fstr cover, Fstr subclass, int32_t& status) {
  status = delete_member(cover, mofeat::kMemSubPal, sub_of(subclass));
}

void PALCPY2(Fstr from, Fstr to, Fstr subclass, int32_t& status) {
  std::string sub = sub_of(subclass);
  CoverRef src, dst;
  // Both coverages must exist, but either may still be under construction, in which case its
  // temporary directory is used.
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
  status = open_file(join(src.dir, sfile), FKind::Pal, f);
  if (status != kOk) return;
  // The copy takes the target's precision; it replaces the target's file in one step.
  FeatFile dst_file;
  dst_file.kind = FKind::Pal;
  dst_file.precision = dst.precision ? dst.precision : 1;
  std::string dpath = join(dst.dir, dfile);
  FileStore out;
  std::vector<char> rec;
  const char* head = f.store.view(0, kHeadBytes);
  // Set ahead so that each plain return below reports a failed copy; only a coordinate that does
  // not fit and the final success change it.
  status = kWriteFailed;
  if (!head || !out.create(dst.dir, dfile)) return;
  std::vector<char> h(head, head + kHeadBytes);
  // The third header word is the precision. The rest of the header, including the record count, is
  // taken over as it is, since the copy has the same number of records.
  std::memcpy(h.data() + 8, &dst_file.precision, 4);
  if (!out.append(h.data(), h.size())) return;
  for (int32_t r = 1; r <= f.nrec; ++r) {
    size_t n = 0;
    const char* p = record(f, r, n);
    if (!p) return;
    const size_t in_box = mofeat::kPalReal * f.cs(), out_box = mofeat::kPalReal * dst_file.cs();
    // Only the box changes size. A 60-byte record with a 16-byte box becomes 76 bytes when the
    // target's box takes 32.
    rec.resize(n - in_box + out_box);
    std::memcpy(rec.data(), p, 8);
    for (int i = 0; i < mofeat::kPalReal; ++i) {
      double v = f.coord(p + 8 + i * f.cs());
      // Going from double to single can meet a value that the target cannot hold; the copy then
      // stops with the target file untouched.
      if (!dst_file.holds(v)) {
        status = kBadCoord;
        return;
      }
      dst_file.put_coord(rec.data() + 8 + i * dst_file.cs(), v);
    }
    std::memcpy(rec.data() + 8 + out_box, p + 8 + in_box, n - 8 - in_box);
    if (!out.append(rec.data(), rec.size())) return;
  }
  std::string temp;
  // The target keeps its old file until every record has been written and the rename succeeds.
  if (out.finish(temp) && commit_file(temp, dpath)) status = kOk;
}

void RXPCRE(int32_t& unit, Fstr cover, Fstr subclass, int32_t& status) {
  unit = 0;
  CoverRef ref;
  // Unlike PALCRE, this never starts a new coverage, though one still being built counts as
  // existing.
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
