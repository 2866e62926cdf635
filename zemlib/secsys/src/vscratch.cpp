// Record files on scratch names, removed when closed or when the process ends.
#include "secsys/vscratch.h"

#include <unistd.h>

#include <set>

#include "base/fstr.h"
#include "mobase/exit.h"
#include "mobase/intr.h"
#include "mobase/scr.h"
#include "mobase/vfile.h"

namespace {

// Names still on disk, for the end hook of a process that a fatal message ended.
std::set<std::string>& pending() {
  static std::set<std::string> names;
  return names;
}

// Removes a scratch file and gives back its registration for an immediate end.
void remove_scratch(const std::string& name) {
  ::unlink(name.c_str());
  BASE_TempDrop(name);
}

void remove_pending() {
  for (const std::string& n : pending()) remove_scratch(n);
  pending().clear();
}

}  // namespace

int32_t VScratch::create() {
  close();
  static bool hooked = false;
  if (!hooked) {
    BASE_AtExit(remove_pending);
    hooked = true;
  }
  PathText name;
  int32_t status = 0;
  SCRNAM(name, status);
  if (status != 0) return -1;
  name_ = name.str();
  pending().insert(name_);
  int32_t unit = 0;
  VCREAT(unit, name, 10, 2, 2, 2, 0, status);
  if (status != 0) {
    remove_scratch(name_);
    pending().erase(name_);
    name_.clear();
    return -1;
  }
  unit_ = unit;
  return 0;
}

void VScratch::close() {
  // Removed before it is closed, so that what is still buffered for it is dropped, not written.
  if (!name_.empty()) {
    remove_scratch(name_);
    pending().erase(name_);
    name_.clear();
  }
  if (unit_ != 0) VCLOSE(unit_);
  unit_ = 0;
}
