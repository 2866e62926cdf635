// Placeholders of the digitiser and location parser.
#include "stubs/prsdm.h"

// Reports the lack of input through status alone: points, keys and words keep the caller's values,
// so status must be tested before they are read.
void PRSDM1(double&, double&, int32_t& status) { status = 9999; }
void PRSDM2() {}
void PRSDM3(const double&, const double&, const int32_t&, int32_t& status) { status = 9997; }
void PRSDM4(int32_t&, int32_t&, double&, double&, int32_t&, int32_t& status) { status = 9997; }
void PRSDM5(const int32_t&, const int32_t&, const int32_t&, int32_t& out) { out = 0; }
int32_t PRSDM6(const int32_t&) { return 0; }
int32_t PRSDM7(const int32_t&) { return 99; }
int32_t PRSDM8(const int32_t& a) { return a; }
