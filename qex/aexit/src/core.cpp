// The view of every block of the interpreter.
#include "qex/core.h"

namespace qex {

Core& core() {
  static Core c;
  return c;
}

}  // namespace qex
