// Usage texts through the base library's usage printer.
#include "qex/usagelines.h"

#include "base/fstr.h"
#include "mobase/mes.h"

namespace qex {

void print_usage_line(char op, const char* text) {
  switch (op) {
    case 'N': MESCMD(Fstr(text)); break;
    case 'U': USAGE(Fstr(text)); break;
    default: USAGEC(Fstr(text)); break;
  }
}

}  // namespace qex
