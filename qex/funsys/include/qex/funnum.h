// qex: the number functions: the one-argument mathematics, [RANDOM] and its generator,
// [ACCESS], and the bodies of [MOD], [ROUND], [TRUNCATE], [TYPE], [MIN], [MAX], [ATAN2],
// [ANGRAD], [INVDISTANCE], [INVANGLE] and [CALC].
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// ---- Mathematics, [RANDOM], [ACCESS] --------------------------------------------------------
// Operation numbers of evl_Math.
enum MathOperation : int32_t {
  kMathSin = 1,
  kMathCos,
  kMathTan,
  kMathAsin,
  kMathAcos,
  kMathAtan,
  kMathSqrt,
  kMathAbs,
  kMathExp,
  kMathLog,
  kMathLog10,
};
// One mathematical function of the argument (radians for angles) into the result buffer of
// `length` characters and a NUL (length out). Status 0; 1 the argument is no number or lies
// outside the function's domain; -6 the result is out of range; -1 it does not fit.
int32_t evl_Math(int32_t operation, const char* argument, char* result, int32_t& length);
// [RANDOM] with 0 to 3 arguments (null for absent ones): a whole number from begin to end
// (0 and 2147483647 by default). Status 0, or the number of the argument that does not read.
int32_t evl_Random(int32_t count, const char* a1, const char* a2, const char* a3, char* result, int32_t& length);
// The generator: one step of the state, giving a value in [0, 1); a state from a seed.
double evl_RandomNext(uint32_t& state);
uint32_t evl_RandomInit(int64_t seed);
// [ACCESS] of its two arguments (a file and -READ, -WRITE or -EXECUTE in either order):
// ".TRUE." or ".FALSE."; status 0, -2 for two files.
void evl_Access(char** arguments, int32_t count, char* result, int32_t& length, int32_t& status);
// Installs the evaluator's bodies of the mathematics, [RANDOM], [ACCESS], the distance and
// angle tests, [USERNAME], [VALUE], [VARIABLE], [DIGNUM], [READ], [WRITE], [CLOSE], [SHOW].
void evl_register_numbers();

// ---- Number and geometry bodies ---------------------------------------------------------------
// Each takes its argument fields, the result field (its length the capacity), the result's
// length out and the status: 0; k argument k invalid; 5 wrong count; -1 the result does not
// fit.
void FUNMOD(Fstr integer1, Fstr integer2, Fstr result, int32_t& length, int32_t& status);
// [ROUND] and [TRUNCATE]: status 2 for a value outside the 32-bit range.
void FUNRND(Fstr number, Fstr result, int32_t& length, int32_t& status);
void FUNTCT(Fstr number, Fstr result, int32_t& length, int32_t& status);
void FUNTYP(Fstr text, Fstr result, int32_t& length, int32_t& status);
// Code 1 [ATAN2], 2 [MIN], 3 [MAX].
void FUNMT2(const int32_t& code, Fstr number1, Fstr number2, Fstr result, int32_t& length, int32_t& status);
void FUNANR(Fstr angle, Fstr result, int32_t& length, int32_t& status);
// Code 1 [INVDISTANCE], 2 [INVANGLE]; the coordinates in 1, 2 or 4 arguments.
void FUNXY2(const int32_t& code, Fstr a1, Fstr a2, Fstr a3, Fstr a4, const int32_t& count, Fstr result,
            int32_t& length, int32_t& status);
// [CALC], and the conditions of the directives (Hooks::expression): the value of the first
// `length` characters of the expression, written into the result field's whole length (the
// caller's capacity): a number, ".TRUE." or ".FALSE.". Status 0, 1 (after the engine's or
// its own message), -1 the text does not fit.
void FUNCLC(Fstr expression, const int32_t& length, Fstr result, int32_t& result_length, int32_t& status);

}  // namespace qex
