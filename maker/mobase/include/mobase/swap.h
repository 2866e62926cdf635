// mobase: byte order: values converted in place between native order and big-endian.
#pragma once
#include <cstdint>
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
