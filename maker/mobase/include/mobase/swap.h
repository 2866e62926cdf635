// mobase: byte order: values converted in place between native order and big-endian.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "mobase/export.h"

// Each routine converts the first n values of an array in place (nothing for n <= 0): the
// names ending in BN from big-endian to native order, those ending in NB from native order to
// big-endian (on a big-endian host both leave the values as they are). I2: 2-byte integers,
// I4: 4-byte integers, R4: 4-byte reals, D8: 8-byte reals.
MO_EXPORT void SWI2BN(int16_t* v, const int32_t& n);
MO_EXPORT void SWI4BN(int32_t* v, const int32_t& n);
MO_EXPORT void SWI4NB(int32_t* v, const int32_t& n);
MO_EXPORT void SWR4BN(float* v, const int32_t& n);
MO_EXPORT void SWR4NB(float* v, const int32_t& n);
MO_EXPORT void SWD8BN(double* v, const int32_t& n);
MO_EXPORT void SWD8NB(double* v, const int32_t& n);
// The stored form of TIN node heights: SWR4NG to it (for the disk), SWR4GN from it. It is
// IEEE big-endian, the same bytes as SWR4NB / SWR4BN give.
MO_EXPORT void SWR4NG(float* v, const int32_t& n);
MO_EXPORT void SWR4GN(float* v, const int32_t& n);

// The same conversions in line, for the record accessors that convert a few values of every
// record they touch: the bytes of each of the first n values reversed on a little-endian host
// (each conversion is its own inverse). A value is reversed as an unsigned word, so that no bit
// pattern of a real is changed on the way.
namespace mobase {
template <typename T>
inline void big_endian_in_place(T* v, int32_t n) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (std::endian::native == std::endian::little) {
    for (int32_t i = 0; i < n; ++i) {
      if constexpr (sizeof(T) == 2) {
        uint16_t u;
        std::memcpy(&u, v + i, 2);
        u = __builtin_bswap16(u);
        std::memcpy(v + i, &u, 2);
      } else if constexpr (sizeof(T) == 4) {
        uint32_t u;
        std::memcpy(&u, v + i, 4);
        u = __builtin_bswap32(u);
        std::memcpy(v + i, &u, 4);
      } else {
        uint64_t u;
        std::memcpy(&u, v + i, 8);
        u = __builtin_bswap64(u);
        std::memcpy(v + i, &u, 8);
      }
    }
  }
}
}  // namespace mobase
