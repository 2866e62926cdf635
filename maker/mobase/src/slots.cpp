// The base library's slot table.
#include "mobase/slots.h"

namespace {
// Routines enter this table through CALL_SetCall, which applies an entry built by BASE_Call;
// BASE_Slot reads them back. Index 0 stays unused, and out-of-range slots are ignored or read as
// null.
SlotRoutine base_table[kBaseSlots] = {};

void install_base(int32_t slot, SlotRoutine routine) {
  if (slot >= 1 && slot < kBaseSlots) base_table[slot] = routine;
}
}  // namespace

CallEntry BASE_Call(const int32_t& slot, SlotRoutine routine) { return CallEntry{install_base, slot, routine}; }

void CALL_SetCall(const CallEntry& entry) {
  if (entry.install) entry.install(entry.slot, entry.routine);
}

SlotRoutine BASE_Slot(int32_t slot) {
  if (slot < 1 || slot >= kBaseSlots) return nullptr;
  return base_table[slot];
}
