// Texts of the macro language: code-page class, substitution, replacement, counting, case.
#include "mobase/text.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mobase/chr.h"

namespace {

// The code page's class; the code-page setting is the only writer.
int32_t& code_page_class() {
  // Starts at 0, so until ceucset stores another class chrmbl takes every byte as a character of
  // its own.
  static int32_t cls = 0;
  return cls;
}

// Folds the letters of the first n bytes in place; multi-byte characters are passed over.
void fold(char* p, int32_t n, bool to_upper) {
  const int32_t cls = code_page_class();
  for (int32_t i = 0; i < n;) {
    const int32_t step = chrmbl(p + i, n - i, cls);
    // Only one-byte characters are folded: the second byte of a pair may have the value of an
    // ASCII letter, and changing it would turn the pair into another character.
    if (step == 1) {
      char& c = p[i];
      if (to_upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!to_upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    i += step;
  }
}

}  // namespace

int32_t ceucchk() { return code_page_class(); }
int32_t EUCCHK() { return code_page_class(); }
void ceucset(int32_t cls) { code_page_class() = cls; }

int32_t chrmbl(const char* p, int32_t left, int32_t cls) {
  if (left <= 0) return 0;
  const auto b = static_cast<unsigned char>(p[0]);
  // One byte for a class of 0 or less, for ASCII, and for a lead byte with nothing after it; the
  // last case also keeps the read of p[1] within the text.
  if (cls <= 0 || b < 128 || left == 1) return 1;
  const auto next = static_cast<unsigned char>(p[1]);
  const bool four = (cls == 11 && b == 142 && (next == 162 || next == 174)) || (cls == 12 && b == 194 && next == 203);
  const int32_t n = four ? 4 : 2;
  // Clipped to what is left, so a caller that steps by the result never passes the end: a
  // four-byte character with three bytes left gives 3.
  return n < left ? n : left;
}

void strsub(char* text, const char* from, const char* to) {
  if (!text || !from || !to) return;
  const size_t nto = std::strlen(to);
  // The replacement of each byte value: its first position in `from`, when `to` has one.
  int16_t map[256];
  for (int16_t& m : map) m = -1;
  for (size_t i = 0; from[i]; ++i) {
    auto c = static_cast<unsigned char>(from[i]);
    // 256 marks a byte that `from` lists but `to` has no partner for: it stays unchanged, and a
    // later duplicate cannot claim it. With from "aba" and to "xyz", a becomes x, b becomes y, and
    // z is unused.
    if (map[c] == -1) map[c] = i < nto ? static_cast<unsigned char>(to[i]) : 256;
  }
  // Each byte is looked up once and its replacement is not looked up again, so from "ab" and to
  // "ba" swaps the two letters.
  for (char* p = text; *p; ++p) {
    int16_t m = map[static_cast<unsigned char>(*p)];
    if (m >= 0 && m < 256) *p = static_cast<char>(m);
  }
}

char* strrpl(const char* text, const char* search, const char* replacement, int32_t* count) {
  std::string_view t = text ? text : "", s = search ? search : "", r = replacement ? replacement : "";
  int32_t n = 0;
  size_t size = t.size();
  if (!s.empty()) {
    // Matches are counted first to size the result in one allocation. They do not overlap: "aa"
    // occurs once in "aaa".
    for (size_t at = t.find(s); at != std::string_view::npos; at = t.find(s, at + s.size())) ++n;
    // For "a--b--c" with "--" replaced by "+", n is 2 and the size 7 - 4 + 2 = 5.
    size = t.size() - static_cast<size_t>(n) * s.size() + static_cast<size_t>(n) * r.size();
  }
  char* out = static_cast<char*>(std::malloc(size + 1));
  if (!out) return nullptr;
  char* w = out;
  if (s.empty()) {
    std::memcpy(w, t.data(), t.size());
    w += t.size();
  } else {
    size_t from = 0;
    // Has to step through the matches exactly as the counting loop did, since the buffer holds
    // room for that number only.
    for (size_t at = t.find(s); at != std::string_view::npos; at = t.find(s, from)) {
      std::memcpy(w, t.data() + from, at - from);
      w += at - from;
      std::memcpy(w, r.data(), r.size());
      w += r.size();
      from = at + s.size();
    }
    std::memcpy(w, t.data() + from, t.size() - from);
    w += t.size() - from;
  }
  *w = '\0';
  if (count) *count = n;
  return out;
}

void strrpl_mem_free(char* text) { std::free(text); }

int32_t strcnt(const char* text, int32_t length, int32_t c) {
  if (!text) return 0;
  // A negative length means up to the terminator; otherwise exactly `length` bytes are read, zero
  // bytes included.
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  int32_t count = 0;
  for (size_t i = 0; i < n; ++i) count += static_cast<unsigned char>(text[i]) == static_cast<unsigned char>(c);
  return count;
}

void chrfcs8C(char* text) {
  if (text) fold(text, static_cast<int32_t>(std::strlen(text)), true);
}
void CHRFCS8(Fstr text) { fold(text.data(), text.writable() ? text.len() : 0, true); }
void CHRFLW8(Fstr text) { fold(text.data(), text.writable() ? text.len() : 0, false); }

int32_t decstrC(const char* text, double* value) {
  std::string_view t = text ? text : "";
  double v = 0;
  int32_t status = -1;
  DECSTR(Fstr(t), static_cast<int32_t>(t.size()), v, status);
  // The caller's value is left as it was when the conversion fails.
  if (status == 0 && value) *value = v;
  return status;
}
