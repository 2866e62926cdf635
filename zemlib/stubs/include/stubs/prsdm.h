// Placeholders of the digitiser and location parser that the interpreter's line routines call.
#pragma once
#include <cstdint>

// Last point: status 9999 (no point).
void PRSDM1(double& x, double& y, int32_t& status);
// Flush of queued points: nothing.
void PRSDM2();
// Push of a point: status 9997 (no point input).
void PRSDM3(const double& x, const double& y, const int32_t& key, int32_t& status);
// Get a point: status 9997.
void PRSDM4(int32_t& w1, int32_t& w2, double& x, double& y, int32_t& key, int32_t& status);
void PRSDM5(const int32_t& a, const int32_t& b, const int32_t& c, int32_t& out);  // out 0
int32_t PRSDM6(const int32_t& a);  // 0
int32_t PRSDM7(const int32_t& a);  // 99: the coordinate-source check
int32_t PRSDM8(const int32_t& a);  // its argument
