// The interpreter's process-wide core.
#include "qex/core.h"

namespace qex {

Core* core_instance = nullptr;

Core& make_core() {
  static Core c;
  core_instance = &c;
  return c;
}

}  // namespace qex
