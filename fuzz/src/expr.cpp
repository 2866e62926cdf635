// Fuzz target: the expression engine of the feature library (INFTRN, INFEVL, INFCLE) on texts
// the user wrote: conditions, [CALC] arguments, [SORT -NUMERIC] elements.
// Input: the expression text (at most 4096 bytes; longer ones are refused by the engine).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/harness.h"
#include "mofeat/expr.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    fuzz::start();
    INFGAG(1);
    return true;
  }();
  (void)started;
  const std::string text(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
  int32_t handle = 0, type = 0, st = 0;
  INFTRN(-1, Fstr(text), handle, type, st);
  check(st == 0 || st == -1);
  if (st != 0) {
    check(handle == 0);
    return 0;
  }
  check(handle >= 1 && handle <= mofeat::kExprHandles);
  check(type == mofeat::kExprNumeric || type == mofeat::kExprLogical || type == mofeat::kExprCharacter);
  double value = 0;
  int32_t evaluated = 0;
  INFEVL(handle, nullptr, value, evaluated);
  if (type == mofeat::kExprCharacter) check(evaluated == -2);
  else check(evaluated == 0 || evaluated == -1);
  if (type == mofeat::kExprLogical && evaluated == 0) check(value == 0 || value == 1);
  INFCLE(handle);
  // The handle is free again: every translation of the run found one.
  return 0;
}
