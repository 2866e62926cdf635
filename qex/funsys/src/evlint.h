// The evaluator's state shared by its source files: the delimiters, the levels, the bodies.
#pragma once
#include <cstdint>

#include "qex/evl.h"

namespace qex {

// One line evaluation in progress.
struct EvalLevel {
  EvlAllocs allocs;
  int32_t polling = 0;  // inter-application polling was on when the evaluation began
};

// Argument form of a function: J joined, T split at blank runs, S split at blank and comma
// runs; the counts its dispatcher accepts (unchecked: the function helper checks them).
struct FunctionForm {
  char form = 'S';
  int8_t min = 0, max = 0;  // max kMore: no upper bound
  int8_t also = -1;         // one more accepted count beside min..max
  bool unchecked = false;
  bool accepts(int32_t n) const { return unchecked || (n >= min && n <= max) || n == also; }
};
constexpr int8_t kMore = 127;
constexpr int32_t kFunctionCodes = 100;
// The form of a code 1..100 (code 73 and codes outside: form S, no count fits).
const FunctionForm& function_form(int32_t code);

struct EvaluatorBlock {
  FunctionDelimiters delimiters{{'['}, {']'}, 1, 1};
  EvalLevel level[kEvlLevels];
  int32_t top = -1;
  FunctionBody body[kFunctionCodes + 1] = {};
  EvlPolling polling;
  EvlCounters counters;
};
EvaluatorBlock& evaluator();

// What evl_Abort throws; only the line entry catches it.
struct EvalAbort {
  int32_t error;
};

}  // namespace qex
