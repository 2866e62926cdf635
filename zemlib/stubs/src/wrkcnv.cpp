// The bridge to the workspace converter; in its own object so that only programs that use it
// need the converter.
#include "stubs/misc.h"

// The workspace library's converter: direction word and workspace path; its result.
int convert_workspace(const int32_t* direction, const char* path);

void wrkcnvC(const int32_t& direction, Fstr path, int32_t& status) {
  char text[129];
  f772c(path, text, static_cast<int32_t>(sizeof text));
  status = convert_workspace(&direction, text);
}
