// Fuzz target: the colour-name file, read by every lookup: names to CMYK and back, and colour
// records turned into names, value texts and descriptions. Input: the file.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/colorname.h"
#include "fuzz/harness.h"

namespace {

void check(bool ok) {
  // The trap ends the process at the first broken rule, so the fuzzer keeps the input; unlike
  // assert, it stays under NDEBUG.
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch() + "/cf", path = dir + "/colorfile";
  ::mkdir(dir.c_str(), 0700);
  fuzz::clear(dir);
  fuzz::put_or_special(path, std::string_view(reinterpret_cast<const char*>(data), size));
  ::setenv("MOCOLORFILE", path.c_str(), 1);
  for (const char* name : {"Bright Red", "x", "", "CYAN"}) {
    // The fives mark an untouched record: status 0 must turn kind into -1, while 1 or 2 must leave
    // it at 5.
    ColorSpec spec{5, 5, 5, 5, 5, 5};
    int32_t s = colorname_to_cmyk(name, 50, &spec);
    check(s == 0 || s == 1 || s == 2);
    check(s == 0 ? spec.kind == -1 : spec.kind == 5);
  }
  std::string name;
  int32_t s = cmyk_to_colorname(0, 100, 100, 0, &name);
  // Only the status is checked, as the name found depends on the input file.
  check(s == 0 || s == 1);
  // Negative components and the 16-bit extremes must still give text, whatever the file holds.
  for (ColorSpec spec : {ColorSpec{-1, 0, 32000, 32000, 0, -16000}, ColorSpec{-1, 32000, 0, 0, 0, 32001},
                         ColorSpec{3, 0, 0, 0, 0, 0}, ColorSpec{-1, -32768, 32767, 0, -1, 1}}) {
    std::string text;
    double pct = 0;
    colorrec_to_name(spec, &text, &pct);
    check(!text.empty());
    colorrec_to_value_text(spec, &text);
    check(!text.empty());
    colorrec_to_description(spec, &text);
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    check(text.rfind("Color: ", 0) == 0);
  }
  ::unsetenv("MOCOLORFILE");
  return 0;
}
