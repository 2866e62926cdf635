// Encoded files: the line scrambler, writing an encoded file, and recognising one.
#include "qex/encsys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "afile/afile.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/srcsys.h"

namespace qex {

namespace {

// The scrambler's key: a setting, by default this built-in text. Whoever holds the key (or
// this code) reads every encoded file, so the key hides nothing; it only keeps macros from
// being read at a glance.
constexpr char kBuiltInKey[] = "Morvane QEX line scrambler 7.1.2";

std::string key() {
  const char* k = std::getenv("ZEM_QEX_SCRAMBLE_KEY");
  return k && *k ? std::string(k) : std::string(kBuiltInKey);
}

// The printable characters other than the blank ("!" .. "~") are shifted within their range
// by an amount that depends on the key, the mode and the position.
constexpr int32_t kFirst = 33, kRange = 94;

void scramble(int32_t mode, Fstr line, int32_t length, int32_t sign) {
  std::string k = key();
  int32_t n = std::clamp(length, 0, line.len());
  for (int32_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < kFirst || c >= kFirst + kRange) continue;
    int32_t shift = (static_cast<unsigned char>(k[static_cast<size_t>(i) % k.size()]) + 7 * mode + 3 * i) % kRange;
    int32_t v = (c - kFirst + sign * shift + kRange) % kRange;
    line.at(i) = static_cast<char>(kFirst + v);
  }
}

constexpr int32_t kHeaderWidth = 128;

// Reads and decodes the header line of an open unit; false when it cannot be read.
bool header_of(int32_t unit, Fstr text, int32_t& length) {
  int32_t st = 0;
  MREADA(unit, text, length, st);
  if (st != 0) return false;
  ENCDEC(3, text, length);
  return true;
}

}  // namespace

void ENCENC(const int32_t& mode, Fstr line, const int32_t& length) { scramble(mode, line, length, 1); }
void ENCDEC(const int32_t& mode, Fstr line, const int32_t& length) { scramble(mode, line, length, -1); }

void ENCFIL(Fstr input, Fstr output, Fstr header, int32_t& status) {
  int32_t in = 0, out = 0, st = 0;
  AOPEN(in, input, st);
  if (st != 0) {
    status = -1;
    return;
  }
  ACREAT(out, output, st);
  if (st != 0) {
    ACLOSE(in);
    status = -2;
    return;
  }
  std::string text(header.trim());
  if (text.empty()) {
    Ftext<64> date;
    int32_t length = 0, form = 5;
    hooks.date_text(form, date, length, st);
    text = input.str() + " " + std::string(date.c, static_cast<size_t>(length));
  }
  std::string head = "3 " + text;
  ENCENC(3, Fstr(head.data(), static_cast<int32_t>(head.size())), static_cast<int32_t>(head.size()));
  MWRITA(out, Fstr(head), static_cast<int32_t>(head.size()), st);
  Ftext<kLineMax> line;
  for (;;) {
    int32_t length = 0;
    MREADA(in, line, length, st);
    if (st == -1) break;
    if (st == 0) {
      length = line.f().sub(0, length).lenchr();
      ENCENC(3, line, length);
      MWRITA(out, line, length, st);
    }
    if (st != 0) {
      Ftext<128> name;
      MUNAME(out, name);
      ACLOSE(in);
      ACLOSE(out);
      ADELET(name, st);
      status = -3;
      return;
    }
  }
  ACLOSE(in);
  ACLOSE(out);
  status = 0;
}

void ENCHDR(Fstr name, Fstr text, int32_t& status) {
  int32_t unit = 0, st = 0;
  AOPEN(unit, name, st);
  if (st != 0) {
    status = -1;
    return;
  }
  Ftext<kHeaderWidth> head;
  int32_t length = 0;
  bool ok = header_of(unit, head, length);
  ACLOSE(unit);
  if (!ok) {
    status = -2;
    return;
  }
  if (length > 0) head.c[0] = ' ';
  int32_t left = -1;
  CHRJST(head, left);
  text.set(head.trim());
  status = 0;
}

void ENCOPN(Fstr name, const int32_t& filetype, int32_t& unit, int32_t& enc, int32_t& status) {
  enc = 0;
  status = 0;
  if (filetype == 1 || filetype == 2) {
    Ftext<32> ext, encoded;
    EEXTSN(name, ext);
    QEXREX(encoded, -filetype);
    CHRLOW(ext);
    if (ext.trim() != encoded.trim()) return;
  }
  Ftext<kHeaderWidth> head;
  int32_t length = 0;
  if (unit != 0) {
    MREWND(unit);
    if (!header_of(unit, head, length)) {
      ACLOSE(unit);
      unit = 0;
      status = -3;
      return;
    }
  } else {
    int32_t temp = 0, st = 0;
    AOPEN(temp, name, st);
    if (st != 0) {
      status = -3;
      return;
    }
    bool ok = header_of(temp, head, length);
    ACLOSE(temp);
    if (!ok) {
      status = -3;
      return;
    }
  }
  int32_t type = 0, st = 0;
  DECINT(head.f().sub(0, 1), 1, type, st);
  if (length < 1 || st != 0) {
    status = -3;
    return;
  }
  if (type < 1 || type > 3) {
    status = -4;
    return;
  }
  enc = type;
}

void ENCRWD(const int32_t& unit) {
  MREWND(unit);
  Ftext<kHeaderWidth> head;
  int32_t length = 0, st = 0;
  MREADA(unit, head, length, st);
  if (st != 0) fatalC("Cannot rewind encoded file", -1);
}

}  // namespace qex
