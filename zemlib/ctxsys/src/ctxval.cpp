// Context items and number formatting by the format code.
#include <cstdint>
#include <cstring>

#include "ctxsys/ctxsys.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/words.h"

namespace {

// The item of the current entry's slot (0.0 when the map gives no slot inside the tables).
float per_entry(const ContextBlock& c, int32_t item, int32_t slot) {
  // A slot of 0, which the map holds until it is filled, gives 0.0 here; element 0 of the tables
  // belongs to items 14 and 16 and must not be read as an entry.
  if (slot < 1 || slot > kContextEntries) return 0.0f;
  const auto s = static_cast<size_t>(slot);
  auto unpacked = [](const int32_t* w) {
    int32_t v = 0, st = 0;
    CTXUNP(w, v, st);
    // A packed value that unpacks as negative is reported as -1.0, whatever its size.
    return st == 0 ? static_cast<float>(v) : -1.0f;
  };
  switch (item) {
    case 1: return static_cast<float>(c.item1[s]);
    case 2: return c.item2[s];
    case 3: return unpacked(c.packed3[s]);
    case 4: return c.pair_a[s][1];
    case 6: return c.pair_a[s][0];
    case 8: return static_cast<float>(c.item8[s]);
    case 9: return static_cast<float>(c.item9[s]);
    case 10: return c.item10[s];
    case 11: return c.pair_b[s][0];
    case 12: return c.pair_b[s][1];
    case 23: return c.item23[s];
    case 24: return static_cast<float>(c.item24[s]);
    case 25: return static_cast<float>(c.item25[s]);
    case 26: return static_cast<float>(c.item26[s]);
    case 27: return c.item27[s];
    case 28: return unpacked(c.packed28[s]);
    case 29: return static_cast<float>(c.item29[s]);
    // Items 17 to 22 have no table, so they end here as 0.0.
    default: return 0.0f;
  }
}

bool is_global(int32_t item) {
  return item == 5 || item == 7 || item == 13 || item == 14 || item == 15 || item == 16 || item == 30;
}

}  // namespace

float VALCTX(const int32_t& item) {
  const ContextBlock& c = ctxcmn;
  if (item < 1 || item > 30) {
    MESRTN(Fstr("VALCTX"));
    FATAL("BAD ITYPE ", -1);
  }
  float v = 0.0f;
  switch (item) {
    case 5: v = static_cast<float>(c.current); break;
    case 7: v = static_cast<float>(c.item7); break;
    case 13: v = c.item13; break;
    case 14: v = c.item23[0]; break;
    case 15: v = static_cast<float>(c.format_code); break;
    case 16: v = static_cast<float>(c.item24[0]); break;
    case 30: v = static_cast<float>(c.item30); break;
    default: break;
  }
  // Entries count from 1 and the map from 0, hence current - 1. Without the is_global test the 0.0
  // default of per_entry would overwrite items such as 5 or 15.
  if (!is_global(item) && c.current >= 1 && c.current <= kContextEntries)
    v = per_entry(c, item, c.map[c.current - 1]);
  return v;
}

void VALCTR(const int32_t& item, float& value) { value = VALCTX(item); }

void CTXNUM(const double& value, Fstr text) {
  const int32_t w = ctxcmn.format_code;
  int32_t len = 0;
  if (w == 99) {
    CHRDBL(value, text, len);
    return;
  }
  if (w >= 0) {
    CHRNUM(value, w, text, len);
    return;
  }
  const int32_t zero = 0;
  CHRNUM(value, zero, text, len);
  // Keep the first |w| digits, "x" for every later character, then a point.
  const int32_t last = text.lenchr();
  int32_t first = 0;
  while (first < last && (text[first] == ' ' || text[first] == '-')) ++first;
  // With code -2 a text of "1234" becomes "12xx." and "-1234" becomes "-12xx.", since leading
  // blanks and the sign do not count as digits. When the text has no more than |w| digits, nothing
  // is replaced and only the point is added, if the field has room.
  const int32_t keep = -w;
  for (int32_t k = first + keep; k < last; ++k) text.at(k) = 'x';
  if (last < text.len()) text.at(last) = '.';
}

void CTXUNP(const int32_t* words, int32_t& value, int32_t& status) {
  int32_t w[3];
  const int32_t three = 3;
  // The words are copied first so that SWPWRD changes the copy and not the caller's table.
  MOVEI(three, words, w);
  for (int32_t& x : w) SWPWRD(x);
  int16_t first = 0;
  std::memcpy(&first, &w[0], sizeof first);
  // Only the first 16 bits of the swapped first word count, so a good value lies between 0 and
  // 32767. On a negative one `value` is left untouched.
  if (first < 0) {
    status = -1;
    return;
  }
  value = first;
  status = 0;
}
