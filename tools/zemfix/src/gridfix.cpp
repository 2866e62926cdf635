// Stacks of a workspace: the stack directory and its stack file, which names the layer grids
// (grids beside the stack, one name a line). The layers' grids and the stack's INDEX table
// ("NAME.index") are datasets of their own in the description. And the grid and stack
// fixtures of the macro tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "internal.h"
#include "mobase/wsnames.h"

namespace zemfix {

namespace {

// Layers la and lb overlap in 10..30 x 0..20; la and lc have no common area; lb holds floats,
// so stack st is of type 2. "noindex" lacks its INDEX table. ig has a value
// table of three classes and cells 10 wide and 20 high.
const char* const kGrids = R"(
grid ig int
  origin 100 200
  cell 10 20
  rows
    1 2 3
    3 3 *
end

table ig.vat
  item VALUE 4 10 B 0
  item COUNT 4 10 B 0
  rows
    1 1
    2 1
    3 3
end

grid fg float
  origin 0 0
  cell 5
  rows
    1.5 2.5
end

grid la int
  origin 0 0
  cell 10
  rows
    1 2 3
    4 5 6
end

grid lb float
  origin 10 0
  cell 10
  rows
    1.5 2.5 3.5
    4 5 6
end

grid lc int
  origin 100 100
  cell 10
  rows
    1
end

stack st la lb

table st.index
  item LAYER 16 16 C
  item NUMBER 4 5 B 0
  rows
    la 1
    lb 2
end

stack apart la lc

table apart.index
  item LAYER 16 16 C
  rows
    la
end

stack noindex la
)";

}  // namespace

void build_grid_fixtures(const std::string& workspace) { build(parse(kGrids, "grid fixtures"), workspace); }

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
