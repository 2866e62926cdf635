// Byte order: conversions between native order and big-endian, in place.
#include "mobase/swap.h"

void SWI2BN(int16_t* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWI4BN(int32_t* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWI4NB(int32_t* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWR4BN(float* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWR4NB(float* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWD8BN(double* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWD8NB(double* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWR4NG(float* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
void SWR4GN(float* v, const int32_t& n) { mobase::big_endian_in_place(v, n); }
