// Byte order: conversions between native order and big-endian, in place.
#include "mobase/swap.h"

#include <bit>
#include <cstring>

namespace {

// Reverses the bytes of each of n values of type T (on a little-endian host only).
template <typename T>
void to_or_from_big(T* v, int32_t n) {
  if constexpr (std::endian::native == std::endian::big) {
    return;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      unsigned char b[sizeof(T)];
      std::memcpy(b, v + i, sizeof(T));
      for (size_t lo = 0, hi = sizeof(T) - 1; lo < hi; ++lo, --hi) {
        const unsigned char t = b[lo];
        b[lo] = b[hi];
        b[hi] = t;
      }
      std::memcpy(v + i, b, sizeof(T));
    }
  }
}

}  // namespace

void SWI2BN(int16_t* v, const int32_t& n) { to_or_from_big(v, n); }
void SWI4BN(int32_t* v, const int32_t& n) { to_or_from_big(v, n); }
void SWI4NB(int32_t* v, const int32_t& n) { to_or_from_big(v, n); }
void SWR4BN(float* v, const int32_t& n) { to_or_from_big(v, n); }
void SWR4NB(float* v, const int32_t& n) { to_or_from_big(v, n); }
void SWD8BN(double* v, const int32_t& n) { to_or_from_big(v, n); }
void SWD8NB(double* v, const int32_t& n) { to_or_from_big(v, n); }
void SWR4NG(float* v, const int32_t& n) { to_or_from_big(v, n); }
void SWR4GN(float* v, const int32_t& n) { to_or_from_big(v, n); }
