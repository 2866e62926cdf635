// Grid existence and deletion.
#include "mogridio/grid.h"

#include "internal.h"
#include "mogridio/gread.h"

using namespace mogridio_impl;

// Turns a grid name into a path and checks that a grid lies there before reporting or deleting it.
void ginitC() { GridIOInit(); }

void GRDEXI(Fstr name, int32_t& exists) {
  exists = gexistC(name.str().c_str()) > 0 ? 1 : 0;
}

int32_t gexistC(const char* name) {
  std::string path;
  return grid_path(name, path) && is_grid(path) ? 1 : 0;
}

int32_t gdeletC(const char* name) {
  std::string path;
  // Without the is_grid test, remove_tree would be handed whatever else bears that name.
  if (!grid_path(name, path) || !is_grid(path)) return -1;
  return remove_tree(path) ? 0 : -2;
}
