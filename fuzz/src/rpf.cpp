// Fuzz target: CADRG and CIB frames: recognised, opened through their handlers (which read the
// RPF sections), rows decoded across every subframe row, closed.
// Input: the frame file; its last byte chooses CADRG or CIB, the band choice and the rows.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/nitf_handlers.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void exercise(const std::string& path, uint8_t choice) {
  char name[4096];
  cadrg_identify(path.c_str(), name, sizeof name);
  cib_identify(path.c_str(), name, sizeof name);
  const bool cib = choice & 1;
  FormatImageRecord rec;
  const int32_t band = choice >> 1 & 3;
  const int32_t opened = cib ? cib_open(path.c_str(), 0, 0, 0, 0, &rec)
                             : cadrg_open(path.c_str(), band, 3 - band, band == 0 ? 2 : 1, 1, &rec);
  if (opened != 0) {
    check(!nitf_image_state.open);
    return;
  }
  check(rec.rows == kRpfFrameSide && rec.columns == kRpfFrameSide);
  std::vector<uint8_t> out(3 * kRpfFrameSide);
  // Every 16th row from an offset: every code row of every subframe row but one in four lines.
  for (int32_t r = choice >> 3 & 15; r < kRpfFrameSide; r += 16)
    cib ? cib_read_rows(r, out.data(), out.size()) : cadrg_read_rows(r, out.data(), out.size());
  check((cib ? cib_read_rows(kRpfFrameSide, out.data(), out.size()) : cadrg_read_rows(-1, out.data(), out.size())) == -1);
  check((cib ? cib_close() : cadrg_close()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/frame.ntf";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  fuzz::guarded([&] { exercise(file, choice); });
  return 0;
}
