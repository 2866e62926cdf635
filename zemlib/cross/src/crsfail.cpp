// The failures of the ancestor table and the crossing test.
#include "cross/crsfail.h"

#include <cstdlib>

#include "mobase/mes.h"

namespace {
thread_local CrossFailure handler_of_thread = nullptr;
}

void cross_failure_handler(CrossFailure handler) { handler_of_thread = handler; }

void cross_fail(const char* routine, const char* text, const int32_t* value) {
  if (handler_of_thread) {
    handler_of_thread(routine, text, value);
    std::abort();  // a handler never returns
  }
  if (value) MESINT(*value);
  if (routine) MESRTN(routine);
  FATAL(text, -1);
}
