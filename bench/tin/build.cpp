// tin_bench_build: the points of a binary file (a count, then x y doubles) built into a new TIN
// in memory by TIN_AddPoint in the file's order. Once the first thousand points are in, a
// battery of about N / 16 cursors is made and seeded (option 6). Prints the wall time of the
// insertion, the node and triangle counts:
//   seconds S nodes N triangles T
//
//   tin_bench_build POINTS
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "mobase/base.h"
#include "tinio/cursor.h"
#include "tinio/fileset.h"
#include "tinio/options.h"
#include "tinsys/insert.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tin_bench_build POINTS\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  uint64_t n = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  std::vector<double> xy(2 * n);
  if (!in.read(reinterpret_cast<char*>(xy.data()), static_cast<std::streamsize>(xy.size() * sizeof(double)))) {
    std::fprintf(stderr, "tin_bench_build: cannot read %s\n", argv[1]);
    return 1;
  }
  int32_t status = 0;
  BASEINIT(status);
  const TinOption open[] = {TIN_IntOption(kTinOptAccess, 0), TIN_IntOption(kTinOptOpenMode, 0)};
  TinContext* tin = TIN_OpenTin("/tmp/tin_bench_build", open, 2);
  if (!tin) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < n; ++i) {
    if (i == 1000) {
      const TinOption battery[] = {TIN_IntOption(kTinOptBattery, static_cast<intptr_t>(n / 16))};
      TIN_SetOptions(tin, battery, 1);
      if (TIN_CreateBattery(tin) == 0) TIN_SeedBattery(tin);
    }
    TIN_AddPoint(tin, TinPoint{xy[2 * i], xy[2 * i + 1], 0});
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.6f nodes %d triangles %d\n", s, tin->nodes, tin->triangles);
  TIN_CloseTin(tin);
  return 0;
}
