// Selection sets: the bitmap of a table, from the current selection or the selection file.
#include <vector>

#include "internal.h"
#include "mobase/lun.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/qiro.h"
#include "selsys/selsys.h"

namespace selsys_impl {

// Finds the bitmap for a table by comparing its joined key first with the current selection in
// selcmn and then, through SELSEK, with the entries of the selection file. A match on the current
// selection yields a copy of its bit set, while a file entry has its bitmap record expanded into a
// new one. The result is 0 when neither matches.
std::string join_key(Fstr dir, Fstr word, Fstr table) {
  Ftext<128> full;
  const int32_t directory = 0;
  ANAME(dir, full, directory);
  return full.str() + "!" + std::string(word.trim()) + "!" + std::string(table.trim());
}

}  // namespace selsys_impl

using namespace selsys_impl;

namespace {

constexpr int32_t kBitmapWords = 65536;  // features 1 .. 2097152

// A copy of the current selection's bitmap.
int32_t copy_current() {
  int32_t set = 0, st = 0;
  BITCRE(set, st);
  if (st != 0) return 0;
  // The caller gets its own set, so changing it leaves the current selection as it was.
  BITCPY(selcmn.bitmap, set);
  return set;
}

// The bitmap record of the selection file: feature n is bit (n - 1) % 32 of word (n - 1) / 32.
int32_t BITRDR(int32_t rec, int32_t& set) {
  set = 0;
  std::vector<int32_t> buf(kBitmapWords);
  int32_t count = 0, st = 0;
  VREADR(selcmn.unit, rec, buf.data(), kBitmapWords, count, st);
  if (st != 0) return st;
  if (count > kBitmapWords) count = kBitmapWords;
  BITCRE(set, st);
  if (st != 0) return st;
  for (int32_t w = 0; w < count; ++w)
    for (int32_t b = 0; b < 32; ++b)
      if (static_cast<uint32_t>(buf[static_cast<size_t>(w)]) & (1u << b)) BITSET(set, w * 32 + b + 1, 1);
  return 0;
}

}  // namespace

void SELGIB(Fstr table, Fstr directory, Fstr dirword, int32_t& bitmap) {
  bitmap = 0;
  const std::string key = join_key(directory, dirword, table);
  Fstr current(selcmn.table, 128);
  if (selcmn.fclass == 0 && current.trim() == key) {
    bitmap = copy_current();
    return;
  }
  // With a class set, selcmn.table names a coverage, so the class table's name is worked out by
  // INFCOV before the keys are compared.
  if (selcmn.fclass != 0) {
    Ftext<128> cdir;
    Ftext<8> cword;
    Ftext<32> prefix, ctable;
    INFARC(current, cdir, cword, prefix);
    INFCOV(prefix, selcmn.fclass, Fstr(selcmn.subclass, 128), ctable);
    if (cdir.str() + "!" + cword.str() + "!" + ctable.str() == key) {
      bitmap = copy_current();
      return;
    }
  }
  const int32_t remembered = selcmn.position;
  int32_t v1 = 0, v2 = 0, found = 0;
  const int32_t any = -1;
  SELSEK(Fstr(key), any, " ", selcmn.state, v1, v2, found);
  if (found) {
    int32_t set = 0;
    // SELSEK leaves the found entry in selcmn.position: entry 4 has its bitmap in record 11. The
    // position must therefore be used before it is restored below.
    if (BITRDR(3 * selcmn.position - 1, set) != 0) {
      MESRTN("SELGIB");
      FATAL("Error in reading selection file.", -1);
    }
    bitmap = set;
  }
  // Puts back the search start, so this lookup does not move it for later searches.
  selcmn.position = remembered;
}

void SELGBF(Fstr table, Fstr directory, Fstr dirword, int32_t& bitmap) { SELGIB(table, directory, dirword, bitmap); }
