// The TIN describer and the printed TIN description.
#include <string>
#include <vector>

#include "common.h"
#include "mobase/mes.h"
#include "stkmng/rpt.h"

namespace {

// TIN property codes of TinGetProperty.
constexpr int32_t kBox = 6, kZmin = 9, kZmax = 10, kVersion = 12, kTriangles = 13, kNodes = 14;

}  // namespace

// Opens the TIN, copies its properties into locals, closes it and only then fills the block of
// rpt_tin(). When the open fails, status is -1 and the block keeps what it held before, made
// included.
void RPTTIN(Fstr name, const int32_t& print, int32_t& status) {
  const std::string path = stkmng::full_path(name);
  TinServices& tin = tin_services();
  tin.init();
  int32_t st = 0;
  tin.open(Fstr(path), 5, st);
  if (st != 0) {
    stkmng::report("Unable to load environment for %1%", name.str());
    status = -1;
    return;
  }
  int32_t triangles = 0, nodes = 0;
  double box[4] = {0, 0, 0, 0};
  float zmin = 0, zmax = 0, version = 0;
  // The receiving variable changes with the property: int32_t for the two counts, four doubles for
  // the box, float for the Z limits and the version.
  tin.property(kTriangles, &triangles);
  tin.property(kNodes, &nodes);
  tin.property(kBox, box);
  tin.property(kZmin, &zmin);
  tin.property(kZmax, &zmax);
  tin.property(kVersion, &version);
  tin.close(st);
  RptTinBlock& b = rpt_tin();
  b.made = 1;
  b.texts[0].f().set(stkmng::file_part(path));
  b.texts[1].f().set(path);
  for (int i = 0; i < 4; ++i) b.dbls[i] = box[i];
  b.reals[0] = zmin;
  b.reals[1] = zmax;
  // Nodes go first and triangles second, the reverse of the order they were read in.
  b.ints[0] = nodes;
  b.ints[1] = triangles;
  status = 0;
  // A call without printing ends here with status 0 and the block filled.
  if (!print) return;
  // The version's two digits; the small amount added keeps 6.1, held as 6.0999999, at 6 and 1.
  const float v = version + 0.0001f;
  // Both casts cut toward zero. Without the added amount, 6.0999999 would give 0.999999 for the
  // tenth, cut to 0, and the heading would say 6.0.
  const int32_t whole = static_cast<int32_t>(v);
  const int32_t tenth = static_cast<int32_t>((v - static_cast<float>(whole)) * 10.0f);
  std::vector<std::string> lines;
  // Values are handed over in the order of %1%, %2%, %3%, before the text that uses them is
  // filled.
  MESINT(whole);
  MESINT(tenth);
  meschrC(name.str().c_str(), -1);
  lines.push_back(stkmng::centred(stkmng::filled("Description of %1%.%2% TIN %3%")));
  lines.emplace_back(" ");
  lines.push_back(stkmng::centred("TIN Topology"));
  lines.emplace_back(" ");
  MESINT(nodes);
  MESINT(triangles);
  lines.push_back(stkmng::filled("                Nodes = %1,20%Triangles = %2%"));
  lines.emplace_back(" ");
  lines.push_back(stkmng::centred("Surface value range"));
  lines.emplace_back(" ");
  MESDBL(static_cast<double>(zmin), 4);
  MESDBL(static_cast<double>(zmax), 4);
  lines.push_back(stkmng::filled("                Min Z = %1,20%Max Z = %2%"));
  lines.emplace_back(" ");
  lines.push_back(stkmng::centred("TIN Boundary"));
  lines.emplace_back(" ");
  // The box holds min X, min Y, max X, max Y in that order.
  MESDBL(box[0], 4);
  MESDBL(box[1], 4);
  lines.push_back(stkmng::filled("                Min X = %1,20%Min Y = %2%"));
  MESDBL(box[2], 4);
  MESDBL(box[3], 4);
  lines.push_back(stkmng::filled("                Max X = %1,20%Max Y = %2%"));
  // The result of writing replaces the 0 set above, though the block stays filled either way.
  status = stkmng::write_lines(lines);
}
