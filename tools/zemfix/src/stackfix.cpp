// Stacks of a workspace: the stack directory and its stack file, which names the layer grids
// (grids beside the stack, one name a line). The layers' grids and the stack's INDEX table
// ("NAME.index") are datasets of their own in the description.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "internal.h"
#include "mobase/wsnames.h"

namespace zemfix {

void build_stack(const WorkspacePart& p, const std::string& ws) {
  const std::string path = ws + "/" + p.name;
  if (::mkdir(path.c_str(), 0777) != 0) throw Error("cannot make the directory " + path + ": " + std::strerror(errno));
  const std::string file = path + "/" + wsn_file(wsn_workspace(ws), "stk");
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  for (const std::string& layer : p.layers) f << layer << "\n";
  f.close();
  if (!f) throw Error("cannot write " + file);
}

}  // namespace zemfix
