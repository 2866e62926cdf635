// The interpreter's process-wide core.
#include "qex/core.h"

namespace qex {

Core& core() {
  static Core c;
  return c;
}

}  // namespace qex
