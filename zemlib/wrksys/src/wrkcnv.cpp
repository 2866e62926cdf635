// The converter for a blank-padded path field, in its own object.
#include "wrksys/convert.h"

void wrkcnvC(const int32_t& direction, Fstr path, int32_t& status) {
  char text[129];
  f772c(path, text, static_cast<int32_t>(sizeof text));
  status = convert_workspace(&direction, text);
}
