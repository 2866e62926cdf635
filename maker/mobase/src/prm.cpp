// The prompt-string service.
#include "mobase/prm.h"

#include <string>

#include "internal.h"

using mobase_impl::emit;

// Passes the text to emit without its final newline, if any; a null text becomes an empty line.
void prmstrC(const char* text, int32_t*) {
  std::string line(text ? text : "");
  if (!line.empty() && line.back() == '\n') line.pop_back();
  emit(line);
}
