// The projection services: their two slots, the projection command flag, a dataset's
// projection file.
#include "mobase/prjsvc.h"

#include <string>

#include "mobase/wsnames.h"

namespace {

// Holds two projection routines and a command flag, and finds a dataset's projection file.
// PROJECT_Call does not store the routine itself: it returns an entry pairing an install function
// with the slot and routine, and the slot changes once that function is called. CALL_GetCall uses
// the install function to tell which table the slot belongs to.
struct ProjectionServiceBlock {
  SlotRoutine service[2] = {};
  int32_t command1 = 0;
};

ProjectionServiceBlock& services() {
  static ProjectionServiceBlock b;
  return b;
}

void install_project(int32_t slot, SlotRoutine routine) {
  if (slot == 0 || slot == 1) services().service[slot] = routine;
}

void install_nothing(int32_t, SlotRoutine) {}

}  // namespace

CallEntry PROJECT_Call(const int32_t& service, SlotRoutine routine) {
  // Slots other than 0 and 1 get an installer that does nothing, and CALL_GetCall answers nullptr
  // for them.
  if (service != 0 && service != 1) return CallEntry{install_nothing, service, routine};
  return CallEntry{install_project, service, routine};
}

SlotRoutine CALL_GetCall(const CallEntry& entry) {
  if (entry.install == install_project) return services().service[entry.slot];
  // A throwaway entry is built just to learn which installer BASE_Call uses for slot 0.
  if (entry.install == BASE_Call(0, nullptr).install) return BASE_Slot(entry.slot);
  return nullptr;
}

void PRJ_SET_CMD1(const int32_t& value) { services().command1 = value; }
void PRJ_GET_CMD1(int32_t& value) { value = services().command1; }

void PRJPTH(Fstr dataset, Fstr path, const int32_t&, int32_t& status) {
  status = -1;
  const std::string ds(dataset.trim());
  // The dataset name is copied before this, and clearing here leaves the path blank on both
  // failure returns.
  path.clear();
  if (ds.empty()) return;
  const std::string p = wsn_projection_file(ds);
  if (static_cast<int32_t>(p.size()) > path.len()) return;
  path.set(p);
  status = 0;
}
