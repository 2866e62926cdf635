// Fuzz target: BRENIK's ETAK reader, end to end: the header, the record reader and its
// checks, the sort, and the writer of arcs, landmark points and code tables.
// Input: the ETAK file. A landmark coverage is always named (only the DIME layout makes one).
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "brenik/brenik.h"
#include "brenik/brnsrt.h"
#include "fuzz/harness.h"
#include "mofeat/cover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static bool init = false;
  if (!init) {
    init = true;
    // The template tables of the build tree's installation directory.
    setenv("ZEMHOME", MORVANE_FUZZ_ZEMHOME, 0);
  }
  const std::string ws = fuzz::scratch() + "/ws";
  fuzz::clear(fuzz::scratch());
  ::mkdir(ws.c_str(), 0700);
  const std::string etak = fuzz::scratch() + "/map.etk";
  fuzz::put(etak, std::string_view(reinterpret_cast<const char*>(data), size));
  Ftext<128> file(etak), cover(ws + "/lines"), landmark(ws + "/marks");
  int32_t kind = fuzz::guarded([&] { BRNWRK(file, cover, landmark); });
  // A run that came back without ending the command produced its outputs whole.
  if (kind == 0 && (brncmn.failed || !brncmn.closed)) __builtin_trap();
  return 0;
}
