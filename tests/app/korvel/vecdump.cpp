// vecdump: opens a grid through the vectoriser, as the KORVEL worker does, and prints the
// segment stream that the topology builder would pull: one line per segment
// "near_x near_y far_x far_y value sequence" (the input format of buildtrace), then the count.
// Messages of the vectoriser appear where they are issued; a fatal one ends with
// "completion: FATAL".
//
// Usage: vecdump [--all] [--thin] [--filter] [--variant N] [--item] [--thickness T] GRID
// The band budget comes from the environment (KORVEL_BAND_BUDGET).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korvel/inprtn.h"
#include "korvel/rdgrid.h"
#include "korvel/vecgrid.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace {

std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void exit_routine(const int32_t& kind) {
  const char* word = kind == 1 ? "AOK" : (kind == 2 ? "ERROR" : "FATAL");
  std::printf("completion: %s\n", word);
  std::fflush(stdout);
  int32_t value = kind == 1 ? 0 : 1;
  EXIT(value);
}

int usage() {
  std::fprintf(stderr,
               "usage: vecdump [--all] [--thin] [--filter] [--variant N] [--item] [--thickness T] GRID\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t status = 0;
  BASEINIT(status);
  MESIAM("KORVEL");
  CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(exit_routine)));

  int32_t all_cells = 0, thin = 0, filter = 0, variant = 0, item = 0;
  double thickness = -1;
  std::string grid;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--all") {
      all_cells = 1;
    } else if (a == "--thin") {
      thin = 1;
    } else if (a == "--filter") {
      filter = 1;
    } else if (a == "--item") {
      item = 1;
    } else if (a == "--variant" && i + 1 < argc) {
      variant = std::atoi(argv[++i]);
    } else if (a == "--thickness" && i + 1 < argc) {
      thickness = std::strtod(argv[++i], nullptr);
    } else if (!a.empty() && a[0] != '-' && grid.empty()) {
      grid = a;
    } else {
      return usage();
    }
  }
  if (grid.empty() || grid.size() > 128) return usage();

  Ftext<128> name(grid);
  double cellsize = 0;
  int32_t valuetype = 0;
  VECINI(name, 1, all_cells, thin, filter, variant, item, thickness, cellsize, valuetype, status);
  std::printf("cellsize %s valuetype %d\n", num(cellsize).c_str(), valuetype);
  for (;;) {
    double x = 0, y = 0;
    int32_t eof = 0;
    INPPEK(x, y, eof);
    if (eof) break;
    int32_t side = 0, sequence = 0, value = 0, near_flag = 0, far_flag = 0;
    int32_t pair1[2], pair2[2];
    double near_pt[2], far_pt[2];
    INPGET(side, sequence, value, near_flag, far_flag, pair1, pair2, near_pt, far_pt);
    std::printf("%s %s %s %s %d %d\n", num(near_pt[0]).c_str(), num(near_pt[1]).c_str(), num(far_pt[0]).c_str(),
                num(far_pt[1]).c_str(), value, sequence);
  }
  std::printf("segments %d\n", rdgblk.count);
  VECCLS();
  std::printf("completion: AOK\n");
  int32_t zero = 0;
  EXIT(zero);
}
