// The batch lister of the stacks of a workspace.
#include <string>

#include "directory/directory.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mofeat/wrk.h"
#include "mogridio/stack.h"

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
  int32_t reader = 0;
  DOPEN(path, reader, status);
  if (status != 0) return;
  const std::string dir = path.str();
  Ftext<256> entry;
  int32_t kind = 0, st = 0;
  for (int32_t i = 1; count < maximum; ++i) {
    DENTRY(reader, entry, kind, st);
    if (st != 0) break;
    if (i < position) continue;
    ++position;
    if (kind != kEntryDir || StackExists((dir + "/" + entry.str()).c_str()) != 1) continue;
    Fstr(names.data() + static_cast<size_t>(count) * names.len(), names.len()).set(entry.trim());
    ++count;
  }
  DCLOSE(reader);
  status = st == -1 ? 0 : st;
}
