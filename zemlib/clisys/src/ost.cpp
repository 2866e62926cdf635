// The output-line builder. The length never leaves 0 to 128, so every later piece is placed
// inside the line.
#include <cstring>
#include <string>

#include "clisys/ost.h"
#include "mobase/chr.h"
#include "mobase/mes.h"

// Assembles one text line in the shared block ostsys, whose length is the cursor at which the next
// piece goes. Numbers are first formatted into a ten-character field and then take the same path
// as text. OSTLIN and OSTMES pass on the full width and change neither line nor length, so a
// caller begins a new line with OSTRST.
OutputLineBlock ostsys;

OutputLineBlock::OutputLineBlock() { std::memset(line, ' ', sizeof line); }

namespace {

int32_t clamp(int64_t n) { return n < 0 ? 0 : (n > kOutputLineWidth ? kOutputLineWidth : static_cast<int32_t>(n)); }

void blank_after(int32_t from) {
  std::memset(ostsys.line + from, ' ', static_cast<size_t>(kOutputLineWidth - from));
}

void number(const double& value, int32_t decimals) {
  char field[10];
  int32_t len = 0;
  CHRNUM(value, decimals, Fstr(field, 10), len);
  OSTSTR(Fstr(field, 10));
}

}  // namespace

// Only the cursor moves; the old characters stay in the buffer until a later append or pad blanks
// them.
void OSTRST() { ostsys.length = 0; }

void OSTSTR(Fstr text) {
  OutputLineBlock& O = ostsys;
  std::string piece(text.trim());
  piece.push_back(' ');
  const int32_t L = O.length;
  blank_after(L);
  const int32_t room = kOutputLineWidth - L;
  // A piece that does not fit is cut: at length 126, "ABC" and its blank copy only "AB", and the
  // length ends at 128.
  const int32_t n = static_cast<int32_t>(piece.size()) < room ? static_cast<int32_t>(piece.size()) : room;
  if (n > 0) std::memcpy(O.line + L, piece.data(), static_cast<size_t>(n));
  O.length = clamp(static_cast<int64_t>(L) + static_cast<int64_t>(piece.size()));
}

void OSTREL(const float& value) { number(static_cast<double>(value), 3); }
void OSTDBL(const double& value) { number(value, 3); }
void OSTINT(const int32_t& value) { number(static_cast<double>(value), 0); }

// OSTBCK(1) after an append takes back its separating blank, so that the next piece joins
// directly.
void OSTBCK(const int32_t& n) { ostsys.length = clamp(static_cast<int64_t>(ostsys.length) - n); }

void OSTPAD(const int32_t& n) {
  blank_after(ostsys.length);
  ostsys.length = clamp(static_cast<int64_t>(ostsys.length) + n);
}

void OSTCOL(const int32_t& n) {
  const int32_t to = clamp(n);
  if (to > ostsys.length) std::memset(ostsys.line + ostsys.length, ' ', static_cast<size_t>(to - ostsys.length));
  ostsys.length = to;
}

void OSTDEL(const int32_t& n) {
  OutputLineBlock& O = ostsys;
  if (n < 1 || n > kOutputLineWidth) return;
  // All or nothing: one non-blank among the first n columns leaves the line as it is.
  for (int32_t i = 0; i < n; ++i)
    if (O.line[i] != ' ') return;
  std::memmove(O.line, O.line + n, static_cast<size_t>(kOutputLineWidth - n));
  std::memset(O.line + kOutputLineWidth - n, ' ', static_cast<size_t>(n));
  O.length = clamp(static_cast<int64_t>(O.length) - n);
}

void OSTLIN() { MESLIN(Fstr(ostsys.line, kOutputLineWidth), 0); }
void OSTMES() { MESSTR(Fstr(ostsys.line, kOutputLineWidth), 0); }
void OSTLEN(int32_t& length) { length = ostsys.length; }
