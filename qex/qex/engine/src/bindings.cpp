// The entry routines for the NUL-terminated side: each makes fields of its texts (the length
// of each string) and calls the base export or the routine named; text results come back
// NUL-terminated after their last non-blank character.
#include <algorithm>
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "qex/kfile.h"
#include "qex/srcsys.h"
#include "qex/entry.h"
#include "qex/quote.h"
#include "qex/reserved.h"
#include "qex/services.h"

namespace qex {

namespace {

// A null pointer becomes an empty string, so the entry routines hand on a zero-length field
// instead of measuring null. The copy also keeps the caller's const text out of reach of the
// routine that receives the field.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// A writable field of `length` characters in a buffer of length + 1 bytes.
Fstr out_field(char* buffer, int32_t length) { return Fstr(buffer, length < 0 ? 0 : length); }

}  // namespace

int32_t qexatlC(const char* t) {
  std::string c = text(t);
  int32_t status = 0;
  ::QEXATL(Fstr(c.data(), static_cast<int32_t>(c.size())), status);
  return status;
}

// The buffer must hold at least 129 bytes: the text fills a field of 128 and the terminating NUL
// needs one more. A null buffer is ignored.
void qexchsC(int32_t code, char* buffer) {
  if (!buffer) return;
  ::QEXCHS(code, Fstr(buffer, 128));
  f772cee(buffer, 129);
}

int32_t qexendC() {
  ::QEXEND();
  return 0;
}

int32_t qexenvC(int32_t code, const char* text1, int32_t length1, const char* text2, int32_t length2) {
  std::string a = text(text1), b = text(text2);
  // The given lengths are upper limits, cut to the real string and raised to 0 when negative:
  // length 10 with "abc" passes 3, and -1 passes 0.
  int32_t n1 = std::min(length1, static_cast<int32_t>(a.size())), n2 = std::min(length2, static_cast<int32_t>(b.size()));
  QEXENV(code, Fstr(a), n1 < 0 ? 0 : n1, Fstr(b), n2 < 0 ? 0 : n2);
  return 0;
}

int32_t qexfilC(const char* file, const char* arguments) {
  std::string f = text(file), a = text(arguments);
  int32_t status = 0;
  ::QEXFIL(Fstr(f), Fstr(a), status);
  return status;
}

void qexgraC() { QEXGRA(); }

int32_t qexinfC(int32_t code) {
  int32_t value = 0;
  QEXINF(code, value);
  return value;
}

int32_t qexiniC() {
  ::QEXINI();
  return 0;
}

int32_t qexintC(int32_t code) {
  int32_t value = 0;
  QEXINT(code, value);
  return value;
}

int32_t qexlatC(const char* prefix) {
  std::string p = text(prefix);
  ::QEXLAT(Fstr(p), static_cast<int32_t>(p.size()));
  return 0;
}

int32_t qexlinC(const char* t) {
  std::string l = text(t);
  ::QEXLIN(Fstr(l));
  return 0;
}

int32_t qexlogC(int32_t code) {
  int32_t value = 0;
  QEXLOG(code, value);
  return value;
}

int32_t qexnttC() {
  ::QEXNTT();
  return 0;
}

int32_t qexoffC() {
  QEXOFF();
  return 0;
}

int32_t qexprgC(const char* name) {
  std::string n = text(name);
  ::QEXPRG(Fstr(n));
  return 0;
}

int32_t qexprmC(const char* t) {
  std::string p = text(t);
  ::QEXPRM(Fstr(p));
  return 0;
}

int32_t qexqitC() {
  ::QEXQIT();
  return 0;
}

int32_t qexrprC() {
  ::QEXRPR();
  return 0;
}

int32_t qexsprC(const char* t) {
  std::string p = text(t);
  ::QEXSPR(Fstr(p), static_cast<int32_t>(p.size()));
  return 0;
}

int32_t qexttdC() {
  ::QEXTTD();
  return 0;
}

int32_t qexttxC() {
  ::QEXTTX();
  return 0;
}

int32_t qexttyC() {
  ::QEXTTY();
  return 0;
}

int32_t rdlineC(char* buffer, int32_t length) {
  // A null buffer or a negative length answers 1, the same value as a set end flag, without
  // reading a line. Otherwise the buffer must hold length + 1 bytes.
  if (!buffer || length < 0) return 1;
  int32_t end = 0;
  ::RDLINE(out_field(buffer, length), end);
  f772cee(buffer, length + 1);
  return end & 1;
}

int32_t showsC(const char* keyword, char* buffer, int32_t length) {
  if (!buffer || length < 0) return -1;
  std::string k = text(keyword);
  int32_t status = 0;
  SHOWS(Fstr(k), out_field(buffer, length), status);
  f772cee(buffer, length + 1);
  return status;
}

// The result is 0 on every path, also when the buffer is refused and left unwritten, so it tells
// the caller nothing about the outcome.
int32_t srcfnsC(const char* name, int32_t type, char* buffer, int32_t length) {
  if (!buffer || length < 0) return 0;
  std::string n = text(name);
  ::SRCFNS(Fstr(n), type, out_field(buffer, length));
  f772cee(buffer, length + 1);
  return 0;
}

int32_t qexyttC() {
  QEXYTT();
  return 0;
}

int32_t qexstuC(const char* name) {
  std::string n = text(name);
  ::QEXSTU(Fstr(n));
  return 0;
}

void srciacC(const char* line) {
  std::string l = text(line);
  SRCIAC(Fstr(l));
}

int32_t qexrrvC(char* line, int32_t* length, int32_t capacity, int32_t release) {
  // The buffer holds `capacity` bytes, the NUL included; the line is its first *length.
  if (!line || !length || capacity < 1) return -1;
  // One byte is kept back for the NUL. With capacity 11 and *length 3 the field is 10 wide, n is
  // 3, and the seven bytes from line[3] on are blanked, because the field covers the full width
  // and old bytes there would count as text.
  const int32_t width = capacity - 1;
  int32_t n = std::clamp(*length, 0, width);
  std::memset(line + n, ' ', static_cast<size_t>(width - n));
  int32_t status = 0;
  QEXRRV(Fstr(line, width), n, release, status);
  *length = n;
  // The end is set from the length handed back, not by cutting blanks as f772cee does, so trailing
  // blanks that the length counts stay in the text.
  line[n] = '\0';
  return status;
}

int32_t rdfileC(const char* name, int32_t n) {
  EntryBlock& e = entry_block;
  // The previous command file is closed before the new name is looked at, so a failed call leaves
  // no command file open and command_unit at 0.
  if (e.command_unit != 0) ACLOSE(e.command_unit);
  e.command_unit = 0;
  // At most n bytes are read and a NUL ends the name earlier, so the name needs no terminator
  // within its n bytes.
  std::string file = name ? std::string(name, strnlen(name, static_cast<size_t>(std::max(n, 0)))) : std::string();
  // The status starts as a failure, so an empty or null name takes the error branch without a call
  // to AOPEN.
  int32_t unit = 0, st = -1;
  if (!file.empty()) AOPEN(unit, Fstr(file), st);
  if (st != 0) {
    nonftlC("Unable to open command file.", -1);
    return 0;
  }
  e.command_unit = unit;
  return 0;
}

}  // namespace qex
