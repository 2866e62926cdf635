// PAT routines: the raw PAT data file of a point coverage and the table defined over it.
#include "salvin/pat.h"

#include <cstring>
#include <vector>

#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"

// Builds a coverage's attribute table in two stages: a raw file of fixed-length records, then a
// table definition laid over it. The order is PATCRE, PATWRT for the records, PATCLS, then PATDEF.
// patcmn carries the record kind from PATCRE to PATWRT and the value item's name from PATCRE to
// PATDEF, so one table is built at a time. PATOPN and PATGET read a finished table and do not use
// patcmn.
PatBlock patcmn;

// Blank-filled with no terminating zero, because PATDEF copies all 16 characters as a fixed-width
// name.
PatBlock::PatBlock() { std::memset(item, ' ', sizeof item); }

namespace {

// Member kind of ANAME that names a coverage's PAT data file.
constexpr int32_t kNamePatData = 18;

// Little-endian bytes of the record: the file's byte order whatever the host's.
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
void put64(unsigned char* p, double d) {
  uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  // The low word goes first, so the eight bytes together are little-endian as well.
  put32(p, static_cast<uint32_t>(v));
  put32(p + 4, static_cast<uint32_t>(v >> 32));
}
double get64(const unsigned char* p) {
  uint64_t v = get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// Item definitions: binary integer, single and double.
constexpr int32_t kIntDef[11] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
constexpr int32_t kSingleDef[11] = {6, 4, 12, 3, 4, 0, -1, -1, -1, -1, 0};
constexpr int32_t kDoubleDef[11] = {6, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};

}  // namespace

int32_t pat_reclen(int32_t ktype) {
  switch (ktype) {
    // Two doubles and two integers take 8 + 8 + 4 + 4 = 24 bytes; either kind of value adds 4.
    case kPatPlain: return 24;
    case kPatInteger:
    case kPatFloat: return 28;
    default: return 0;
  }
}

bool pat_item_wanted(Fstr item) {
  std::string_view t = item.trim();
  // The comparison is case-sensitive, so "null" counts as an item name.
  return !t.empty() && t != "NULL" && t != "#";
}

void PATCRE(int32_t& unit, Fstr cover, const int32_t& ktype, Fstr item, int32_t& status) {
  if (ktype < kPatPlain || ktype > kPatFloat) fatalC("Invalid KTYPE parameter (PATCRE).", -1);
  patcmn.ktype = ktype;
  Fstr name(patcmn.item);
  // Cleared first so that a name from an earlier call does not remain when this item is not
  // wanted.
  name.clear();
  if (pat_item_wanted(item)) name.set(item.all().substr(0, static_cast<size_t>(name.len())));
  Ftext<128> file;
  ANAME(cover, file, kNamePatData);
  ICREAT(unit, file, pat_reclen(ktype), status);
  if (status != 0) {
    MESCHR(cover, LENCHR(cover), -1);
    WARN("Unable to create PAT file in %1% (PATCRE).", -1);
    status = -1;
  }
}

void PATWRT(const int32_t& unit, const PatRecord& rec, const int32_t& recno) {
  // Seven words hold the longest record, 28 bytes. The value is stored for the plain kind too, but
  // the length of 24 passed to IWRITE ends before it.
  int32_t words[7];
  unsigned char* b = reinterpret_cast<unsigned char*>(words);
  put64(b, rec.area);
  put64(b + 8, rec.perimeter);
  put32(b + 16, static_cast<uint32_t>(rec.number));
  put32(b + 20, static_cast<uint32_t>(rec.id));
  put32(b + 24, static_cast<uint32_t>(rec.value));
  int32_t length = pat_reclen(patcmn.ktype), status = 0;
  IWRITE(unit, recno, words, length, status);
  if (status != 0) {
    MESINT(recno);
    FATAL("Unable to write PAT record number %1% (PATWRT).", -1);
  }
}

void PATCLS(const int32_t& unit, int32_t& status) { ICLOSE(unit, status); }

void PATADD(const int32_t& handle, const char* names, const int32_t& width, const int32_t* codes,
            const int32_t* idef, const int32_t* sdef, const int32_t* ddef, const int32_t& count,
            int32_t& status) {
  status = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* def = nullptr;
    switch (codes[i]) {
      case 1: def = idef; break;
      case 2: def = sdef; break;
      case 3: def = ddef; break;
      default: fatalC("Invalid item format type (PATADD).", -1);
    }
    // Name i starts i * width characters in: with width 16, the third name is at offset 32.
    Fstr name(const_cast<char*>(names) + static_cast<size_t>(i) * static_cast<size_t>(width), width);
    int32_t st = 0;
    INFADI(handle, name, Fstr(""), Fstr(""), def, mofeat::kAddLast, st);
    if (st != 0) {
      MESCHR(name, LENCHR(name), -1);
      WARN("Unable to define item %1% (PATADD).", -1);
      status = -codes[i];
      return;
    }
  }
}

