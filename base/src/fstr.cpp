/*
 * Converts text in both directions between blank-padded fields and NUL-terminated buffers, with
 * Fstr doing the trimming, cutting and padding.
 */
#include "base/fstr.h"

int32_t f772cee(char* buf, int32_t cap) {
  if (!buf || cap <= 0) return 0;
  int32_t n = Fstr(buf, cap - 1).lenchr();
  buf[n] = '\0';
  return n;
}

void cee2f77(char* buf, int32_t len) {
  if (!buf || len <= 0) return;
  int32_t i = 0;
  while (i < len && buf[i] != '\0') ++i;
  // The NUL itself is blanked first, then everything after it: "AB", NUL, "x" with len 4 becomes
  // "AB" and two blanks.
  for (; i < len; ++i) buf[i] = ' ';
}

int32_t f772c(Fstr in, char* out, int32_t cap) {
  if (!out || cap <= 0) return 0;
  std::string_view t = in.trim();
  int32_t n = static_cast<int32_t>(t.size());
  if (n > cap - 1) n = cap - 1;
  std::memcpy(out, t.data(), n);
  out[n] = '\0';
  return n;
}

void c2f77(const char* in, Fstr out) { out.set(in ? std::string_view(in) : std::string_view()); }
