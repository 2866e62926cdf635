// Stacks: the existence test; and the grid library's part of a workspace conversion.
#include "mogridio/stack.h"

#include "base/path.h"
#include "internal.h"
#include "mobase/wsnames.h"

using namespace mogridio_impl;

int32_t StackExists(const char* name) {
  std::string path;
  if (!name || !grid_path(name, path)) return 0;
  if (!base::is_dir(path)) return 0;
  for (int32_t names : {kNamesNew, kNamesPre})
    if (base::is_file(path + "/" + wsn_file(names, "stk"))) return 1;
  return 0;
}

void STKEXI(Fstr name, int32_t& exists) { exists = StackExists(name.str().c_str()); }

int32_t stawsconvC(const char*, int32_t) { return 0; }
