// Weight table: opened once, sorted on CODE into a temporary table, searched per lookup.
#include "gridsys/weight.h"

#include <cstring>
#include <limits>
#include <vector>

#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"

WeightBlock whtcmn;

namespace {
const int32_t kCode = -1;
}  // namespace

void WHTOPN(Fstr name, int32_t& status) {
  whtcmn = WeightBlock{};
  if (name.blank()) return;

  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(name, dir, word, table);
  int32_t user = 0, nrec = 0, reclen = 0, st = 0;
  const int32_t read = 1;
  VIVIRU(table, dir, word, read, user, nrec, reclen, st);
  if (st != 0 || user <= 0) {
    NONFTL("Cannot open weight table.", kCode);
    status = -1;
    return;
  }

  // CODE, then WEIGHT: each must be there and must not be of the character type.
  struct Item {
    const char* name;
    int32_t* desc;
    const char* missing;
    int32_t missing_status;
    const char* character;
    int32_t character_status;
  };
  const Item items[] = {
      {"CODE", whtcmn.code, "Item \"CODE\" not found in weight table.", -2, "Item \"CODE\" must be numeric.", -4},
      {"WEIGHT", whtcmn.weight, "Item \"WEIGHT\" not found in weight table.", -3, "Item \"WEIGHT\" must be numeric.",
       -5},
  };
  for (const Item& item : items) {
    int32_t found = 0;
    INFEXI(user, item.name, static_cast<int32_t>(std::strlen(item.name)), item.desc, found);
    const bool character = found && item.desc[2] == mofeat::kItemChar;
    if (found && !character) continue;
    NONFTL(found ? item.character : item.missing, kCode);
    INFCLS(user);
    status = found ? item.character_status : item.missing_status;
    return;
  }

  // The sorted copy: a temporary table derived from "XYZ", with the user's items.
  Ftext<128> seed;
  const int32_t scratch = -1;
  ANAME("XYZ", seed, scratch);
  Ftext<128> tdir;
  Ftext<8> tword;
  Ftext<32> ttable;
  INFARC(seed, tdir, tword, ttable);
  int32_t sorted = 0;
  INFTMP(ttable, tdir, tword, st);
  if (st == 0) INFDEF(ttable, tdir, tword, user, sorted, st);
  if (st != 0 || sorted <= 0) {
    NONFTL("Unable to create sorted weight table.", kCode);
    INFCLS(user);
    status = -6;
    return;
  }
  Ftext<32> keys("CODE");
  INFSRT(user, sorted, keys, st);
  if (st != 0) {
    NONFTL("Unable to sort weight table.", kCode);
    INFCLS(user);
    INFCLS(sorted);
    INFERS(ttable, tdir, tword, st);
    status = -7;
    return;
  }
  INFCLS(user);
  whtcmn.handle = sorted;
  const int32_t count = 6, length = 2;
  INFINF(sorted, count, whtcmn.nrec);
  INFINF(sorted, length, whtcmn.reclen);
  status = 0;
}

void WHTTYP(const int32_t& type) { whtcmn.type = type == 2 ? 2 : 1; }

void WHTGET(const double& code, double& weight) {
  weight = 0;
  if (whtcmn.handle == 0) return;
  std::vector<int32_t> buf(static_cast<size_t>(whtcmn.reclen / 4 + 1), 0);
  int32_t st = 0;
  // A code as the grid holds it; a CODE that does not decode counts as below every code.
  const bool single = whtcmn.type == 2;
  auto in_grid = [single](double v) { return single ? static_cast<double>(static_cast<float>(v)) : v; };
  auto key = [&](int32_t r) {
    int32_t s = 0;
    double v = 0;
    INFGET(whtcmn.handle, r, buf.data(), s);
    if (s == 0) {
      Ftext<320> text;
      INFDEC(buf.data(), whtcmn.code, v, text, s);
    }
    return s == 0 ? in_grid(v) : -std::numeric_limits<double>::infinity();
  };
  // Binary search of the copy sorted on CODE for the first record whose code is not below the
  // code asked for (rounding to single precision keeps the order).
  const double want = in_grid(code);
  int32_t lo = 1, hi = whtcmn.nrec + 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (key(mid) < want)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > whtcmn.nrec || key(lo) != want) return;
  const int32_t rec = lo;
  INFGET(whtcmn.handle, rec, buf.data(), st);
  if (st == 0) {
    Ftext<320> text;
    INFDEC(buf.data(), whtcmn.weight, weight, text, st);
  }
  if (st != 0) {
    MESINT(rec);
    NONFTL("Error decoding \"WEIGHT\" in record %1% of weight table.", kCode);
  }
}

void WHTCLS() {
  if (whtcmn.handle == 0) return;
  Ftext<128> full;
  int32_t st = 0;
  INFFTI(whtcmn.handle, full, st);
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(full, dir, word, table);
  // Erased while still open, the sorted copy is dropped at the close and never stored.
  INFERS(table, dir, word, st);
  INFCLS(whtcmn.handle);
  whtcmn = WeightBlock{};
}
