// The batch lister of the stacks of a workspace.
#include <string>

#include "directory/directory.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mofeat/wrk.h"
#include "mogridio/stack.h"

// Filters the directory's entries through dbatchC: the entry kind is tested first, so StackExists
// is asked only about sub-directories. A blank workspace leaves flags at 0 and returns -1 with
// count 0.
void WRKSTK(Fstr workspace, const int32_t& maximum, int32_t& position, Fstr names, int32_t& count,
            int32_t& status) {
  count = 0;
  int32_t flags = 0;
  if (!workspace.blank()) WRKEXI(workspace, flags);
  if (!(flags & 1)) {
    status = -1;
    return;
  }
  Ftext<128> path;
  ANAME(workspace, path, 0);
  dbatchC(path, maximum, position, names, Fstr(), count, status, [](const std::string& full, int32_t kind, std::string&) {
    return kind == kEntryDir && StackExists(full.c_str()) == 1;
  });
}
