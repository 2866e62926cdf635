// What the stack description asks of a stack, and the grid batch lister of a workspace.
#include "mogridio/stkquery.h"

#include <string>
#include <vector>

#include "internal.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/wrk.h"
#include "mogridio/genstack.h"
#include "mogridio/grid.h"
#include "mogridio/stack.h"

using namespace mogridio_impl;

// Answers questions about a stack by its name and lists the grids of a workspace. Bounds, cell
// size and layer count come straight from the GenStack calls, while the data type is worked out
// from the headers of the member grids. StakOpen gives a positive handle that StakRecordLength and
// StakClose take; failures in these calls are negative.
int32_t StackBnd(const char* name, double box[4]) {
  if (!name || StackExists(name) == 0) return -1;
  return GenStackBnd(name, box);
}

int32_t StackCellSize(const char* name, double cell[2]) { return GenStackCellSize(name, cell); }

// One float grid makes the whole stack float; it is integer only when no grid is. An empty stack
// or a single unreadable header gives -1, and the name list is freed on those paths too.
int32_t StackDataType(const char* name, int32_t* type) {
  char** names = nullptr;
  int32_t count = 0;
  if (!type || GenStackNamesRead(name, &names, &count) != 0) return -1;
  int32_t result = count > 0 ? 0 : -1;
  *type = kGridInteger;
  for (int32_t i = 0; i < count && result == 0; ++i) {
    GridHeader h;
    if (read_header(names[i], h) != 0)
      result = -1;
    else if (h.type == kGridFloat)
      *type = kGridFloat;
  }
  StackNamesFree(names, count);
  return result;
}

int32_t StackNLayers(const char* name) { return GenStackNLayers(name); }

int32_t StakOpen(const char* name, const char* table, int32_t mode) {
  if (!name || !table || mode != 1 || StackExists(name) == 0) return -1;
  const std::string t = table;
  // The length test comes first so that the five indexes exist; or-ing 0x20 folds ASCII capitals,
  // so INDEX matches as well.
  if (t.size() != 5 || (t[0] | 0x20) != 'i' || (t[1] | 0x20) != 'n' || (t[2] | 0x20) != 'd' || (t[3] | 0x20) != 'e' ||
      (t[4] | 0x20) != 'x')
    return -1;
  int32_t handle = 0, status = 0;
  char blank[1] = {' '};
  QIROAT(handle, Fstr(name), mofeat::kTabStack, Fstr(blank, 1), mode, status);
  return status == 0 && handle > 0 ? handle : -1;
}

int32_t StakRecordLength(int32_t handle) {
  if (handle <= 0) return -1;
  int32_t length = -1;
  INFINF(handle, 2, length);
  return length;
}

int32_t StakClose(int32_t handle) {
  if (handle <= 0) return -1;
  INFCLS(handle);
  return 0;
}

void WRKGRD(Fstr workspace, const int32_t& batch, int32_t& position, Fstr names, int32_t& count,
            int32_t& status) {
  count = 0;
  Ftext<1024> path;
  int32_t flags = 0;
  ANAME(workspace, path, 0);
  if (!path.f().blank()) WRKEXI(path, flags);
  // A blank path leaves flags at 0, so it fails here like a workspace without bit 0 set.
  if (!(flags & 1)) {
    status = -1;
    return;
  }
  dbatchC(path, batch, position, names, Fstr(), count, status, [](const std::string& full, int32_t kind, std::string&) {
    return kind == kEntryDir && gexistC(full.c_str()) != 0;
  });
}
