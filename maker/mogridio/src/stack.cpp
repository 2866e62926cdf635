// Stacks: the existence test; and the grid library's part of a workspace conversion.
#include "mogridio/stack.h"

#include <sys/stat.h>

#include "internal.h"
#include "mobase/wsnames.h"

using namespace mogridio_impl;

int32_t StackExists(const char* name) {
  std::string path;
  if (!name || !grid_path(name, path)) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  for (int32_t names : {kNamesNew, kNamesPre}) {
    std::string stk = path + "/" + wsn_file(names, "stk");
    if (stat(stk.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return 1;
  }
  return 0;
}

void STKEXI(Fstr name, int32_t& exists) { exists = StackExists(name.str().c_str()); }

int32_t stawsconvC(const char*, int32_t) { return 0; }
