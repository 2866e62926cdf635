// Fuzz target: the triangulation engine: points from the input inserted one by one into a new
// TIN in memory, the invariants of the triangulation checked after each insertion (tincheck:
// clockwise triangles with positive areas, symmetric neighbours, empty circles, the triangle
// count of the hull).
// Input: a control byte (bits 0-1 the scale: unit, UTM-like with spacing 0.01, degrees with
// spacing 1e-4, or a 4,096 lattice; bit 2 a battery of 9 cursors), then two bytes a point: its
// column and row on a lattice of 16 x 16 (or 64 x 64), so that duplicates, collinear runs and
// cocircular sets are common. At most 48 points.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/harness.h"
#include "tincheck.h"
#include "tinio/cursor.h"
#include "tinio/fileset.h"
#include "tinio/options.h"
#include "tinsys/insert.h"

namespace {

struct Scale {
  double x0, y0, spacing;
  int lattice;
};
const Scale kScales[] = {{0, 0, 1, 16}, {5e5, 5e6, 0.01, 16}, {-122.4, 47.6, 1e-4, 16}, {0, 0, 0.25, 64}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const Scale& sc = kScales[control & 3];
  const std::string dir = fuzz::scratch() + "/b";
  // Valid points never end the command: any end is a fault.
  const int32_t ended = fuzz::guarded([&] {
    const TinOption options[] = {TIN_IntOption(kTinOptAccess, 0), TIN_IntOption(kTinOptOpenMode, 0)};
    TinContext* tin = TIN_OpenTin(dir.c_str(), options, 2);
    if (!tin) return;
    if (control & 4) {
      const TinOption battery[] = {TIN_IntOption(kTinOptBattery, 9)};
      TIN_SetOptions(tin, battery, 1);
    }
    bool seeded = false;
    for (size_t i = 1; i + 1 < size && i < 97; i += 2) {
      const int col = data[i] % sc.lattice, row = data[i + 1] % sc.lattice;
      const TinPoint p{sc.x0 + col * sc.spacing, sc.y0 + row * sc.spacing, static_cast<float>(col + row)};
      const int32_t nodes = tin->nodes;
      const int32_t got = TIN_AddPoint(tin, p);
      if (got < 1 || got > tin->nodes || tin->nodes > nodes + 1) __builtin_trap();
      if ((control & 4) && !seeded && tin->triangles > 0) {
        seeded = TIN_CreateBattery(tin) == 0 && TIN_SeedBattery(tin) >= 0;
      }
      const std::string faults = tincheck::faults(tin);
      if (!faults.empty()) {
        std::fprintf(stderr, "after point %zu (%d, %d):\n%s", i / 2 + 1, col, row, faults.c_str());
        __builtin_trap();
      }
    }
    TIN_CloseTin(tin);
  });
  if (ended != 0) __builtin_trap();
  fuzz::clear(dir);
  return 0;
}
