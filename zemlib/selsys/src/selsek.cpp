// Selection sets: the search of the selection file, round from the entry found last.
#include <array>

#include "internal.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/stream.h"
#include "mobase/vfile.h"
#include "mofeat/qiro.h"
#include "selsys/selsys.h"

using namespace selsys_impl;

namespace {

// Keys fold as the 256-character fields they are kept in: cut there and trailing blanks
// dropped, so that a key and its stored copy compare equal.
std::string upper(std::string s) {
  Ftext<256> f(s);
  CHRCAS(f);
  return f.str();
}

// A table key: the joined form "directory!word!table" as it is, or a table path split by the
// feature library's name rules.
std::string table_key(Fstr key) {
  std::string k(key.trim());
  size_t b = k.rfind('!');
  size_t a = b == std::string::npos || b == 0 ? std::string::npos : k.rfind('!', b - 1);
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  if (a != std::string::npos) {
    Ftext<128> d(k.substr(0, a));
    return join_key(d, Ftext<8>(k.substr(a + 1, b - a - 1)), Ftext<32>(k.substr(b + 1)));
  }
  INFPTH(key, dir, word, table);
  return join_key(dir, word, table);
}

}  // namespace

void SELSEK(Fstr key, const int32_t& fclass, Fstr subclass, const int32_t& state, int32_t& value1,
            int32_t& value2, int32_t& found) {
  found = 0;
  value1 = value2 = 0;
  std::string want;
  if (fclass == -1) {
    want = table_key(key);
  } else {
    Ftext<128> full;
    const int32_t directory = 0;
    ANAME(key, full, directory);
    want = full.str();
  }
  want = upper(want);
  const std::string sub = upper(std::string(subclass.trim()));
  const int32_t cls = fclass == -1 ? 0 : fclass;
  if (selcmn.count <= 0) return;
  if (selcmn.position > selcmn.count || selcmn.position < 1) selcmn.position = 1;
  const int32_t start = selcmn.position;
  int32_t remembered = 0, r1 = 0, r2 = 0;
  do {
    const int32_t p = selcmn.position;
    std::array<int32_t, kSelHeader> h{};
    int32_t n = 0, st = 0;
    VREADR(selcmn.unit, 3 * p - 2, h.data(), kSelHeader, n, st);
    if (st != 0 && st != -2) {
      const int32_t zero = 0;
      MESCHR("(SELSEK)", 8, zero);
      FATAL("Error in reading selection file. %1% !", -1);
    }
    if (st == 0) {
      Ftext<128> stored;
      STRCH(h.data(), 128, stored);
      const int32_t eclass = h[32];
      Ftext<16> esub;
      STRCH(h.data() + 35, 16, esub);
      if (stored.str() == want && eclass == cls && h[39] == state) {
        const bool own = eclass == 6 || eclass == 7 || eclass == 8 || eclass == 11;
        if ((own ? upper(esub.str()) : sub) == sub) {
          value1 = h[33];
          value2 = h[34];
          found = 1;
          return;
        }
      }
      if (fclass == -1 && remembered == 0 && eclass != 0) {
        // A coverage entry: its class table named as a table key.
        Ftext<128> dir;
        Ftext<8> word;
        Ftext<32> prefix, table;
        INFARC(stored, dir, word, prefix);
        INFCOV(prefix, eclass, esub, table);
        if (!Fstr(table).blank() && upper(join_key(dir, word, table)) == want) {
          remembered = p;
          r1 = h[33];
          r2 = h[34];
        }
      }
    }
    selcmn.position = p >= selcmn.count ? 1 : p + 1;
  } while (selcmn.position != start);
  if (fclass == -1 && remembered != 0) {
    selcmn.position = remembered;
    value1 = r1;
    value2 = r2;
    found = 1;
  }
}