void PATDEF(Fstr cover, const int32_t& ktype, int32_t& status) {
  Ftext<128> dir, data;
  Ftext<8> word;
  Ftext<32> prefix, table;
  INFARC(cover, dir, word, prefix);
  int32_t st = 0;
  INFNAM(prefix, mofeat::kTabPat, table, st);
  ANAME(cover, data, kNamePatData);
  // AREA, PERIMETER, the number item, the identifier item, the value item: 16 characters each.
  char names[5][16];
  std::memset(names, ' ', sizeof names);
  std::memcpy(names[0], "AREA", 4);
  std::memcpy(names[1], "PERIMETER", 9);
  FATITM(cover, 1, Fstr(names[2], 16));
  FATITM(cover, 2, Fstr(names[3], 16));
  std::memcpy(names[4], patcmn.item, 16);

  int32_t handle = 0;
  INFDEF(table, dir, word, 0, handle, st);
  if (st != 0) {
    WARN("Unable to define PAT (PATDEF)", -1);
    status = -1;
    return;
  }
  // These types and the order of the names must match the byte layout PATWRT writes: doubles at 0
  // and 8, integers at 16 and 20.
  const int32_t codes[4] = {3, 3, 1, 1};
  PATADD(handle, names[0], 16, codes, kIntDef, kSingleDef, kDoubleDef, 4, st);
  if (st != 0) {
    status = -2;
    return;
  }
  if (ktype == kPatInteger || ktype == kPatFloat) {
    // Both value types are 4 bytes wide, so the value sits at offset 24 in either case.
    const int32_t code = ktype == kPatInteger ? 1 : 2;
    PATADD(handle, names[4], 16, &code, kIntDef, kSingleDef, kDoubleDef, 1, st);
    if (st != 0) {
      status = ktype == kPatInteger ? -3 : -4;
      return;
    }
  }
  INFXTN(handle, data, st);
  if (st != 0) {
    status = -5;
    return;
  }
  INFCLS(handle);
  status = 0;
}

void PATOPN(Fstr cover, int32_t& handle, int32_t& status) {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix, table;
  INFARC(cover, dir, word, prefix);
  int32_t st = 0, nrec = 0, reclen = 0;
  INFNAM(prefix, mofeat::kTabPat, table, st);
  handle = 0;
  // Runs only if INFNAM succeeded; a failure of either call leaves st nonzero and ends in the one
  // warning below.
  if (st == 0) VIVIRU(table, dir, word, 1, handle, nrec, reclen, st);
  if (st != 0) {
    handle = 0;
    MESCHR(cover, LENCHR(cover), -1);
    WARN("Unable to open PAT file in %1% (PATOPN).", -1);
    status = -1;
    return;
  }
  status = 0;
}

void PATGET(const int32_t& handle, const int32_t& recno, PatRecord& rec, int32_t& status) {
  int32_t reclen = 0;
  INFINF(handle, 2, reclen);
  // The kind is inferred from the record length alone. Integer and floating tables both have 28
  // bytes, so the caller has to know how to read the value bits.
  if (reclen != pat_reclen(kPatPlain) && reclen != pat_reclen(kPatInteger)) {
    status = reclen < 0 ? -1 : -2;
    return;
  }
  std::vector<int32_t> words(static_cast<size_t>(reclen) / 4);
  INFGET(handle, recno, words.data(), status);
  // The caller's record is left untouched when the read fails.
  if (status != 0) return;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(words.data());
  rec.area = get64(b);
  rec.perimeter = get64(b + 8);
  rec.number = static_cast<int32_t>(get32(b + 16));
  rec.id = static_cast<int32_t>(get32(b + 20));
  rec.value = reclen == 28 ? static_cast<int32_t>(get32(b + 24)) : 0;
}
