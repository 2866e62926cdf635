// tintool: a test driver of the TIN store.
//   tintool build DESC DIR          a TIN from a description file (tinfix.h), saved at DIR
//   tintool print DIR               opened read-only: its values and every record
//   tintool dump DIR                hex dumps of the files of DIR, by name
//   tintool locate DIR [BATTERY]    the points of standard input ("x y" a line) located
//   tintool save FROM TO [ZFACTOR]  FROM opened read-only (with the z factor), saved as TO
//   tintool mask DIR T on|off       the mask bit of triangle T set or cleared, for update
// Exit value 0, or 1 when the TIN cannot be opened, saved or read.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "tinfix.h"
#include "tinio/cursor.h"
#include "tinio/edges.h"
#include "tinio/fileset.h"
#include "tinio/options.h"
#include "tinio/records.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: tintool build DESC DIR | print DIR | dump DIR | locate DIR [BATTERY] |\n"
               "               save FROM TO [ZFACTOR] | mask DIR T on|off\n");
  return 2;
}

TinContext* open_tin(const std::string& dir, int32_t access, int32_t open_mode, int32_t battery = 1,
                     float zfactor = 1.0f) {
  std::vector<TinOption> o = {TIN_IntOption(kTinOptAccess, access), TIN_IntOption(kTinOptBattery, battery)};
  if (open_mode >= 0) o.push_back(TIN_IntOption(kTinOptOpenMode, open_mode));
  if (zfactor != 1.0f) o.push_back(TIN_RealOption(kTinOptZFactor, zfactor));
  return TIN_OpenTin(dir.c_str(), o.data(), static_cast<int32_t>(o.size()));
}

int build(const std::string& desc, const std::string& dir) {
  const tinfix::Desc d = tinfix::parse(tinfix::slurp(desc));
  TinContext* tin = open_tin(dir, 0, 0);
  if (!tin) return 1;
  tinfix::write(tin, d);
  const TinOption save[] = {{kTinOptOpenMode, 1}};
  const int32_t st = TIN_SaveTin(tin, dir.c_str(), save, 1);
  TIN_CloseTin(tin);
  std::printf("status %d\n", st);
  return st == 0 ? 0 : 1;
}

int print(const std::string& dir) {
  TinContext* tin = open_tin(dir, 1, -1);
  if (!tin) return 1;
  double box[4];
  float range[2];
  TIN_GetItem(tin, 3, box);
  TIN_GetItem(tin, 7, range);
  std::printf("version %d generation %d\n", tin->version, tin->generation);
  std::printf("nodes %d triangles %d boundary %d hull %d build %d %d\n", tin->nodes, tin->triangles,
              tin->boundary_nodes, tin->hull_nodes, tin->build_triangles, tin->build_nodes);
  std::printf("z %.9g %.9g box %.17g %.17g %.17g %.17g\n", range[0], range[1], box[0], box[1], box[2], box[3]);
  for (int32_t k = 1; k <= tin->nodes; ++k) {
    double xy[2];
    float z;
    TIN_GetXY(tin, k, xy);
    TIN_GetZ(tin, k, &z);
    if (z == kTinNodataZ) std::printf("node %d %.17g %.17g nodata\n", k, xy[0], xy[1]);
    else std::printf("node %d %.17g %.17g %.9g\n", k, xy[0], xy[1], z);
  }
  for (int32_t t = 1; t <= tin->triangles; ++t) {
    int32_t n[3], e[3];
    TIN_GetTriNodes(tin, t, n);
    TIN_GetTriEdges(tin, t, e);
    std::printf("tri %d nodes %d %d %d edges %d %d %d%s\n", t, n[0], n[1], n[2], e[0], e[1], e[2],
                TIN_IsVisible(tin, t) ? "" : " masked");
  }
  for (int32_t i = 1; i <= tin->boundary_nodes; ++i) {
    int32_t w;
    TIN_GetHullWord(tin, i, &w);
    std::printf("hull %d %d\n", i, w);
  }
  TIN_CloseTin(tin);
  return 0;
}

int dump(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  } else {
    return 1;
  }
  std::sort(names.begin(), names.end());
  for (const auto& n : names) std::printf("%s\n%s", n.c_str(), tinfix::hexdump(tinfix::slurp(dir + "/" + n)).c_str());
  return 0;
}

int locate(const std::string& dir, int32_t battery) {
  TinContext* tin = open_tin(dir, 1, -1, battery);
  if (!tin) return 1;
  if (tin->battery) TIN_SeedBattery(tin);
  double p[2];
  while (std::cin >> p[0] >> p[1]) {
    const TinCursor* c = TIN_Locate(tin, p);
    std::printf("%.17g %.17g triangle %d position %d side %d outside %d exit %d\n", p[0], p[1], c->triangle,
                c->position, c->side, c->outside, c->exit_side);
  }
  TIN_CloseTin(tin);
  return 0;
}

int save(const std::string& from, const std::string& to, float zfactor) {
  TinContext* tin = open_tin(from, 1, -1, 1, zfactor);
  if (!tin) return 1;
  const TinOption o[] = {{kTinOptOpenMode, 1}};
  const int32_t st = TIN_SaveTin(tin, to.c_str(), o, 1);
  TIN_CloseTin(tin);
  std::printf("status %d\n", st);
  return st == 0 ? 0 : 1;
}

int mask(const std::string& dir, int32_t t, bool on) {
  TinContext* tin = open_tin(dir, 1, 2);
  if (!tin) return 1;
  const int32_t st = TIN_SetMask(tin, t, on ? 1 : 0);
  TIN_CloseTin(tin);
  return st == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t status = 0;
  BASEINIT(status);
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.empty()) return usage();
  const std::string& cmd = a[0];
  if (cmd == "build" && a.size() == 3) return build(a[1], a[2]);
  if (cmd == "print" && a.size() == 2) return print(a[1]);
  if (cmd == "dump" && a.size() == 2) return dump(a[1]);
  if (cmd == "locate" && (a.size() == 2 || a.size() == 3))
    return locate(a[1], a.size() == 3 ? std::atoi(a[2].c_str()) : 1);
  if (cmd == "save" && (a.size() == 3 || a.size() == 4))
    return save(a[1], a[2], a.size() == 4 ? std::strtof(a[3].c_str(), nullptr) : 1.0f);
  if (cmd == "mask" && a.size() == 4) return mask(a[1], std::atoi(a[2].c_str()), a[3] == "on");
  return usage();
}
